// The classifier library's exports: start and stop, the instances behind handles of the edge's
// handle table (a call holds the instance's own lock, so an instance is never deleted under a
// running call, and calls on one instance are served one at a time), each call through the
// library edge.
#include "Ordane.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"
#include "edge/EdgeCall.h"
#include "edge/HandleTable.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "base/ReadFile.h"
#include "SVMTextClassifier.h"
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
const char kEmpty[] = "";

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

}  // namespace

int OD_Init(const char* sInitDirPath, int encode, int /*nFeatureCount*/, const char* /*sLicenceCode*/) {
  return edge::Call("OD_Init", 0, [&] { return Init(sInitDirPath, encode); });
}
void OD_Exit() { edge::Run("OD_Exit", Exit); }
int OD_NewInstance(int nFeatureCount) {
  return edge::Call("OD_NewInstance", -1, [&] { return NewInstance(nFeatureCount); });
}
int OD_DeleteInstance(int handle) {
  // Waits for a call running on the instance.
  return edge::Call("OD_DeleteInstance", 0,
                    [&] { return g_lib.instances.Delete(handle, "OD_DeleteInstance  argument(handle %lld) is invalid!"); });
}

int OD_AddTrain(const char* sClassName, const char* sTextO, int handle) {
  return edge::Call("OD_AddTrain", 0, [&] { return AddTrain(sClassName, sTextO, handle); });
}
int OD_AddTrainFile(const char* sClassName, const char* sFilename, int handle) {
  return edge::Call("OD_AddTrainFile", 0, [&] {
    std::string text;
    return ReadWhole(sFilename, text) ? AddTrain(sClassName, text.c_str(), handle) : 0;
  });
}
int OD_Train(int handle) {
  // The model is trained only from the matrix this run wrote.
  return edge::Call("OD_Train", 0, [&] {
    return OnInstance(handle, 0, [](CSVMTextClassifier& c) { return c.preprocessor() && c.train_svm() ? 1 : 0; });
  });
}
int OD_LoadTrainResult(int handle) {
  return edge::Call("OD_LoadTrainResult", 0,
                    [&] { return OnInstance(handle, 0, [](CSVMTextClassifier& c) { return c.load_data() ? 1 : 0; }); });
}
int OD_ExportFeatures(const char* sFilename, int handle) {
  return edge::Call("OD_ExportFeatures", 0, [&] {
    return OnInstance(handle, 0, [&](CSVMTextClassifier& c) { return c.export_features(sFilename) ? 1 : 0; });
  });
}

const char* OD_Classify(const char* sTextO, int handle) {
  return edge::Call<const char*>("OD_Classify", nullptr, [&] { return Classify(sTextO, handle, false); });
}
const char* OD_ClassifyEx(const char* sTextO, int handle) {
  return edge::Call<const char*>("OD_ClassifyEx", nullptr, [&] { return Classify(sTextO, handle, true); });
}
const char* OD_ClassifyFile(const char* sFilename, int handle) {
  return edge::Call<const char*>("OD_ClassifyFile", kEmpty, [&] { return ClassifyFile(sFilename, handle, false); });
}
const char* OD_ClassifyExFile(const char* sFilename, int handle) {
  return edge::Call<const char*>("OD_ClassifyExFile", kEmpty, [&] { return ClassifyFile(sFilename, handle, true); });
}

const char* OD_GetLastErrorMsg() { return edge::ErrorText([] { return g_lib.coding.LastError(); }); }

CSVMTextClassifier* GetWorker(int handle) {
  return edge::Call<CSVMTextClassifier*>("GetWorker", nullptr, [&] {
    CSVMTextClassifier* p = g_lib.instances.Peek(handle);
    if (p == nullptr && !g_lib.instances.Issued(handle)) g_lib.instances.ReportInvalid(handle);
    return p;
  });
}
