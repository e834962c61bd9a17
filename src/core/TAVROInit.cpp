// Start and stop of the core: Configure.xml, the chain of data files in its fixed order with the
// failure rule of each, processor 0, the processor table and the string pool.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Bigram.h"
#include "BufferManager.h"
#include "Charset.h"
#include "CodeTran.h"
#include "CodeTrans.h"
#include "ContextStat.h"
#include "FSA.h"
#include "Globals.h"
#include "IDMaps.h"
#include "ItemScrape.h"
#include "Log.h"
#include "MainSystem.h"
#include "PDAT.h"
#include "POS.h"
#include "POSmap.h"
#include "TagIds.h"
#include "ProcessorGlobals.h"
#include "ProcessorTables.h"
#include "ReadFile.h"
#include "ScrambleKey.h"
#include "TAVRO.h"
#include "Trie.h"
#include "Unigram.h"
#include "UserDictAccess.h"
#include "WordList.h"


namespace {

bool g_bModelLoaded = false;  // the detection model of encoding -1 is loaded

// How a failed data file is reported.
enum LineKind {
  kLogLine,        // one log line with the message
  kErrorLine,      // one error line with the message
  kTwoErrorLines,  // two error lines: the prefix, then the path
};

// Reports a failed file: the line(s) of its kind and, when bSetLast, the message as the
// last-error text.
void Report(const std::string& sPrefix, const std::string& sPath, LineKind kind, bool bSetLast) {
  const std::string sText = sPrefix + sPath;
  if (bSetLast) SetLastErrorMessage(sText);
  if (kind == kLogLine) {
    WriteLog(sText);
  } else if (kind == kErrorLine) {
    WriteError(sText);
  } else {
    WriteError(sPrefix);
    WriteError(sPath);
  }
}

// Loads a fresh table into its global. The loaders report in their own error lines and set
// last-error texts of their own (some on success too); the start's last-error text follows its
// own rules, so the text from before the load is restored either way.
template <typename T, typename... Args>
bool LoadInto(T*& pGlobal, T* pFresh, const std::string& sPath, Args... args) {
  const std::string sBefore = GetLastErrorMessage();
  const bool bLoaded = pFresh != nullptr && pFresh->Load(sPath.c_str(), args...);
  SetLastErrorMessage(sBefore);
  if (!bLoaded) {
    delete pFresh;
    return false;
  }
  pGlobal = pFresh;
  return true;
}

// A required file: a failure writes "Cannot open file " + path by its kind and ends the start.
template <typename T, typename... Args>
bool Require(T*& pGlobal, T* pFresh, const std::string& sPath, LineKind kind, Args... args) {
  if (LoadInto(pGlobal, pFresh, sPath, args...)) return true;
  Report("Cannot open file ", sPath, kind, true);
  return false;
}

template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

// The value of a Configure.xml key, and whether the key is there at all.
bool ReadKey(const char* sConf, const char* sKey, std::string& sValue) {
  sValue.clear();
  if (sConf == nullptr) return false;
  GetXMLItemValue(sConf, sKey, sValue);
  return std::strstr(sConf, ("<" + std::string(sKey) + ">").c_str()) != nullptr;
}
bool KeyIs(const char* sConf, const char* sKey, const char* sWanted) {
  std::string sValue;
  return ReadKey(sConf, sKey, sValue) && strcasecmp(sValue.c_str(), sWanted) == 0;
}
std::string KeyOr(const char* sConf, const char* sKey, const char* sDefault) {
  std::string sValue;
  if (!ReadKey(sConf, sKey, sValue) || sValue.empty()) return sDefault;
  return sValue;
}

// Handle of a checked class entry; records the first missing one.
int Checked(const char* sEntry, std::string& sMissing) {
  const int h = g_pCoreDict->Find(sEntry);
  if (h < 0 && sMissing.empty()) sMissing = sEntry;
  return h;
}

// Looks up the fifteen special entries; false when one of the nine checked ones is missing.
bool FindSpecialEntries() {
  std::string sMissing;
  gSent_StartID = Checked("\xCA\xBC##\xCA\xBC", sMissing);   // sentence start
  gSent_EndID = Checked("\xC4\xA9##\xC4\xA9", sMissing);     // sentence end
  gUnknown_x_ID = Checked("\xCE\xB4##\xB4\xAE", sMissing);   // string
  gUnknown_nr_ID = Checked("\xCE\xB4##\xC8\xCB", sMissing);  // person
  gUnknown_ns_ID = Checked("\xCE\xB4##\xB5\xD8", sMissing);  // place
  gUnknown_nt_ID = Checked("\xCE\xB4##\xCD\xC5", sMissing);  // organisation
  gUnknown_t_ID = Checked("\xCE\xB4##\xCA\xB1", sMissing);   // time
  gUnknown_m_ID = Checked("\xCE\xB4##\xCA\xFD", sMissing);   // number
  gUnknown_nz_ID = Checked("\xCE\xB4##\xD7\xA8", sMissing);  // other proper noun
  gQuatation_LD_ID = g_pCoreDict->Find("\xA1\xB0");
  gQuatation_RD_ID = g_pCoreDict->Find("\xA1\xB1");
  gQuatation_LS_ID = g_pCoreDict->Find("\xA1\xAE");
  gQuatation_RS_ID = g_pCoreDict->Find("\xA1\xAF");
  gPunctation_WP_ID = g_pCoreDict->Find("\xA1\xAA\xA1\xAA\xA1\xAA");
  gOneID = g_pCoreDict->Find("\xD2\xBB");
  if (sMissing.empty()) return true;
  const std::string sText = "The Core Dictionary has been destroyed! ";
  WriteError(sText);
  // The error line keeps its fixed text; the last-error text also names the missing entry.
  SetLastErrorMessage(sText + "(no entry " + sMissing + ")");
  return false;
}

// Frees every table of the data-file chain and resets its global; safe on a partial start.
void FreeCoreTables() {
  FreeProcessorTables();
  {
    UserDictWriteGuard guard;
    Free(g_pUserDict);
    g_bUserDictFileRead = false;
  }
  Free(g_pFieldDict);
  Free(g_pFieldPOS);
  Free(g_pGranDict);
  Free(g_pGranPOS);
  Free(g_pSentiDict);
  Free(g_pSentiScore);
  Free(g_pKeyBlackList);
  Free(g_pEngNEDict);
  Free(g_pEngNEPOS);
  Free(g_pCodeTranslator);
  if (g_bModelLoaded) {
    CodeTrans_Destroy();
    g_bModelLoaded = false;
  }
}

// Deletes processor 0 and every processor of the table.
void FreeProcessors() {
  pthread_mutex_lock(&g_mutex);
  CMainSystem** vecTable = g_vecTAVRO;
  const unsigned int nSize = g_nCopyMemSize;
  g_vecTAVRO = nullptr;
  g_nCopyMemSize = 0;
  g_pTAVRO = nullptr;
  pthread_mutex_unlock(&g_mutex);
  for (unsigned int k = 0; vecTable != nullptr && k < nSize; ++k) delete vecTable[k];
  std::free(vecTable);
}

// Steps 7-12: the settings of Configure.xml, the encoding and the optional dictionaries.
bool ReadSettings(const int encode) {
  g_nPOSPresent = 2;
  g_sPOSDelimiter = "/";
  g_sWordBoundary = "  ";
  g_bWordMerged = false;
  g_bNERPerson = true;
  g_bPOSTagger = true;
  g_nPosMap = 0;
  g_pKeyPOSBlacklist.clear();

  const std::string sConfPath = g_sDataPath + "/Configure.xml";
  char* sConf = nullptr;
  const size_t nConf = ReadFile(sConfPath.c_str(), &sConf);
  g_bLog = true;
  if (nConf > 0 && KeyIs(sConf, "Log", "off")) g_bLog = false;
  if (nConf == 0) {
    delete[] sConf;
    Report("Cannot Open Configure file ", sConfPath, kErrorLine, true);
    return false;
  }
  ReadKey(sConf, "TagSet", g_sTagset);
  // The key of the scrambled word lists is a setting; an absent or empty key means the built-in one.
  std::string sListKey;
  ReadKey(sConf, "WordListKey", sListKey);
  SetWordListKey(sListKey.c_str());
  g_sPOSDelimiter = KeyOr(sConf, "POSDelimiter", "/");
  g_sWordBoundary = KeyOr(sConf, "WordBoundary", "  ");
  g_bWordMerged = KeyIs(sConf, "Merge", "on");
  g_bNERPerson = !KeyIs(sConf, "Person", "off");
  g_bPOSTagger = !KeyIs(sConf, "Tagger", "off");
  g_bUserDictPrior = KeyIs(sConf, "UserDictPrior", "on");
  g_nGranularity = KeyIs(sConf, "Granularity", "small") ? 1 : 0;

  bool bOk = true;
  if (encode == -1) {
    const std::string sModel = g_sDataPath + "/CodeTrans.model";
    g_bModelLoaded = CodeTrans_Initialize(sModel.c_str()) >= 0;
    if (!g_bModelLoaded) {
      Report("Fail read encoding recognition file ", sModel, kErrorLine, true);
      bOk = false;
    }
  } else if (encode >= 1 && encode <= 4) {
    g_pCodeTranslator = new (std::nothrow) CCodeTran(g_sDataPath.c_str(), encode);
    if (g_pCodeTranslator == nullptr || g_pCodeTranslator->GetStatus() != 1) {
      Free(g_pCodeTranslator);
      // The translator names the table it could not load in its own error line.
      SetLastErrorMessage("Cannot open the code tables of encoding " + std::to_string(encode) + " in " +
                          g_sDataPath);
      bOk = false;
    }
  }

  if (bOk) {
    const std::string d = g_sDataPath + "/";
    if (KeyIs(sConf, "UserDict", "on")) {
      const std::string sPath = d + "UserDict.pdat";
      UserDictWriteGuard guard;
      if (LoadInto(g_pUserDict, new (std::nothrow) CTrie(), sPath)) {
        g_bUserDictFileRead = true;
      } else {
        Report("Cannot open user dictionary ", sPath, kLogLine, true);
      }
    }
    if (KeyIs(sConf, "FieldDict", "on")) {
      if (!LoadInto(g_pFieldDict, new (std::nothrow) CPDAT(0), d + "FieldDict.pdat")) {
        Report("Cannot open field dictionary ", d + "FieldDict.pdat", kLogLine, true);
      }
      if (g_bPOSTagger && !LoadInto(g_pFieldPOS, new (std::nothrow) CWordList(false), d + "FieldDict.pos")) {
        Report("Cannot open field dictionary POS data ", d + "FieldDict.pos", kLogLine, true);
      }
    }
    if (KeyIs(sConf, "GranularityContorl", "on")) {
      if (!LoadInto(g_pGranDict, new (std::nothrow) CPDAT(0), d + "GranDict.pdat")) {
        Report("Cannot open Granularity dictionary ", d + "GranDict.pdat", kErrorLine, true);
      }
      if (g_bPOSTagger && !LoadInto(g_pGranPOS, new (std::nothrow) CPOS(), d + "GranDict.pos")) {
        Report("Cannot open Granularity dictionary POS data ", d + "GranDict.pos", kErrorLine, true);
      }
    }
    if (KeyIs(sConf, "POS", "None")) {
      g_nPOSPresent = 0;
    } else if (KeyIs(sConf, "POS", "Upper")) {
      g_nPOSPresent = 1;
    }
    if (KeyIs(sConf, "Sentiment", "on")) {
      if (!LoadInto(g_pSentiDict, new (std::nothrow) CPDAT(0), d + "sentiment.pdat")) {
        Report("Cannot open file ", d + "sentiment.pdat", kErrorLine, true);
      }
      if (!LoadInto(g_pSentiScore, new (std::nothrow) CUnigram(-1), d + "sentiment.ung")) {
        Report("Cannot open file ", d + "sentiment.ung", kErrorLine, true);
        Free(g_pSentiDict);
      }
    }
    std::string sFiner;
    ReadKey(sConf, "FinerSegCombined", sFiner);
    g_bFinerSegCombined = !sFiner.empty() && (sFiner[0] == 't' || sFiner[0] == 'T');
  }
  delete[] sConf;
  return bOk;
}

// Steps 14-16: the required chain (and the optional keyword blacklist) in the fixed order.
bool LoadChain() {
  const std::string d = g_sDataPath + "/";
  if (!Require(g_pCharset, new (std::nothrow) CCharset(), d + "charset.type", kErrorLine)) return false;
  if (!Require(g_pCoreDict, new (std::nothrow) CPDAT(0), d + "CoreDict.pdat", kErrorLine)) return false;
  if (!FindSpecialEntries()) return false;
  if (!Require(g_pUnigram, new (std::nothrow) CUnigram(-1), d + "CoreDict.unig", kTwoErrorLines)) return false;
  if (!Require(g_pBiDict, new (std::nothrow) CBigram(true, 0), d + "BiWord.big", kErrorLine)) return false;
  if (g_bPOSTagger) {
    if (!Require(g_pCorePOS, new (std::nothrow) CPOS(), d + "CoreDict.pos", kErrorLine)) return false;
    if (!Require(g_pPOSContext, new (std::nothrow) CContextStat(), d + "TAVRO.ctx", kErrorLine, false)) return false;
    g_ppPOSmap = new (std::nothrow) CPOSmap*[4]();
    if (g_ppPOSmap == nullptr) return false;
    // A missing TagSet names the data directory itself, which never loads as a map.
    const std::string sTagSet = g_sTagset.empty() ? g_sDataPath : d + g_sTagset;
    // Each map names every tag id the tables use (0 up to the sentence-end tag): an empty or cut
    // map would turn tags into the default name without a word.
    auto requireMap = [&](int k, const std::string& sPath, LineKind kind) {
      if (!Require(g_ppPOSmap[k], new (std::nothrow) CPOSmap(), sPath, kind)) return false;
      if (g_ppPOSmap[k]->GetItemCount() > TAG_SENTENCE_END) return true;
      Report("Tag map holds too few tag names ", sPath, kind, true);
      return false;
    };
    if (!requireMap(0, sTagSet, kErrorLine)) return false;
    if (!requireMap(3, d + "PKU_First.map", kTwoErrorLines)) return false;
    if (!requireMap(1, d + "TAVRO_First.map", kErrorLine)) return false;
    if (!requireMap(2, d + "PKU.map", kErrorLine)) return false;
  }
  if (g_bNERPerson) {
    if (!Require(g_pPersonRole, new (std::nothrow) CPOS(), d + "nr.role", kErrorLine)) return false;
    if (!Require(g_pPersonContext, new (std::nothrow) CContextStat(), d + "nr.ctx", kErrorLine, false)) return false;
    if (!Require(g_pPersonFSA, new (std::nothrow) CFSA(), d + "nr.fsa", kErrorLine)) return false;
  }
  if (!LoadInto(g_pKeyBlackList, new (std::nothrow) CPDAT(0), d + "KeyBlackList.pdat")) {
    Report("Cannot open file ", d + "KeyBlackList.pdat", kTwoErrorLines, false);
  }
  const std::string e = d + "English/";
  if (!Require(g_pEnglishDict, new (std::nothrow) CPDAT(0), e + "English.pdat", kErrorLine)) return false;
  if (!Require(g_pEnglishWordList, new (std::nothrow) CWordList(false), e + "English.wordlist", kErrorLine)) {
    return false;
  }
  if (!Require(g_pEnglishUnigram, new (std::nothrow) CUnigram(-1), e + "English.ung", kErrorLine)) return false;
  if (!Require(g_pEnglishPOS, new (std::nothrow) CPOS(), e + "English.pos", kErrorLine)) return false;
  if (!Require(g_pEnglishIrre2Reg, new (std::nothrow) CIDMaps(), e + "Irrel2regular.map", kErrorLine)) return false;
  if (!Require(g_pEngNEDict, new (std::nothrow) CPDAT(0), e + "ne.pdat", kErrorLine)) return false;
  if (!Require(g_pEngNEPOS, new (std::nothrow) CPOS(), e + "ne.pos", kErrorLine)) return false;
  return true;
}

// Steps 17-20: processor 0, the processor table, the string pool, then the active flag.
bool CreateProcessors() {
  CMainSystem* pProcessor = new (std::nothrow) CMainSystem();
  auto** vecTable = static_cast<CMainSystem**>(std::calloc(5, sizeof(CMainSystem*)));
  if (g_pBufManager == nullptr) g_pBufManager = new (std::nothrow) CBufferManager();
  if (pProcessor == nullptr || !pProcessor->IsValid() || vecTable == nullptr || g_pBufManager == nullptr) {
    delete pProcessor;
    std::free(vecTable);
    SetLastErrorMessage("Cannot build the segmentation processor");
    WriteError("Cannot build the segmentation processor");
    return false;
  }
  vecTable[0] = pProcessor;
  pthread_mutex_lock(&g_mutex);
  g_pTAVRO = pProcessor;
  g_vecTAVRO = vecTable;
  g_nCopyMemSize = 5;
  __atomic_store_n(&g_bActive, true, __ATOMIC_RELEASE);
  pthread_mutex_unlock(&g_mutex);
  return true;
}

}  // namespace

