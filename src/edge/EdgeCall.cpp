/*
 * Saves the last-error text when a call begins and puts it back when the call succeeds. The keep
 * flag belongs to the thread while the failure counter is shared by all threads, and LeaveCall
 * weighs both before restoring.
 */
#include "EdgeCall.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/Globals.h"
#include "base/Log.h"

namespace edge {

namespace {
thread_local bool t_bKeep = false;         // the running call keeps its last-error text
std::atomic<unsigned long> g_nFailures{0};  // calls that failed so far
}  // namespace

CallEntry EnterCall() {
  CallEntry entry{GetLastErrorMessage(), t_bKeep, g_nFailures.load()};
  t_bKeep = false;
  return entry;
}

void LeaveCall(CallEntry& entry, bool bSucceeded) {
  // With 4 failures at entry and 5 now, some call failed in between, here or on another thread,
  // and the current text is left in place.
  if (!bSucceeded) {
    ++g_nFailures;
  } else if (!t_bKeep && g_nFailures.load() == entry.nFailures && GetLastErrorMessage() != entry.sText) {
    SetLastErrorMessage(std::move(entry.sText));
  }
  // A keep made in a nested call carries over to the enclosing one, whose success then leaves the
  // text too.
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

FaultSeam::FaultSeam(const char* sVariable) : m_sVariable(sVariable), m_bArmed(std::getenv(sVariable) != nullptr) {}

bool FaultSeam::Faults(const char* sCall) const {
  if (!m_bArmed) return false;
  const char* sFault = std::getenv(m_sVariable);
  return sFault != nullptr && std::strcmp(sFault, sCall) == 0;
}

void FaultPoint(const char* sCall) {
  static const FaultSeam seam("LIBEDGE_FAULT");
  if (seam.Faults(sCall)) throw std::runtime_error(std::string("injected fault in ") + sCall);
}

}  // namespace edge
