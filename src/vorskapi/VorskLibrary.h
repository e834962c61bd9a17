// State of the keyword-scan library shared by its calls (VorskCalls.cpp) and its batch functions
// (VorskDir.cpp): the library mutex, the start state and the instance lookups.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>
#include <memory>

#include "edge/CallerCoding.h"
#include "edge/HandleTable.h"
#include "docextract/BrowseDir.h"
#include "BatchFiles.h"
#include "Pinyin.h"
#include "ScanResult.h"
#include "StrTran.h"
#include "Vorsk.h"
#include "VorskData.h"


// The library mutex: the start state and the job list and counters of a batch (the instances are
// in the edge's handle table, with locks of their own). Never held while waiting for an
// instance's own lock.
extern std::mutex g_mutexVK;

// Whether VK_Init has succeeded and VK_Exit not run since.
bool IsVorskStarted();
// The absolute init directory of the running library ("" when not started).
std::string VorskInitDir();
// The library's directory walker (null when not started); used by one batch at a time.
CBrowseDir* VorskBrowser();

// Runs op on the instance behind a handle while holding that instance's own lock. False, with the
// handle check's messages, when there is no instance.
bool WithVorskWorker(int handle, const std::function<void(CVorsk&)>& op);
// Runs op on the instance behind a handle when there is one (no message otherwise); false then.
bool WithVorskWorkerQuiet(int handle, const std::function<void(CVorsk&)>& op);

// One scanning instance behind a handle.
struct VorskInstance {
  CVorskData* pData = nullptr;      // the filter's dictionary (owned by the dictionary table)
  std::unique_ptr<CVorsk> pWorker;
  _tScanResult record;              // the record of the text scans, reset before each
};

// Filter indexes run from 0 to kMaxFilters - 1: the dictionary files of one start folder
// ("Filter<n>_*") are named by them, and the dictionary table is sized by the highest in use.
constexpr int kMaxFilters = 4096;

// The running library (VorskLibrary()): its instances (handles restart at 0 with every start, so that the first
// instance, made by the start, is 0), the dictionary table by filter index, the caller's encoding
// and the shared tables.
struct VorskLibraryState {
  std::atomic<bool> bStarted{false};
  edge::HandleTable<VorskInstance> instances{0, {"GetVorskWorker  argument(handle %lld) is invalid!", "Vorskner not init!"}};
  std::vector<std::unique_ptr<CVorskData>> keyData;  // by filter index; null holes
  std::mutex keyDataMutex;
  edge::CallerCoding coding;
  std::unique_ptr<CStrTran> pGlyphMap;
  std::unique_ptr<CPinyin> pPinyin;
  std::unique_ptr<CBrowseDir> pBrowser;
  // What comes back from a directory scan's result file as written: tried by the first scan after
  // the start (the answers' encoding stays until the library stops); used under the batch mutex.
  std::unique_ptr<CResultCharset> pResultCharset;
  std::string sInitDir;      // guarded by g_mutexVK
  bool bModelLoaded = false;
  bool bCoreStarted = false;
  // The exports a directory scan's threads use for instances of their own (set by the start).
  struct BatchCalls {
    int (*newInstance)(int nFilterIndex) = nullptr;
    int (*addStat)(const char* sResultFile, int handle) = nullptr;
    int (*deleteInstance)(int handle) = nullptr;
  } batch;  // this library started the core (and so stops it)
};

// The library's state: one for the process, made on first use.
VorskLibraryState& VorskLibrary();

// Runs op on the instance of a handle; false (with the table's texts when bReport) when there is
// none or the library is not started.
bool OnVorskInstance(int handle, bool bReport, const std::function<void(VorskInstance&)>& op);
