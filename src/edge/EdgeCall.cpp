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

CallScope::CallScope() : m_sEntry(GetLastErrorMessage()), m_bOuterKeep(t_bKeep) { t_bKeep = false; }

CallScope::~CallScope() { t_bKeep = t_bKeep || m_bOuterKeep; }

void CallScope::Succeeded() {
  if (!t_bKeep && GetLastErrorMessage() != m_sEntry) SetLastErrorMessage(std::move(m_sEntry));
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
