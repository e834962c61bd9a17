// The batch calls: new words and keywords collected over many texts and files on processor 0.
// They take no worker and no lock, so one batch runs at a time, from one thread.
#include <string>
#include <vector>

#include "Globals.h"
#include "KeyWordRecords.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "TAVRO.h"
#include "UserDict.h"
#include "UserDictAccess.h"

namespace {

// Processor 0 of an active core, or null. Each batch call holds a DictCallHold of its own.
CMainSystem* BatchProcessor() { return CoreIsActive() ? g_pTAVRO : nullptr; }

// A pooled copy of a processor result ("" for none).
const char* PooledResult(const char* s) { return s != nullptr ? PooledText(s) : g_sLine.c_str(); }

}  // namespace

int TAVRO_NWI_Start() {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  if (p == nullptr) return 0;
  p->NWI_Start();
  return 1;
}

unsigned long TAVRO_NWI_AddFile(const char* sFilename) {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  return p != nullptr && sFilename != nullptr ? p->NWI_AddFile(sFilename) : 0;
}

unsigned long TAVRO_NWI_AddMem(const char* sText) {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  return p != nullptr ? p->NWI_AddMem(sText != nullptr ? sText : "") : 0;
}

int TAVRO_NWI_Complete() {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  return p != nullptr && p->NWI_Complete() ? 1 : 0;
}

const char* TAVRO_NWI_GetResult(int nFormat) {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  if (p == nullptr) return g_sLine.c_str();
  try {
    return PooledResult(p->NWI_GetResult(nFormat));
  } catch (const std::bad_alloc&) {
    return g_sLine.c_str();
  }
}

const char* TAVRO_NWI_GetKeyWordResult(int nMaxKeyLimit, int nFormat) {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  if (p == nullptr) return g_sLine.c_str();
  try {
    return PooledResult(p->NWI_GetKeyWordResult(nMaxKeyLimit, nFormat));
  } catch (const std::bad_alloc&) {
    return g_sLine.c_str();
  }
}

unsigned int TAVRO_NWI_Result2UserDict() {
  DictCallHold tables;
  CMainSystem* p = BatchProcessor();
  if (p == nullptr) return 0;
  try {
    const std::vector<_tWordAV>* pWords = p->NWI_Result2UserDict();
    if (pWords == nullptr) return 0;
    // The finder's words are GBK already: they go to the dictionary without another conversion.
    unsigned int nAdded = 0;
    for (const _tWordAV& w : *pWords) {
      const int nResult = AddUserWordGbk(w.word + " " + (w.pos.empty() ? std::string("n") : w.pos));
      if (nResult == 1 || nResult == 2) ++nAdded;
    }
    // Words that were not saved are reported as not handed over, although they stay in memory.
    if (nAdded == 0 || TAVRO_SaveTheUsrDic() != 1) return 0;
    return nAdded;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
