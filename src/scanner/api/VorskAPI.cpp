// The keyword-scan library's exports: start and stop, the dictionary table (one compiled
// dictionary per filter index), the instance table (one scanning instance per handle), dictionary
// maintenance and the scans, each forwarded to the instance behind its handle.
//
// The instance table never moves an instance: slots are held by pointer in a deque that only
// grows, and a slot lives until VK_Exit. A lookup takes the library mutex only to find the slot;
// the call then holds the slot's own mutex, so a deletion waits for a running call on that
// instance, and a lookup never races an append.
#include "VorskAPI.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/IconvConvert.h"
#include "core/TAVRO.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "text/ItemScrape.h"
#include "docextract/BrowseDir.h"
#include "Pinyin.h"
#include "ScanFilter.h"
#include "ScanResult.h"
#include "StrTran.h"
#include "Vorsk.h"
#include "VorskData.h"
#include "VorskGlobals.h"
#include "VorskLibrary.h"

std::mutex g_mutexVK;

namespace {

struct Slot {
  CVorskData* pData = nullptr;      // the filter's dictionary (owned by the dictionary table)
  std::unique_ptr<CVorsk> pWorker;  // null once deleted
  std::mutex mutex;                 // one call on the instance at a time
  _tScanResult record;              // the record of the text scans, reset before each
};

// Filter indexes run from 0 to kMaxFilters - 1: the dictionary files of one start folder
// ("Filter<n>_*") are named by them, and the dictionary table is sized by the highest in use.
constexpr int kMaxFilters = 4096;

std::atomic<bool> g_bVKInit{false};
std::deque<std::unique_ptr<Slot>> g_vecVorskner;             // by handle; guarded by g_mutexVK
std::vector<std::unique_ptr<CVorskData>> g_vecKeyData;       // by filter index; null holes
std::mutex g_mutexKeyData;                                   // the dictionary table
std::unique_ptr<CCodeTran> g_pTranslator;
std::unique_ptr<CStrTran> g_pGlyphMap;
std::unique_ptr<CPinyin> g_pPinyinTables;
std::unique_ptr<CBrowseDir> g_pBrowser;
std::string g_sInitDir;
bool g_bModelLoaded = false;
bool g_bCoreStarted = false;  // this library started the core (and so stops it)

std::string AbsolutePath(const std::string& sPath) {
  if (!sPath.empty() && sPath[0] == '/') return sPath;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return sPath;
  return sPath.empty() || sPath == "." ? std::string(cwd) : std::string(cwd) + "/" + sPath;
}

// The slot of a handle, or null with the handle check's message (none for a deleted instance:
// the slot is there, its instance is not).
Slot* FindSlot(int handle, bool bReport) {
  std::lock_guard<std::mutex> lock(g_mutexVK);
  if (!g_bVKInit || handle < 0 || static_cast<size_t>(handle) >= g_vecVorskner.size()) {
    if (bReport) {
      char line[96];
      std::snprintf(line, sizeof line, "GetVorskWorker  argument(handle %d) is invalid!", handle);
      ReportError(line);
    }
    return nullptr;
  }
  return g_vecVorskner[static_cast<size_t>(handle)].get();
}

bool OnSlot(int handle, bool bReport, const std::function<void(Slot&)>& op) {
  Slot* slot = FindSlot(handle, bReport);
  if (slot != nullptr) {
    std::lock_guard<std::mutex> own(slot->mutex);
    if (slot->pWorker) {
      op(*slot);
      return true;
    }
  }
  if (bReport) ReportError("Vorskner not init!");
  return false;
}

// The file name to open: as given when it exists, else its local-code-set form (converted once).
std::string InputName(const char* sFilename) {
  std::string sName;
  GetAnsiFilename(sFilename != nullptr ? sFilename : "", sName, false);
  return sName;
}

// A keyword or deletion list in GBK: with a code translator the list is converted into a private
// temporary file, whose name is returned in sGbkFile (removed by the caller); otherwise the name
// itself. False with a message when the list cannot be read or the copy not written.
bool ListInGbk(const std::string& sName, std::string& sGbkFile, bool& bTemporary) {
  bTemporary = false;
  sGbkFile = sName;
  if (!g_pTranslator) return true;
  std::string sText;
  if (!ReadCallerFile(sName.c_str(), sText)) return false;
  if (sText.compare(0, 3, "\xEF\xBB\xBF") == 0) sText.erase(0, 3);
  std::string sGbk;
  g_pTranslator->CodeToGBK(sText.c_str(), sGbk);
  const char* tmp = std::getenv("TMPDIR");
  std::string sTemplate = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/vklistXXXXXX";
  const int fd = mkstemp(&sTemplate[0]);
  if (fd < 0) {
    ReportError("Cannot write temporary file " + sTemplate);
    return false;
  }
  FILE* fp = fdopen(fd, "wb");
  const bool bOk = fp != nullptr && std::fwrite(sGbk.data(), 1, sGbk.size(), fp) == sGbk.size();
  if (fp != nullptr ? std::fclose(fp) != 0 : close(fd) != 0) {}
  if (!bOk) {
    unlink(sTemplate.c_str());
    ReportError("Cannot write temporary file " + sTemplate);
    return false;
  }
  sGbkFile = sTemplate;
  bTemporary = true;
  return true;
}

// The dictionary of a filter index, created and loaded on first demand.
CVorskData* KeyData(int nFilterIndex) {
  std::lock_guard<std::mutex> lock(g_mutexKeyData);
  const size_t index = static_cast<size_t>(nFilterIndex);
  if (g_vecKeyData.size() <= index) g_vecKeyData.resize(index + 1);
  if (!g_vecKeyData[index]) {
    const std::string sData = g_sInitDir + "/Data";
    g_vecKeyData[index].reset(new CVorskData(sData.c_str(), nFilterIndex));
  }
  return g_vecKeyData[index].get();
}

void FreeShared() {
  g_pXingZiTran = nullptr;
  g_pGlyphMap.reset();
  g_pPinyin = nullptr;
  g_pPinyinTables.reset();
  g_pVorskCodeTranslator = nullptr;
  g_pTranslator.reset();
  g_pBrowser.reset();
  if (g_bModelLoaded) {
    CodeTrans_Destroy();
    g_bModelLoaded = false;
  }
}

}  // namespace

