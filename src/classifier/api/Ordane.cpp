// The classifier library's exports: start and stop, the instance table, and forwarders to the
// instances.
//
// The table is guarded by a reader/writer lock: creation and deletion take it exclusively, every
// call on an instance holds it shared for the whole call, so an instance is never deleted under a
// running call and two creations never get the same number. Each instance also has a mutex of its
// own, so calls on one instance are served one at a time.
#include "Ordane.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "encoding/TableTranslator.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "base/ReadFile.h"
#include "SVMTextClassifier.h"
#include "core/TAVRO.h"

namespace {

struct Slot {
  std::unique_ptr<CSVMTextClassifier> pClassifier;  // null once deleted
  std::unique_ptr<std::mutex> pMutex{new std::mutex};
};

int g_bSVMClassifierInit = 0;
std::vector<Slot> g_vecSVMClassifier;
std::shared_mutex g_mutexClassifier;
std::unique_ptr<CCodeTran> g_pODCodeTranslator;
int g_nEncoding = 0;
std::string g_sClassifierDir;
const char kEmpty[] = "";

std::string Text(const char* s) { return s != nullptr ? s : ""; }

// Runs op on the caller's text in GBK: the text itself when it is GBK already (no copy of a long
// file's text), else a converted copy.
template <typename Op>
auto OnGbk(const char* s, Op op) {
  if (s == nullptr) return op("");
  if (!g_pODCodeTranslator) return op(s);
  std::string gbk;
  g_pODCodeTranslator->CodeToGBK(s, gbk);
  return op(gbk.c_str());
}

// The slot of a handle with the table lock held shared; null (with the two messages, or the second
// one alone for a deleted instance) when there is no instance.
Slot* Lookup(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= g_vecSVMClassifier.size()) {
    char line[96];
    std::snprintf(line, sizeof line, "GetWorker  argument(handle %d) is invalid!", handle);
    ReportError(line);
    ReportError("ordane not init!");
    return nullptr;
  }
  Slot* slot = &g_vecSVMClassifier[static_cast<size_t>(handle)];
  if (!slot->pClassifier) {
    ReportError("ordane not init!");
    return nullptr;
  }
  return slot;
}

// Runs op on the instance of a handle, or answers `bad`.
template <typename R, typename Op>
R OnInstance(int handle, R bad, Op op) {
  std::shared_lock<std::shared_mutex> table(g_mutexClassifier);
  Slot* slot = Lookup(handle);
  if (slot == nullptr) return bad;
  std::lock_guard<std::mutex> own(*slot->pMutex);
  return op(*slot->pClassifier);
}