bool CoreIsActive() { return __atomic_load_n(&g_bActive, __ATOMIC_ACQUIRE); }

int TAVRO_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  SetLastErrorMessage("TAVRO_Init started ");
  WriteLog("TAVRO_Init started ");
  std::printf("TAVRO_Init started!\n");
  if (CoreIsActive()) {
    WriteLog("g_bActive=true");
    return 1;
  }
  if (__atomic_exchange_n(&g_bInitStart, true, __ATOMIC_ACQ_REL)) {
    SetLastErrorMessage("Other thread is under initialization ");
    WriteLog("Other thread is under initialization ");
    return 0;
  }
  bool bOk = false;
  try {
    g_pCodeTranslator = nullptr;
    g_nEncodeType = encode;
    GetDefaultPath(sInitDirPath);
    g_sDataPath = g_sDefaultDir + "/Data";
    bOk = ReadSettings(encode) && LoadChain() && CreateProcessors();
  } catch (const std::bad_alloc&) {
    SetLastErrorMessage("Out of memory while starting the core");
    bOk = false;
  }
  if (!bOk) {
    // A failed start leaves nothing loaded, and the flag goes last so that a later start may try.
    FreeCoreTables();
    __atomic_store_n(&g_bInitStart, false, __ATOMIC_RELEASE);
    return 0;
  }
  WriteLog("TAVRO_Init success!");
  return 1;
}

bool TAVRO_Exit() {
  // Clearing the flag first turns away any call that still arrives; the workers' destructors then
  // leave their processors to FreeProcessors.
  pthread_mutex_lock(&g_mutex);
  const bool bWasActive = __atomic_exchange_n(&g_bActive, false, __ATOMIC_ACQ_REL);
  pthread_mutex_unlock(&g_mutex);
  if (!bWasActive) return false;
  DeleteWorkers();
  FreeProcessors();
  FreeCoreTables();
  delete g_pBufManager;
  g_pBufManager = nullptr;
  __atomic_store_n(&g_bInitStart, false, __ATOMIC_RELEASE);
  return true;
}

const char* TAVRO_GetLastErrorMsg() { return GetLastErrorMsg(); }
