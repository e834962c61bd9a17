#include "base/BufferManager.h"

#include <chrono>
#include <cstring>
#include <new>

namespace {

// Handed out when even registering fails for lack of memory: a valid empty text the pool never frees.
char g_sNoMemory[1] = {'\0'};

class Lock {
 public:
  explicit Lock(pthread_mutex_t& m) : m_(m) { pthread_mutex_lock(&m_); }
  ~Lock() { pthread_mutex_unlock(&m_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pthread_mutex_t& m_;
};

long SteadyNowMs() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

CBufferManager::CBufferManager(long nMinAgeMs, NowMsFn pfnNowMs)
    : m_nBufferWritingThread(0), m_nMinAgeMs(nMinAgeMs), m_pfnNowMs(pfnNowMs != nullptr ? pfnNowMs : SteadyNowMs) {
  // Every returned string of every thread is registered here and each hold is short: a waiter
  // spins briefly before it sleeps, which spares the sleep and wake-up on almost every collision.
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(&m_hBuffer, &attr);
  pthread_mutexattr_destroy(&attr);
}

CBufferManager::~CBufferManager() {
  ReleaseBuf(true);
  pthread_mutex_destroy(&m_hBuffer);
}

bool CBufferManager::TakeDueLocked(std::vector<Registered>& vecDue) {
  if (m_nBufferWritingThread > 0 || m_vecBuffer.size() <= kReleaseThreshold) return false;
  if (m_vecBuffer[kReleaseCount - 1].nTimeMs > m_pfnNowMs() - m_nMinAgeMs) return false;
  const auto due = m_vecBuffer.begin() + static_cast<long>(kReleaseCount);
  try {
    vecDue.reserve(kReleaseCount);
  } catch (const std::bad_alloc&) {
    return false;  // the buffers stay registered; a later registration tries again
  }
  vecDue.assign(m_vecBuffer.begin(), due);
  m_vecBuffer.erase(m_vecBuffer.begin(), due);
  return true;
}

void CBufferManager::Free(const Registered& entry) {
  if (entry.pfnFree != nullptr) {
    entry.pfnFree(entry.pBuffer);
  } else {
    delete[] entry.pBuffer;
  }
}

void CBufferManager::FreeDue(std::vector<Registered>& vecDue) {
  for (const Registered& entry : vecDue) Free(entry);
  vecDue.clear();
}

char* CBufferManager::Register(char* pBuffer, void (*pfnFree)(void*)) {
  // The oldest buffers leave the list in the same hold as the new one joins it (so the new one is
  // never among them) and are freed after the lock is let go: the threads that register meanwhile
  // wait for neither the frees nor a second lock.
  std::vector<Registered> vecDue;
  char* pResult = pBuffer;
  {
    Lock lock(m_hBuffer);
    TakeDueLocked(vecDue);
    try {
      m_vecBuffer.push_back(Registered{pBuffer, m_pfnNowMs(), pfnFree});
    } catch (const std::bad_alloc&) {
      Free(Registered{pBuffer, 0, pfnFree});
      pResult = g_sNoMemory;
    }
  }
  FreeDue(vecDue);
  return pResult;
}

char* CBufferManager::AddBuffer(char* pBuffer) { return Register(pBuffer, nullptr); }

char* CBufferManager::AddBuffer(char* pBuffer, void (*pfnFree)(void*)) { return Register(pBuffer, pfnFree); }

char* CBufferManager::AddBuffer(const char* pBuffer) {
  const char* pText = pBuffer != nullptr ? pBuffer : "";
  const size_t len = std::strlen(pText);
  char* pCopy = new (std::nothrow) char[len + 1];
  if (pCopy == nullptr) return g_sNoMemory;
  std::memcpy(pCopy, pText, len + 1);
  return Register(pCopy, nullptr);
}

void CBufferManager::ReleaseBuf(bool bAllClear) {
  if (!bAllClear) {
    std::vector<Registered> vecDue;
    {
      Lock lock(m_hBuffer);
      TakeDueLocked(vecDue);
    }
    FreeDue(vecDue);
    return;
  }
  {
    Lock lock(m_hBuffer);
    ++m_nBufferWritingThread;
  }
  // One buffer per lock hold, so that other threads can register between two frees; the full
  // release also takes buffers registered while it runs. The nulled entries stay in the list.
  for (size_t i = 0;; ++i) {
    Lock lock(m_hBuffer);
    if (i >= m_vecBuffer.size()) break;
    Free(m_vecBuffer[i]);
    m_vecBuffer[i].pBuffer = nullptr;
  }
  Lock lock(m_hBuffer);
  --m_nBufferWritingThread;
}

size_t CBufferManager::GetBufferCount() {
  Lock lock(m_hBuffer);
  return m_vecBuffer.size();
}