int NewInstanceLocked(int nFeatureCount) {
  const int number = static_cast<int>(g_vecSVMClassifier.size());
  Slot slot;
  slot.pClassifier.reset(new CSVMTextClassifier(g_sClassifierDir.c_str(), nFeatureCount, g_nEncoding, number));
  g_vecSVMClassifier.push_back(std::move(slot));
  return number;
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

int OD_Init(const char* sInitDirPath, int encode, int /*nFeatureCount*/, const char* /*sLicenceCode*/) {
  std::unique_lock<std::shared_mutex> table(g_mutexClassifier);
  // A refused start changes nothing, the running library's encoding included.
  if (g_bSVMClassifierInit != 0 || !g_vecSVMClassifier.empty()) return 0;
  // The core runs in GBK: its processors convert by g_nEncodeType, so that stays 0 and the library
  // converts texts in and its last-error text out itself.
  const std::string startDir = GetDefaultPath(sInitDirPath);
  if (TAVRO_Init(startDir.c_str(), 0, nullptr) == 0) {
    ReportError("Error Init MERIDAN from " + Text(sInitDirPath));
    return 0;
  }
  // The code tables come from the data directory; models are written into the start folder's own
  // Data/Ordane/ (base/DataDirs.h).
  g_sDefaultDir = SharedDataDirOf(startDir) + "/";
  if (encode == 1) {
    std::unique_ptr<CCodeTran> translator(new CCodeTran(g_sDefaultDir.c_str(), 1));
    if (translator->GetStatus() != 1) {
      ReportError("Error load encode data from " + g_sDefaultDir);
      return 0;
    }
    g_pODCodeTranslator = std::move(translator);
  }
  g_sClassifierDir = startDir + "/Data/Ordane/";
  // Nothing else creates the classifier directory, and every file of the instances lies in it.
  errno = 0;
  if (!MakeFolders(g_sClassifierDir.substr(0, g_sClassifierDir.size() - 1))) {
    ReportError(WriteFailure(g_sClassifierDir));
    g_pODCodeTranslator.reset();
    TAVRO_Exit();
    return 0;
  }
  g_nEncoding = encode;
  g_sDefaultDir = g_sClassifierDir;
  g_bSVMClassifierInit = 1;
  NewInstanceLocked(1000);
  return 1;
}

void OD_Exit() {
  std::unique_lock<std::shared_mutex> table(g_mutexClassifier);
  if (g_bSVMClassifierInit == 0) {
    ReportError("Not Init, no operation!");
    return;
  }
  g_vecSVMClassifier.clear();
  g_pODCodeTranslator.reset();
  TAVRO_Exit();
  g_bSVMClassifierInit = 0;
}

int OD_NewInstance(int nFeatureCount) {
  std::unique_lock<std::shared_mutex> table(g_mutexClassifier);
  if (g_bSVMClassifierInit == 0) {
    ReportError("Not Init, no operation!");
    return -1;
  }
  return NewInstanceLocked(nFeatureCount);
}

int OD_DeleteInstance(int handle) {
  std::unique_lock<std::shared_mutex> table(g_mutexClassifier);
  if (handle < 0 || static_cast<size_t>(handle) >= g_vecSVMClassifier.size()) {
    char line[96];
    std::snprintf(line, sizeof line, "OD_DeleteInstance  argument(handle %d) is invalid!", handle);
    ReportError(line);
    return 0;
  }
  g_vecSVMClassifier[static_cast<size_t>(handle)].pClassifier.reset();
  return 1;
}

int OD_AddTrain(const char* sClassName, const char* sTextO, int handle) {
  return OnInstance(handle, 0, [&](CSVMTextClassifier& c) {
    return OnGbk(sTextO, [&](const char* text) { return c.add_train_data(Text(sClassName).c_str(), text) ? 1 : 0; });
  });
}

int OD_AddTrainFile(const char* sClassName, const char* sFilename, int handle) {
  std::string text;
  if (!ReadWhole(sFilename, text)) return 0;
  return OD_AddTrain(sClassName, text.c_str(), handle);
}

int OD_Train(int handle) {
  // The model is trained only from the matrix this run wrote.
  return OnInstance(handle, 0, [](CSVMTextClassifier& c) { return c.preprocessor() && c.train_svm() ? 1 : 0; });
}

int OD_LoadTrainResult(int handle) {
  return OnInstance(handle, 0, [](CSVMTextClassifier& c) { return c.load_data() ? 1 : 0; });
}

int OD_ExportFeatures(const char* sFilename, int handle) {
  return OnInstance(handle, 0, [&](CSVMTextClassifier& c) { return c.export_features(sFilename) ? 1 : 0; });
}

const char* OD_Classify(const char* sTextO, int handle) {
  return OnInstance(handle, static_cast<const char*>(nullptr),
                    [&](CSVMTextClassifier& c) {
                      return OnGbk(sTextO, [&](const char* text) { return c.classification(text); });
                    });
}

const char* OD_ClassifyEx(const char* sTextO, int handle) {
  return OnInstance(handle, static_cast<const char*>(nullptr),
                    [&](CSVMTextClassifier& c) {
                      return OnGbk(sTextO, [&](const char* text) { return c.classificationEx(text); });
                    });
}

const char* OD_ClassifyFile(const char* sFilename, int handle) {
  std::string text;
  if (!ReadWhole(sFilename, text)) return kEmpty;
  return OD_Classify(text.c_str(), handle);
}

const char* OD_ClassifyExFile(const char* sFilename, int handle) {
  std::string text;
  if (!ReadWhole(sFilename, text)) return kEmpty;
  return OD_ClassifyEx(text.c_str(), handle);
}

const char* OD_GetLastErrorMsg() {
  if (g_pODCodeTranslator && g_bSVMClassifierInit != 0) {
    std::string utf8;
    g_pODCodeTranslator->GBKToCode(GetLastErrorMessage().c_str(), utf8);
    return PooledText(utf8);
  }
  return GetLastErrorMsg();
}

CSVMTextClassifier* GetWorker(int handle) {
  std::shared_lock<std::shared_mutex> table(g_mutexClassifier);
  if (handle < 0 || static_cast<size_t>(handle) >= g_vecSVMClassifier.size()) {
    char line[96];
    std::snprintf(line, sizeof line, "GetWorker  argument(handle %d) is invalid!", handle);
    ReportError(line);
    return nullptr;
  }
  return g_vecSVMClassifier[static_cast<size_t>(handle)].pClassifier.get();
}
