#include "core/TAVRO.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "base/Globals.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"

std::vector<CTAVRO*> g_vecWorker;
bool g_bActive = false;
bool g_bInitStart = false;
unsigned int g_nCopyMemSize = 0;
CMainSystem** g_vecTAVRO = nullptr;
CMainSystem* g_pTAVRO = nullptr;

namespace {

// The pool mutex guards g_vecWorker and its growth. Claims and releases themselves are lock-free.
// The first kFastWorkers workers of the pool are also kept in an array of atomic pointers, with one
// bit per worker in g_nFreeMask for "free": a claim takes the lowest set bit (the first free
// worker in pool order) with one atomic operation on one word instead of visiting every worker.
// Later workers (only with more client threads than that) carry their own flag and are walked
// under the mutex.
std::mutex& PoolMutex() {
  static std::mutex m;
  return m;
}
constexpr int kFastWorkers = 64;
std::atomic<CTAVRO*> g_aFastWorkers[kFastWorkers];
std::atomic<uint64_t> g_nFreeMask{0};

uint64_t FastBit(int nIndex) { return uint64_t{1} << nIndex; }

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
  CMainSystem* pProcessor = new (std::nothrow) CMainSystem(CoreTables());
  if (pProcessor == nullptr) return;
  pthread_mutex_lock(&g_mutex);
  // The tag map is read and applied under the same hold as the slot is taken, so a concurrent
  // TAVRO_SetPOSmap either sees this processor in the table or has already stored its map.
  if (CoreIsActive() && g_vecTAVRO != nullptr) {
    pProcessor->SetPOSmap(g_nPosMap);
    m_nHandle = TakeSlot(pProcessor);
  }
  pthread_mutex_unlock(&g_mutex);
  if (m_nHandle == 0) {
    delete pProcessor;
  } else {
    m_pProcessor = pProcessor;
  }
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
  // The slot of a worker's processor is fixed from its construction to its destruction, and only
  // the stop (which no call may overlap) deletes processors: no lock is needed to read it.
  return CoreIsActive() ? m_pProcessor : nullptr;
}

bool CTAVRO::IsAvailable() const {
  const int nFast = m_nFastIndex.load();
  return nFast >= 0 ? (g_nFreeMask.load() & FastBit(nFast)) != 0 : m_bAvailable.load();
}

bool CTAVRO::TryClaim() {
  const int nFast = m_nFastIndex.load();
  if (nFast >= 0) {
    if ((g_nFreeMask.fetch_and(~FastBit(nFast)) & FastBit(nFast)) == 0) return false;
  } else {
    bool bFree = true;
    if (!m_bAvailable.compare_exchange_strong(bFree, false)) return false;
  }
  m_nThreadCount.store(1);
  return true;
}

bool CTAVRO::SetAvailable(bool bAvailable) {
  if (!bAvailable) return TryClaim();
  // Only the holder's release finds the count at 1: a second release must not make the worker
  // look free twice.
  int nHeld = 1;
  if (!m_nThreadCount.compare_exchange_strong(nHeld, 0)) return false;
  const int nFast = m_nFastIndex.load();
  if (nFast >= 0) {
    g_nFreeMask.fetch_or(FastBit(nFast));
  } else {
    m_bAvailable.store(true);
  }
  return true;
}

CTAVRO* GetActiveInstance() {
  if (!CoreIsActive()) return nullptr;
  // A lost race for the lowest free bit reads the mask again.
  for (uint64_t nFree = g_nFreeMask.load(); nFree != 0; nFree = g_nFreeMask.load()) {
    CTAVRO* pWorker = g_aFastWorkers[__builtin_ctzll(nFree)].load();
    if (pWorker != nullptr && pWorker->TryClaim()) return pWorker;
  }
  {
    std::lock_guard<std::mutex> lock(PoolMutex());
    for (size_t k = kFastWorkers; k < g_vecWorker.size(); ++k) {
      CTAVRO* pWorker = g_vecWorker[k];
      if (pWorker != nullptr && pWorker->IsAvailable() && pWorker->TryClaim()) return pWorker;
    }
  }
  // Every worker is held: a new one, built before the pool mutex is taken (it takes g_mutex), and
  // claimed before anyone else can see it.
  CTAVRO* pWorker = new (std::nothrow) CTAVRO();
  if (pWorker == nullptr) return nullptr;
  if (pWorker->m_nHandle == 0) {
    delete pWorker;
    return nullptr;
  }
  pWorker->TryClaim();
  std::lock_guard<std::mutex> lock(PoolMutex());
  try {
    g_vecWorker.push_back(pWorker);
  } catch (const std::bad_alloc&) {
    // Not in the pool: it serves this call and its processor stays in the table until the stop.
    return pWorker;
  }
  const size_t nIndex = g_vecWorker.size() - 1;
  if (nIndex < static_cast<size_t>(kFastWorkers)) {
    // Held by its creator, so its bit stays clear until the release sets it.
    g_aFastWorkers[nIndex].store(pWorker);
    pWorker->m_nFastIndex.store(static_cast<int>(nIndex));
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
  g_nFreeMask.store(0);
  for (auto& pFast : g_aFastWorkers) pFast.store(nullptr);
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
