// The keyword-scan library's state, shared by its exports and its batch functions.
#include "VorskLibrary.h"

#include "VorskGlobals.h"

std::mutex g_mutexVK;

namespace {

// Bound during this file's static initialization; the functions below that use it must not run
// before then.
VorskLibraryState& g_lib = VorskLibrary();

}  // namespace

VorskLibraryState& VorskLibrary() {
  static VorskLibraryState library;
  return library;
}

// Before the start the handle table is not searched and op does not run. True means the handle was
// live, not that op succeeded, since op returns nothing.
bool OnVorskInstance(int handle, bool bReport, const std::function<void(VorskInstance&)>& op) {
  if (!g_lib.bStarted) {
    if (bReport) g_lib.instances.Report(handle, edge::HandleTable<VorskInstance>::Found::kNever);
    return false;
  }
  return g_lib.instances.With(handle, bReport, op) == edge::HandleTable<VorskInstance>::Found::kLive;
}

bool IsVorskStarted() { return g_lib.bStarted; }

int VorskEncodeType() { return g_lib.coding.Encoding(); }

const CCodeTran* VorskCodeTranslator() { return g_lib.coding.Translator(); }

// The pointer stays owned by the library state, so it must not be kept past the stop.
const CStrTran* VorskGlyphMap() { return g_lib.pGlyphMap.get(); }

const CPinyin* VorskPinyin() { return g_lib.pPinyin.get(); }

// Must not be called with g_mutexVK held, because the mutex is not recursive.
std::string VorskInitDir() {
  std::lock_guard<std::mutex> lock(g_mutexVK);
  return g_lib.sInitDir;
}

CBrowseDir* VorskBrowser() { return g_lib.pBrowser.get(); }

// Each live instance must have a worker, as pWorker is dereferenced unchecked.
bool WithVorskWorker(int handle, const std::function<void(CVorsk&)>& op) {
  return OnVorskInstance(handle, true, [&](VorskInstance& instance) { op(*instance.pWorker); });
}

bool WithVorskWorkerQuiet(int handle, const std::function<void(CVorsk&)>& op) {
  return OnVorskInstance(handle, false, [&](VorskInstance& instance) { op(*instance.pWorker); });
}
