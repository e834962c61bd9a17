// What the keyword-scan library's exports do (include/VorskAPI.h): start and stop, the dictionary
// table (one compiled dictionary per filter index), the instance table (one scanning instance per
// handle), dictionary maintenance and the scans, each run on the instance behind its handle.
//
// The instances live in the library edge's handle table: a call holds the instance's own lock, so
// a deletion waits for a running call on that instance.
#include "VorskCalls.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"
#include "edge/HandleTable.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "encoding/EncodingDetector.h"
#include "text/ItemScrape.h"
#include "docextract/BrowseDir.h"
#include "Pinyin.h"
#include "ScanResult.h"
#include "StrTran.h"
#include "Vorsk.h"
#include "VorskData.h"
#include "VorskGlobals.h"
#include "VorskLibrary.h"

namespace {

using Instance = VorskInstance;
using Library = VorskLibraryState;
Library& g_lib = VorskLibrary();

std::string AbsolutePath(const std::string& sPath) {
  if (!sPath.empty() && sPath[0] == '/') return sPath;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return sPath;
  return sPath.empty() || sPath == "." ? std::string(cwd) : std::string(cwd) + "/" + sPath;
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
  if (g_lib.coding.Translator() == nullptr) return true;
  std::string sText;
  if (!ReadCallerFile(sName.c_str(), sText)) return false;
  if (sText.compare(0, 3, "\xEF\xBB\xBF") == 0) sText.erase(0, 3);
  const std::string sGbk = g_lib.coding.ToGbk(sText.c_str());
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
  std::lock_guard<std::mutex> lock(g_lib.keyDataMutex);
  const size_t index = static_cast<size_t>(nFilterIndex);
  if (g_lib.keyData.size() <= index) g_lib.keyData.resize(index + 1);
  if (!g_lib.keyData[index]) {
    const std::string sData = g_lib.sInitDir + "/Data";
    g_lib.keyData[index].reset(new CVorskData(sData.c_str(), nFilterIndex));
  }
  return g_lib.keyData[index].get();
}

void FreeShared() {
  g_lib.pGlyphMap.reset();
  g_lib.pPinyin.reset();
  g_lib.coding.Close();
  g_lib.pBrowser.reset();
  g_lib.pResultCharset.reset();
  if (g_lib.bModelLoaded) {
    CodeTrans_Destroy();
    g_lib.bModelLoaded = false;
  }
}

// The shared tables of the data directory sData: the glyph map and the pinyin tables (the library
// works without them, so a missing one is logged), the directory walker and the detection model.
bool LoadShared(const std::string& sData) {
  std::unique_ptr<CStrTran> glyph(new CStrTran((sData + "/").c_str(), "Xing", "Zi", ""));
  if (glyph->Load()) {
    g_lib.pGlyphMap = std::move(glyph);
  } else {
    WriteError("Cannot open Xing2Zi file! path=" + sData);
  }
  std::unique_ptr<CPinyin> pinyin(new CPinyin((sData + "/").c_str()));
  if (pinyin->Load() == 1) {
    g_lib.pPinyin = std::move(pinyin);
  } else {
    WriteError("Cannot open the pinyin tables in " + sData + "/");
  }
  g_lib.pBrowser.reset(new CBrowseDir(20));
  const std::string sModel = sData + "/CodeTrans.model";
  if (CodeTrans_Initialize(sModel.c_str()) != 0) {
    SetLastErrorMessage("Failed read " + sModel);
    return false;
  }
  g_lib.bModelLoaded = true;
  return true;
}

// A keyword or deletion list of the caller into the dictionary of the handle's filter.
int WithListInGbk(const char* sFilename, int handle, const std::function<int(CVorskData&, const char*)>& op) {
  int nResult = 0;
  OnVorskInstance(handle, true, [&](Instance& instance) {
    std::string sList;
    bool bTemporary = false;
    if (!ListInGbk(InputName(sFilename), sList, bTemporary)) return;
    nResult = op(*instance.pData, sList.c_str());
    if (bTemporary) unlink(sList.c_str());
  });
  return nResult;
}

// Texts longer than this are scanned in pieces, so that memory stays bounded whatever their length.
constexpr size_t kLongText = 512 * 1024;

}  // namespace