bool IsVorskStarted() { return g_bVKInit; }

std::string VorskInitDir() {
  std::lock_guard<std::mutex> lock(g_mutexVK);
  return g_sInitDir;
}

CBrowseDir* VorskBrowser() { return g_pBrowser.get(); }

bool WithVorskWorker(int handle, const std::function<void(CVorsk&)>& op) {
  return OnSlot(handle, true, [&](Slot& slot) { op(*slot.pWorker); });
}

bool WithVorskWorkerQuiet(int handle, const std::function<void(CVorsk&)>& op) {
  return OnSlot(handle, false, [&](Slot& slot) { op(*slot.pWorker); });
}

int VK_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  // A repeated start changes nothing: the running library's objects may be in use.
  if (g_bVKInit) return 1;
  FreeShared();
  // The init directory, absolute: later calls never depend on the current directory. The core's
  // own data path is left to the core (a core started earlier keeps its path).
  const std::string sInitDir = AbsolutePath(GetDefaultPath(sInitDirPath));
  // The shipped tables come from the data directory the start folder names; its own Data/ holds
  // Configure.xml and the keyword filters (base/DataDirs.h).
  const std::string sData = SharedDataDirOf(sInitDir);
  SetLastErrorMessage("default path is " + sInitDir);
  WriteLog("default path is " + sInitDir);
  // The core runs in GBK for the scanner: g_nEncodeType stays 0, and the library converts.
  if (TAVRO_Init(sInitDir.c_str(), 0, nullptr) == 0) {
    ReportError("Error Init MERIDAN from " + sInitDir);
    return 0;
  }
  g_bCoreStarted = true;
  g_nVorskEncodeType = encode;
  if (encode >= 1 && encode <= 5) {
    std::unique_ptr<CCodeTran> translator(new CCodeTran(sData.c_str(), encode));
    if (translator->GetStatus() != 1) return 0;  // the translator has logged the file
    g_pTranslator = std::move(translator);
    g_pVorskCodeTranslator = g_pTranslator.get();
  }
  std::unique_ptr<CStrTran> glyph(new CStrTran((sData + "/").c_str(), "Xing", "Zi", ""));
  if (glyph->Load()) {
    g_pGlyphMap = std::move(glyph);
    g_pXingZiTran = g_pGlyphMap.get();
  } else {
    ReportError("Cannot open Xing2Zi file! path=" + sData);
  }
  std::unique_ptr<CPinyin> pinyin(new CPinyin((sData + "/").c_str()));
  if (pinyin->Load() == 1) {
    g_pPinyinTables = std::move(pinyin);
    g_pPinyin = g_pPinyinTables.get();
  } else {
    ReportError("Cannot open key dictionary file " + sData + "/");
  }
  g_pBrowser.reset(new CBrowseDir(20));
  const std::string sModel = sData + "/CodeTrans.model";
  if (CodeTrans_Initialize(sModel.c_str()) != 0) {
    SetLastErrorMessage("Failed read " + sModel);
    return 0;
  }
  g_bModelLoaded = true;
  // The result-file key: the setting when Configure.xml names one, else the built-in default.
  std::string sConf;
  std::string sKey;
  if (ReadFile((sInitDir + "/Data/Configure.xml").c_str(), sConf) > 0) GetXMLItemValue(sConf.c_str(), "VorskResultKey", sKey);
  SetResultFileKey(sKey.c_str());
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    g_sInitDir = sInitDir;
    g_bVKInit = true;
  }
  VK_NewInstance(0);
  return 1;
}

