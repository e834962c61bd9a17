#include "TAVRO.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"

std::vector<CTAVRO*> g_vecWorker;

namespace {

// The pool mutex guards g_vecWorker and every change of a worker's state; a claim that finds its
// worker still in use (only after unbalanced releases by a caller) waits on the condition.
std::mutex& PoolMutex() {
  static std::mutex m;
  return m;
}
std::condition_variable& PoolReleased() {
  static std::condition_variable cv;
  return cv;
}

// Puts a processor into the first empty slot from 1 upward, growing the table by 5 slots when
// every slot is taken. Under g_mutex. 0 when the table cannot grow.
unsigned int TakeSlot(CMainSystem* pProcessor) {
  for (unsigned int k = 1; k < g_nCopyMemSize; ++k) {
    if (g_vecTAVRO[k] == nullptr) {
      g_vecTAVRO[k] = pProcessor;
      return k;
    }
  }
  const unsigned int nSlot = g_nCopyMemSize;
  void* pGrown = std::realloc(g_vecTAVRO, (nSlot + 5) * sizeof(CMainSystem*));
  if (pGrown == nullptr) return 0;
  g_vecTAVRO = static_cast<CMainSystem**>(pGrown);
  for (unsigned int k = nSlot; k < nSlot + 5; ++k) g_vecTAVRO[k] = nullptr;
  g_nCopyMemSize = nSlot + 5;
  g_vecTAVRO[nSlot] = pProcessor;
  return nSlot;
}

}  // namespace

CTAVRO::CTAVRO() {
  if (!CoreIsActive()) return;
  // The processor is built outside g_mutex: its constructor may write an error line under it.
  CMainSystem* pProcessor = new (std::nothrow) CMainSystem();
  if (pProcessor == nullptr) return;
  pthread_mutex_lock(&g_mutex);
  // The tag map is read and applied under the same hold as the slot is taken, so a concurrent
  // TAVRO_SetPOSmap either sees this processor in the table or has already stored its map.
  if (CoreIsActive() && g_vecTAVRO != nullptr) {
    pProcessor->SetPOSmap(g_nPosMap);
    m_nHandle = TakeSlot(pProcessor);
  }
  pthread_mutex_unlock(&g_mutex);
  if (m_nHandle == 0) delete pProcessor;
}

CTAVRO::~CTAVRO() {
  if (m_nHandle == 0 || !CoreIsActive()) return;
  pthread_mutex_lock(&g_mutex);
  CMainSystem* pProcessor = nullptr;
  if (CoreIsActive() && g_vecTAVRO != nullptr && m_nHandle < g_nCopyMemSize) {
    pProcessor = g_vecTAVRO[m_nHandle];
    g_vecTAVRO[m_nHandle] = nullptr;
  }
  pthread_mutex_unlock(&g_mutex);
  delete pProcessor;
}

CMainSystem* CTAVRO::GetProcessor() const {
  if (m_nHandle == 0 || !CoreIsActive()) return nullptr;
  pthread_mutex_lock(&g_mutex);
  CMainSystem* pProcessor =
      g_vecTAVRO != nullptr && m_nHandle < g_nCopyMemSize ? g_vecTAVRO[m_nHandle] : nullptr;
  pthread_mutex_unlock(&g_mutex);
  return pProcessor;
}

bool CTAVRO::ClaimLocked() {
  if (!m_bAvailable.load()) return false;
  m_bWriting = true;
  m_bAvailable = false;
  // A holder left over from an unbalanced use: wait for its release instead of sleeping in steps.
  std::unique_lock<std::mutex> lock(PoolMutex(), std::adopt_lock);
  PoolReleased().wait(lock, [this] { return m_nThreadCount.load() == 0; });
  lock.release();
  m_bAvailable = false;
  m_nThreadCount = 1;
  m_bWriting = false;
  return true;
}

bool CTAVRO::SetAvailable(bool bAvailable) {
  std::lock_guard<std::mutex> lock(PoolMutex());
  if (!bAvailable) return ClaimLocked();
  if (m_nThreadCount.load() == 0) {
    // Nobody holds it: a second release must not make the worker look free twice.
    return false;
  }
  m_bWriting = true;
  m_nThreadCount = m_nThreadCount.load() - 1;
  m_bAvailable = true;
  m_bWriting = false;
  PoolReleased().notify_all();
  return true;
}

CTAVRO* GetActiveInstance() {
  if (!CoreIsActive()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    for (CTAVRO* pWorker : g_vecWorker) {
      if (pWorker != nullptr && pWorker->IsAvailable() && pWorker->ClaimLocked()) return pWorker;
    }
  }
  // Every worker is held: a new one, built before the pool mutex is taken (it takes g_mutex).
  CTAVRO* pWorker = new (std::nothrow) CTAVRO();
  if (pWorker == nullptr) return nullptr;
  if (pWorker->m_nHandle == 0) {
    delete pWorker;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(PoolMutex());
  pWorker->ClaimLocked();
  try {
    g_vecWorker.push_back(pWorker);
  } catch (const std::bad_alloc&) {
    // Not in the pool: it serves this call and its processor stays in the table until the stop.
  }
  return pWorker;
}

size_t GetWorkerCount() {
  std::lock_guard<std::mutex> lock(PoolMutex());
  return g_vecWorker.size();
}

void DeleteWorkers() {
  // Only during the stop: the core is inactive, so the destructors take no other lock.
  std::lock_guard<std::mutex> lock(PoolMutex());
  for (CTAVRO*& pWorker : g_vecWorker) {
    delete pWorker;
    pWorker = nullptr;
  }
}

const char* CTAVRO::ParagraphProcess(const char* sLine, int bPOStagged) {
  CMainSystem* pProcessor = GetProcessor();
  if (pProcessor == nullptr) return g_sLine.c_str();
  return pProcessor->Process(sLine != nullptr ? sLine : "", bPOStagged, true);
}

const result_t* CTAVRO::ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict) {
  CMainSystem* pProcessor = GetProcessor();
  if (pProcessor == nullptr) {
    if (pResultCount != nullptr) *pResultCount = 0;
    return nullptr;
  }
  const int nCount = pProcessor->ProcessA(sParagraph != nullptr ? sParagraph : "", m_sScratch, true, bUserDict, false);
  if (pResultCount != nullptr) *pResultCount = nCount;
  return pProcessor->GetResult(nullptr);
}

void CTAVRO::ParagraphProcessAW(int nCount, result_t* result) {
  CMainSystem* pProcessor = GetProcessor();
  if (pProcessor == nullptr || result == nullptr) return;
  int nHave = 0;
  const result_t* pRecords = pProcessor->GetResult(&nHave);
  if (nCount == nHave && nHave > 0) std::memcpy(result, pRecords, sizeof(result_t) * static_cast<size_t>(nHave));
}

int CTAVRO::GetParagraphProcessAWordCount(const char* sParagraph) {
  CMainSystem* pProcessor = GetProcessor();
  if (pProcessor == nullptr) return 0;
  return pProcessor->ProcessA(sParagraph != nullptr ? sParagraph : "", m_sScratch, true, true, false);
}

double CTAVRO::FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged) {
  CMainSystem* pProcessor = GetProcessor();
  if (pProcessor == nullptr) return 0;
  std::string sSource, sResult;
  const bool bUTF8 = GetAnsiFilename(sSourceFilename, sSource, false);
  GetAnsiFilename(sResultFilename, sResult, bUTF8);
  return pProcessor->FileProcess(sSource.c_str(), sResult.c_str(), bPOStagged);
}
