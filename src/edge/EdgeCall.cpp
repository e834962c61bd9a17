#include "EdgeCall.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/Globals.h"
#include "base/Log.h"

namespace edge {

namespace {
thread_local bool t_bKeep = false;  // the running call keeps its last-error text
}  // namespace

CallEntry EnterCall() {
  CallEntry entry{GetLastErrorMessage(), t_bKeep};
  t_bKeep = false;
  return entry;
}

void LeaveCall(CallEntry& entry, bool bSucceeded) {
  if (bSucceeded && !t_bKeep && GetLastErrorMessage() != entry.sText) SetLastErrorMessage(std::move(entry.sText));
  t_bKeep = t_bKeep || entry.bOuterKeep;
}

void KeepLastError() { t_bKeep = true; }

void ReportException(const char* sCall, const char* sWhat) {
  try {
    ReportError(std::string(sCall) + " failed: " + (sWhat != nullptr ? sWhat : "unknown exception"));
  } catch (...) {
    // Out of memory again: the call still answers its failure value.
  }
}

void FaultPoint(const char* sCall) {
  const char* sFault = std::getenv("LIBEDGE_FAULT");
  if (sFault != nullptr && std::strcmp(sFault, sCall) == 0)
    throw std::runtime_error(std::string("injected fault in ") + sCall);
}

}  // namespace edge