void VK_Exit() {
  std::deque<std::unique_ptr<Slot>> slots;
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    g_bVKInit = false;
    slots.swap(g_vecVorskner);
    g_sInitDir.clear();
  }
  for (auto& slot : slots) {
    std::lock_guard<std::mutex> own(slot->mutex);
    slot->pWorker.reset();
  }
  slots.clear();
  {
    std::lock_guard<std::mutex> lock(g_mutexKeyData);
    g_vecKeyData.clear();
  }
  FreeShared();
  SetResultFileKey(nullptr);
  g_nVorskEncodeType = 0;
  if (g_bCoreStarted) TAVRO_Exit();
  g_bCoreStarted = false;
}

int VK_NewInstance(int nFilterIndex) {
  if (!g_bVKInit) {
    ReportError("Not Init, no operation!");
    return -1;
  }
  if (nFilterIndex < 0) {
    ReportError("nFilterIndex is negative!");
    return -1;
  }
  if (nFilterIndex >= kMaxFilters) {
    ReportError("nFilterIndex " + std::to_string(nFilterIndex) + " is beyond the last filter index " +
                std::to_string(kMaxFilters - 1));
    return -1;
  }
  try {
    CVorskData* pData = KeyData(nFilterIndex);
    std::unique_ptr<Slot> slot(new Slot);
    slot->pData = pData;
    slot->pWorker.reset(new CVorsk(pData));
    std::lock_guard<std::mutex> lock(g_mutexVK);
    if (!g_bVKInit) return -1;
    g_vecVorskner.push_back(std::move(slot));
    return static_cast<int>(g_vecVorskner.size() - 1);
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory for a new instance on filter " + std::to_string(nFilterIndex));
    return -1;
  }
}

int VK_DeleteInstance(int handle) {
  Slot* slot = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    if (handle < 0 || static_cast<size_t>(handle) >= g_vecVorskner.size()) {
      char line[96];
      std::snprintf(line, sizeof line, "VK_DeleteInstance  argument(handle %d) is invalid!", handle);
      ReportError(line);
      return 0;
    }
    slot = g_vecVorskner[static_cast<size_t>(handle)].get();
  }
  // Waits for a call running on the instance; the slot itself stays until VK_Exit.
  std::unique_ptr<CVorsk> gone;
  {
    std::lock_guard<std::mutex> own(slot->mutex);
    gone = std::move(slot->pWorker);
  }
  return 1;
}

int VK_ImportUserDict(const char* sFilename, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle) {
  int nResult = 0;
  OnSlot(handle, true, [&](Slot& slot) {
    std::string sList;
    bool bTemporary = false;
    if (!ListInGbk(InputName(sFilename), sList, bTemporary)) return;
    nResult = slot.pData->ImportUserDict(sList.c_str(), bPinyinAbbrevNeeded, bOverwrite);
    if (bTemporary) unlink(sList.c_str());
  });
  return nResult;
}