namespace vorsk {

int Init(const char* sInitDirPath, int encode, const VorskLibraryState::BatchCalls& batch) {
  // A repeated start changes nothing: the running library's objects may be in use.
  if (g_lib.bStarted) return 1;
  FreeShared();
  // The init directory, absolute: later calls never depend on the current directory. The core's
  // own data path is left to the core (a core started earlier keeps its path).
  const std::string sInitDir = AbsolutePath(GetDefaultPath(sInitDirPath));
  // The shipped tables come from the data directory the start folder names; its own Data/ holds
  // Configure.xml and the keyword filters (base/DataDirs.h).
  const std::string sData = SharedDataDirOf(sInitDir);
  WriteLog("default path is " + sInitDir);
  // The core runs in GBK for the scanner: g_nEncodeType stays 0, and the library converts.
  edge::CoreLease lease;
  if (!lease.Start(sInitDir.c_str(), 0, "Error Init MERIDAN from " + sInitDir + ": ")) return 0;
  if (!g_lib.coding.Open(sData, encode, edge::CallerCoding::Plan()) || !LoadShared(sData)) {
    FreeShared();
    return 0;
  }
  // The result-file key: the setting when Configure.xml names one, else the built-in default.
  std::string sConf;
  std::string sKey;
  if (ReadFile((sInitDir + "/Data/Configure.xml").c_str(), sConf) > 0) GetXMLItemValue(sConf.c_str(), "VorskResultKey", sKey);
  SetResultFileKey(sKey.c_str());
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    g_lib.sInitDir = sInitDir;
    g_lib.batch = batch;
    g_lib.bStarted = true;
  }
  lease.Keep();
  g_lib.bCoreStarted = true;
  g_lib.batch.newInstance(0);
  return 1;
}

void Exit() {
  {
    std::lock_guard<std::mutex> lock(g_mutexVK);
    g_lib.bStarted = false;
    g_lib.sInitDir.clear();
  }
  g_lib.instances.Clear(true);
  {
    std::lock_guard<std::mutex> lock(g_lib.keyDataMutex);
    g_lib.keyData.clear();
  }
  FreeShared();
  SetResultFileKey(nullptr);
  if (g_lib.bCoreStarted) TAVRO_Exit();
  g_lib.bCoreStarted = false;
}

int NewInstance(int nFilterIndex) {
  if (!g_lib.bStarted) {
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
  std::unique_ptr<Instance> instance(new Instance);
  instance->pData = KeyData(nFilterIndex);
  instance->pWorker.reset(new CVorsk(instance->pData));
  if (!g_lib.bStarted) return -1;
  return static_cast<int>(g_lib.instances.Add(std::move(instance)));
}

int DeleteInstance(int handle) {
  // Waits for a call running on the instance.
  return g_lib.instances.Delete(handle, "VK_DeleteInstance  argument(handle %lld) is invalid!");
}

int ImportUserDict(const char* sFilename, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle) {
  return WithListInGbk(sFilename, handle, [&](CVorskData& data, const char* sList) {
    return data.ImportUserDict(sList, bPinyinAbbrevNeeded, bOverwrite);
  });
}

int DeleteUserDict(const char* sFilename, int handle) {
  return WithListInGbk(sFilename, handle, [](CVorskData& data, const char* sList) { return data.DeleteUserDict(sList); });
}

int ExportDict(const char* sFilename, int handle) {
  int nResult = 0;
  OnVorskInstance(handle, true, [&](Instance& instance) { nResult = instance.pData->ExportKeyDict(sFilename); });
  return nResult;
}

const char* Scan(const char* sContent, int nScanMode, int handle, bool bDetail) {
  const char* sAnswer = nullptr;
  const char* sText = sContent != nullptr ? sContent : "";
  OnVorskInstance(handle, true, [&](Instance& instance) {
    instance.record.reset();
    CVorsk& worker = *instance.pWorker;
    const bool bLong = std::strlen(sText) > kLongText;
    if (!bDetail) {
      sAnswer = bLong ? worker.ScanLongClasses(sText, instance.record) : worker.Scan(sText, instance.record);
    } else {
      sAnswer = bLong ? worker.ScanLongText(sText, instance.record, nScanMode)
                      : worker.ScanDetail(sText, instance.record, nScanMode);
    }
  });
  return sAnswer;
}

int ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode) {
  int nResult = -2;  // a bad handle is told apart from a finished scan (0)
  WithVorskWorker(handle, [&](CVorsk& worker) {
    nResult = worker.ScanLine(InputName(sFilename).c_str(), sResultFilename, bEncript != 0, nScanMode);
    if (nResult < 0) nResult = -1;
  });
  return nResult;
}

const char* ScanFile(const char* sFilename, int handle, bool bDetail) {
  const char* sAnswer = nullptr;
  WithVorskWorker(handle, [&](CVorsk& worker) {
    const std::string sName = InputName(sFilename);
    sAnswer = bDetail ? worker.ScanFileDetail(sName.c_str()) : worker.ScanFile(sName.c_str());
  });
  return sAnswer;
}

int ScanStat(const char* sResultFile, int handle, bool bAdd) {
  int nResult = 0;
  WithVorskWorker(handle, [&](CVorsk& worker) {
    const bool bOk = worker.FreqStat(sResultFile);
    nResult = bAdd || bOk ? 1 : 0;
    // Instance 0 is the sum of the others: adding it to itself would double every count.
    if (!bAdd || handle == 0) return;
    WithVorskWorkerQuiet(0, [&](CVorsk& first) { first.AddFreqStatfromInstance(&worker); });
  });
  return nResult;
}

const char* LastError() { return g_lib.coding.LastError(); }

}  // namespace vorsk
