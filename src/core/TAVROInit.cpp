// Start and stop of the core: Configure.xml, the chain of data files in its fixed order with the
// failure rule of each, processor 0, the processor table and the string pool.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/BufferManager.h"
#include "base/CallerEncoding.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/ScrambleKey.h"
#include "dict/Trie.h"
#include "dict/WordList.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/ProcessorTables.h"
#include "lexicon/TagIds.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"
#include "text/ItemScrape.h"


namespace {

bool g_bModelLoaded = false;  // the detection model of encoding -1 is loaded

// How a failed data file is reported.
enum LineKind {
  kLogLine,        // one log line with the message
  kErrorLine,      // one error line with the message
};

// Reports a failed file: the line(s) of its kind and, when bSetLast, the message as the
// last-error text.
void Report(const std::string& sPrefix, const std::string& sPath, LineKind kind, bool bSetLast) {
  const std::string sText = sPrefix + sPath;
  if (bSetLast) SetLastErrorMessage(sText);
  if (kind == kLogLine) {
    WriteLog(sText);
  } else {
    WriteError(sText);
  }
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

// The record of the tables the core loaded (owned from the start until the stop), and whether it
// is installed as the tables in use.
LexiconTableSet g_coreTables;
bool g_bCoreTablesInstalled = false;
// What every processor derives from the record alike, made once when it is loaded, before any
// processor is built.
ProcessorSharedTables g_coreShared;

// Frees every table of the core's record and resets the views; safe on a partial start. Tables a
// tool or test left in the views before a failed start are freed as well.
void FreeCoreTables() {
  g_coreShared = ProcessorSharedTables();
  {
    UserDictWriteGuard guard;
    if (g_bCoreTablesInstalled) {
      g_coreTables.TakeChanged();
      LexiconTableSet().Install();
      g_bCoreTablesInstalled = false;
    }
    g_coreTables.FreeTables();
    g_bUserDictFileRead = false;
  }
  FreeProcessorTables();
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
  g_bNEROrganization = true;
  g_bPOSTagger = true;
  g_nPosMap = 0;
  g_pKeyPOSBlacklist.clear();

  // The start folder's own Configure.xml, also when it names another data directory.
  const std::string sConfPath = StateDir() + "/Configure.xml";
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
  g_bNEROrganization = !KeyIs(sConf, "Organization", "off");
  g_bPOSTagger = !KeyIs(sConf, "Tagger", "off");
  g_bUserDictPrior = KeyIs(sConf, "UserDictPrior", "on");
  g_nGranularity = KeyIs(sConf, "Granularity", "small") ? 1 : 0;

  bool bOk = true;
  if (encode == kEncodeDetect) {
    const std::string sModel = g_sDataPath + "/CodeTrans.model";
    g_bModelLoaded = CodeTrans_Initialize(sModel.c_str()) >= 0;
    if (!g_bModelLoaded) {
      Report("Fail read encoding recognition file ", sModel, kErrorLine, true);
      bOk = false;
    }
  } else if (IsCoreTranslatorEncoding(encode)) {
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
    OptionalTablePlan plan;
    plan.bUserDict = KeyIs(sConf, "UserDict", "on");
    plan.bFieldDict = KeyIs(sConf, "FieldDict", "on");
    plan.bGranularity = KeyIs(sConf, "GranularityContorl", "on");
    plan.bSentiment = KeyIs(sConf, "Sentiment", "on");
    plan.bTagger = g_bPOSTagger;
    LoadOptionalTables(g_sDataPath, plan, g_coreTables);
    if (KeyIs(sConf, "POS", "None")) {
      g_nPOSPresent = 0;
    } else if (KeyIs(sConf, "POS", "Upper")) {
      g_nPOSPresent = 1;
    }
    std::string sFiner;
    ReadKey(sConf, "FinerSegCombined", sFiner);
    g_bFinerSegCombined = !sFiner.empty() && (sFiner[0] == 't' || sFiner[0] == 'T');
  }
  delete[] sConf;
  return bOk;
}

// Steps 14-16: the required chain (and the optional keyword blacklist) in the fixed order, through
// the one loader of the data directory.
bool LoadChain() {
  TableLoadPlan plan;
  // A missing TagSet names the data directory itself, which never loads as a map.
  plan.sTagSetPath = g_sTagset.empty() ? g_sDataPath : g_sDataPath + "/" + g_sTagset;
  plan.bTagger = g_bPOSTagger;
  plan.bPerson = g_bNERPerson;
  plan.bOrganization = g_bNEROrganization;
  plan.bKeyBlackList = true;
  plan.bFullTagMaps = true;
  plan.bEnglishRequired = true;
  plan.bReport = true;
  std::string sError;
  if (!LoadTables(g_sDataPath, plan, g_coreTables, sError)) return false;
  // The record becomes the tables in use: the views every processor and the analysis read.
  UserDictWriteGuard guard;
  g_coreTables.Install();
  g_bCoreTablesInstalled = true;
  g_coreShared = ProcessorSharedTables::Make(g_coreTables);
  // The saved user dictionary is in memory: changes keep its words.
  if (g_coreTables.pUserDict != nullptr) g_bUserDictFileRead = true;
  return true;
}

// Steps 17-20: processor 0, the processor table, the string pool, then the active flag.
bool CreateProcessors() {
  CMainSystem* pProcessor = new (std::nothrow) CMainSystem(g_coreTables, &g_coreShared);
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

const LexiconTableSet& CoreTables() { return g_coreTables; }

const ProcessorSharedTables& CoreSharedTables() { return g_coreShared; }

bool CoreIsActive() { return __atomic_load_n(&g_bActive, __ATOMIC_ACQUIRE); }

int TAVRO_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  SetLastErrorMessage("TAVRO_Init started ");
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
    SetStartFolder(sInitDirPath);
    // The first log line waits for the settings: with <Log>off</Log> nothing is written at all.
    bOk = ReadSettings(encode);
    if (bOk) WriteLog("TAVRO_Init started ");
    bOk = bOk && LoadChain() && CreateProcessors();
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