int VK_DeleteUserDict(const char* sFilename, int handle) {
  int nResult = 0;
  OnSlot(handle, true, [&](Slot& slot) {
    std::string sList;
    bool bTemporary = false;
    if (!ListInGbk(InputName(sFilename), sList, bTemporary)) return;
    nResult = slot.pData->DeleteUserDict(sList.c_str());
    if (bTemporary) unlink(sList.c_str());
  });
  return nResult;
}

int VK_ExportDict(const char* sFilename, int handle) {
  int nResult = 0;
  OnSlot(handle, true, [&](Slot& slot) { nResult = slot.pData->ExportKeyDict(sFilename); });
  return nResult;
}

// Texts longer than this are scanned in pieces, so that memory stays bounded whatever their length.
constexpr size_t kLongText = 512 * 1024;

const char* VK_Scan(const char* sContent, int handle) {
  const char* sAnswer = nullptr;
  const char* sText = sContent != nullptr ? sContent : "";
  OnSlot(handle, true, [&](Slot& slot) {
    slot.record.reset();
    if (std::strlen(sText) > kLongText) {
      sAnswer = slot.pWorker->ScanLongClasses(sText, slot.record);
    } else {
      sAnswer = slot.pWorker->Scan(sText, slot.record);
    }
  });
  return sAnswer;
}

const char* VK_ScanDetail(const char* sContent, int nScanMode, int handle) {
  const char* sAnswer = nullptr;
  const char* sText = sContent != nullptr ? sContent : "";
  OnSlot(handle, true, [&](Slot& slot) {
    slot.record.reset();
    if (std::strlen(sText) > kLongText) {
      sAnswer = slot.pWorker->ScanLongText(sText, slot.record, nScanMode);
    } else {
      sAnswer = slot.pWorker->ScanDetail(sText, slot.record, nScanMode);
    }
  });
  return sAnswer;
}

int VK_ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode) {
  int nResult = -2;  // a bad handle is told apart from a finished scan (0)
  WithVorskWorker(handle, [&](CVorsk& worker) {
    nResult = worker.ScanLine(InputName(sFilename).c_str(), sResultFilename, bEncript != 0, nScanMode);
    if (nResult < 0) nResult = -1;
  });
  return nResult;
}

const char* VK_ScanFile(const char* sFilename, int handle) {
  const char* sAnswer = nullptr;
  WithVorskWorker(handle, [&](CVorsk& worker) { sAnswer = worker.ScanFile(InputName(sFilename).c_str()); });
  return sAnswer;
}

const char* VK_ScanFileDetail(const char* sFilename, int handle) {
  const char* sAnswer = nullptr;
  WithVorskWorker(handle, [&](CVorsk& worker) { sAnswer = worker.ScanFileDetail(InputName(sFilename).c_str()); });
  return sAnswer;
}

int VK_ScanStat(const char* sResultFile, int handle) {
  int nResult = 0;
  WithVorskWorker(handle, [&](CVorsk& worker) { nResult = worker.FreqStat(sResultFile) ? 1 : 0; });
  return nResult;
}

int VK_ScanAddStat(const char* sResultFile, int handle) {
  int nResult = 0;
  WithVorskWorker(handle, [&](CVorsk& worker) {
    worker.FreqStat(sResultFile);
    nResult = 1;
    // Instance 0 is the sum of the others: adding it to itself would double every count.
    if (handle == 0) return;
    std::lock_guard<std::mutex> lock(g_mutexVK);
    Slot* first = g_vecVorskner.empty() ? nullptr : g_vecVorskner.front().get();
    if (first == nullptr) return;
    std::lock_guard<std::mutex> own(first->mutex);
    if (first->pWorker) first->pWorker->AddFreqStatfromInstance(&worker);
  });
  return nResult;
}

int VK_StatResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold) {
  return StatAnalysis(sInputFilename, sResultFilename, fThreshold);
}

int VK_ScanResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold) {
  return ResultAnalysis(sInputFilename, sResultFilename, fThreshold);
}

const char* VK_GetLastErrorMsg() {
  const std::string sGbk = GetLastErrorMessage();
  std::string sText = sGbk;
  if (g_pTranslator) {
    g_pTranslator->GBKToCode(sGbk.c_str(), sText);
  } else if (g_nVorskEncodeType == -1) {
    ANSIToUTF8(sGbk.c_str(), sText);
  }
  if (g_pBufManager != nullptr) return PooledText(sText);
  thread_local std::string sAnswer;
  sAnswer = sText;
  return sAnswer.c_str();
}
