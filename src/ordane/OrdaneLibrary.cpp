// The classifier library's running state and calls (OrdaneLibrary.h).
#include "OrdaneLibrary.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"
#include "edge/HandleTable.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"

namespace {

using Table = edge::HandleTable<CSVMTextClassifier>;

// The running library: its instances (handles restart at 0 with every start, so that the first
// instance, made by the start, is 0), the caller's encoding (a translator for encoding 1 only) and
// the folder of the models. A start or stop never overlaps another.
struct Library {
  std::mutex startMutex;
  bool bStarted = false;
  Table instances{0, {"GetWorker  argument(handle %lld) is invalid!", "ordane not init!"}};
  edge::CallerCoding coding;
  int nEncoding = 0;
  std::string sClassifierDir;
};
Library g_lib;

std::string Text(const char* s) { return s != nullptr ? s : ""; }

// Runs op on the instance of a handle, or answers `bad` (with the table's texts).
template <typename R, typename Op>
R OnInstance(int handle, R bad, Op op) {
  R r = bad;
  g_lib.instances.With(handle, true, [&](CSVMTextClassifier& c) { r = op(c); });
  return r;
}

// Reads a caller's file as the other libraries do: a regular file of at most kMaxCallerFileBytes
// (a file growing while it is read stops counting there). False for anything else and for an
// empty file, with the reason and the file's name in the last-error text.
bool ReadWhole(const char* sFilename, std::string& sText) {
  if (sFilename == nullptr) {
    ReportError("Ordane: no file name");
    return false;
  }
  if (!ReadCallerFile(sFilename, sText)) return false;
  if (sText.empty()) {
    ReportError(std::string("Ordane: empty file ") + sFilename);
    return false;
  }
  return true;
}

}  // namespace

namespace ordane {

const char kEmpty[] = "";

int Init(const char* sInitDirPath, int encode) {
  std::lock_guard<std::mutex> lock(g_lib.startMutex);
  // A refused start changes nothing, the running library's encoding included.
  if (g_lib.bStarted) return 0;
  // The core runs in GBK: its processors convert by g_nEncodeType, so that stays 0 and the library
  // converts texts in and its last-error text out itself.
  const std::string startDir = GetDefaultPath(sInitDirPath);
  edge::CoreLease lease;
  if (!lease.Start(startDir.c_str(), 0, "Error Init MERIDAN from " + Text(sInitDirPath) + ": ")) return 0;
  // The code tables come from the data directory; models are written into the start folder's own
  // Data/Ordane/ (base/DataDirs.h).
  const std::string sData = SharedDataDirOf(startDir);
  edge::CallerCoding::Plan plan;
  plan.nLastTable = 1;
  if (!g_lib.coding.Open(sData + "/", encode, plan)) return 0;
  g_lib.sClassifierDir = startDir + "/Data/Ordane/";
  // Nothing else creates the classifier directory, and every file of the instances lies in it.
  errno = 0;
  if (!MakeFolders(g_lib.sClassifierDir.substr(0, g_lib.sClassifierDir.size() - 1))) {
    ReportError(WriteFailure(g_lib.sClassifierDir));
    g_lib.coding.Close();
    return 0;
  }
  g_lib.nEncoding = encode;
  g_sDefaultDir = g_lib.sClassifierDir;
  g_lib.bStarted = true;
  lease.Keep();
  g_lib.instances.AddNumbered([&](long long number) {
    return std::make_unique<CSVMTextClassifier>(g_lib.sClassifierDir.c_str(), 1000, encode, static_cast<int>(number));
  });
  return 1;
}

void Exit() {
  std::lock_guard<std::mutex> lock(g_lib.startMutex);
  if (!g_lib.bStarted) {
    ReportError("Not Init, no operation!");
    return;
  }
  g_lib.instances.Clear(true);
  g_lib.coding.Close();
  TAVRO_Exit();
  g_lib.bStarted = false;
}

int NewInstance(int nFeatureCount) {
  std::lock_guard<std::mutex> lock(g_lib.startMutex);
  if (!g_lib.bStarted) {
    ReportError("Not Init, no operation!");
    return -1;
  }
  return static_cast<int>(g_lib.instances.AddNumbered([&](long long number) {
    return std::make_unique<CSVMTextClassifier>(g_lib.sClassifierDir.c_str(), nFeatureCount, g_lib.nEncoding,
                                                static_cast<int>(number));
  }));
}

int AddTrain(const char* sClassName, const char* sTextO, int handle) {
  return OnInstance(handle, 0, [&](CSVMTextClassifier& c) {
    const std::string sText = g_lib.coding.ToGbk(sTextO);
    return c.add_train_data(Text(sClassName).c_str(), sText.c_str()) ? 1 : 0;
  });
}

const char* Classify(const char* sTextO, int handle, bool bEx) {
  return OnInstance(handle, static_cast<const char*>(nullptr), [&](CSVMTextClassifier& c) {
    const std::string sText = g_lib.coding.ToGbk(sTextO);
    return bEx ? c.classificationEx(sText.c_str()) : c.classification(sText.c_str());
  });
}

const char* ClassifyFile(const char* sFilename, int handle, bool bEx) {
  std::string text;
  if (!ReadWhole(sFilename, text)) return kEmpty;
  return Classify(text.c_str(), handle, bEx);
}

int DeleteInstance(int handle) {
  return g_lib.instances.Delete(handle, "OD_DeleteInstance  argument(handle %lld) is invalid!");
}

int AddTrainFile(const char* sClassName, const char* sFilename, int handle) {
  std::string text;
  return ReadWhole(sFilename, text) ? AddTrain(sClassName, text.c_str(), handle) : 0;
}

int Train(int handle) {
  return OnInstance(handle, 0, [](CSVMTextClassifier& c) { return c.preprocessor() && c.train_svm() ? 1 : 0; });
}

int LoadTrainResult(int handle) {
  return OnInstance(handle, 0, [](CSVMTextClassifier& c) { return c.load_data() ? 1 : 0; });
}

int ExportFeatures(const char* sFilename, int handle) {
  return OnInstance(handle, 0, [&](CSVMTextClassifier& c) { return c.export_features(sFilename) ? 1 : 0; });
}

const char* LastError() { return g_lib.coding.LastError(); }

CSVMTextClassifier* Worker(int handle) {
  CSVMTextClassifier* p = g_lib.instances.Peek(handle);
  if (p == nullptr && !g_lib.instances.Issued(handle)) g_lib.instances.ReportInvalid(handle);
  return p;
}

}  // namespace ordane
