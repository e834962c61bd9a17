#include "BufferManager.h"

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

}  // namespace

CBufferManager::CBufferManager() : m_nBufferWritingThread(0) { pthread_mutex_init(&m_hBuffer, nullptr); }

CBufferManager::~CBufferManager() {
  ReleaseBuf(true);
  pthread_mutex_destroy(&m_hBuffer);
}

char* CBufferManager::Register(char* pBuffer) {
  Lock lock(m_hBuffer);
  try {
    m_vecBuffer.push_back(pBuffer);
  } catch (const std::bad_alloc&) {
    delete[] pBuffer;
    return g_sNoMemory;
  }
  return pBuffer;
}

char* CBufferManager::AddBuffer(char* pBuffer) {
  ReleaseBuf(false);
  return Register(pBuffer);
}

char* CBufferManager::AddBuffer(const char* pBuffer) {
  ReleaseBuf(false);
  const char* pText = pBuffer != nullptr ? pBuffer : "";
  const size_t len = std::strlen(pText);
  char* pCopy = new (std::nothrow) char[len + 1];
  if (pCopy == nullptr) return g_sNoMemory;
  std::memcpy(pCopy, pText, len + 1);
  return Register(pCopy);
}

void CBufferManager::ReleaseBuf(bool bAllClear) {
  size_t nToFree;
  {
    Lock lock(m_hBuffer);
    if (!bAllClear && (m_nBufferWritingThread > 0 || m_vecBuffer.size() <= kReleaseThreshold)) return;
    ++m_nBufferWritingThread;
    nToFree = bAllClear ? m_vecBuffer.size() : kReleaseCount;
  }
  // One buffer per lock hold, so that other threads can register between two frees. Only this
  // pass removes entries, and new ones are appended at the back, so the indices stay put.
  for (size_t i = 0;; ++i) {
    Lock lock(m_hBuffer);
    // A full release also takes buffers registered while it runs.
    if (bAllClear ? i >= m_vecBuffer.size() : i >= nToFree) break;
    delete[] m_vecBuffer[i];
    m_vecBuffer[i] = nullptr;
  }
  Lock lock(m_hBuffer);
  if (!bAllClear) m_vecBuffer.erase(m_vecBuffer.begin(), m_vecBuffer.begin() + static_cast<long>(nToFree));
  --m_nBufferWritingThread;
}

size_t CBufferManager::GetBufferCount() {
  Lock lock(m_hBuffer);
  return m_vecBuffer.size();
}
