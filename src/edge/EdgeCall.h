// The boundary every exported function of the libraries crosses. A call runs its body through
// edge::Call, which
//   - turns any exception (out of memory, a parser's or an archive's error) into the call's failure
//     value and a last-error text naming the call and the reason, so that no exception ever
//     reaches the caller's code;
//   - keeps the last-error text a failure report: a call that succeeds leaves the text as it found
//     it, whatever notes the work on the way wrote into it.
// A library's start runs under the same rule, and its core lease (CoreLease.h) undoes a start that
// failed half-way.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

namespace edge {

// The last-error text at a call's start (and whether an enclosing call keeps its text), taken by
// EnterCall; LeaveCall puts the text back when the call succeeded, unless a call failed meanwhile
// (on any thread: the text is the library's, and another thread's failure must stay readable).
struct CallEntry {
  std::string sText;
  bool bOuterKeep;
  unsigned long nFailures;
};
CallEntry EnterCall();
void LeaveCall(CallEntry& entry, bool bSucceeded);

// Keeps the last-error text the running call has set although the call succeeds: a warning the
// caller should see (files passed over in a directory scan).
void KeepLastError();

// Sets "<call> failed: <reason>" as the last-error text and writes it to the error log.
void ReportException(const char* sCall, const char* sWhat);

// A fault seam over an environment variable, read when the seam is made: without the variable then
// (a client's process) it never reads the environment again; with it, even empty (the tests arm
// it so), it reads the variable at every check, so that a test can name a call and clear it again.
class FaultSeam {
 public:
  explicit FaultSeam(const char* sVariable);
  // Whether the variable names the call sCall.
  bool Faults(const char* sCall) const;

 private:
  const char* m_sVariable;
  bool m_bArmed;
};

// Test seam: throws std::runtime_error when the environment variable LIBEDGE_FAULT holds the name
// of the call (as a fault deep inside the call would); nothing otherwise. The seam is made at the
// process's first call (FaultSeam).
void FaultPoint(const char* sCall);

// Whether an answer is the failure: a null or the failure text for pointers, equality otherwise.
template <typename R>
bool IsFailure(const R& r, const R& fail) {
  if constexpr (std::is_pointer<R>::value) {
    return r == nullptr || r == fail;
  } else {
    return r == fail;
  }
}

// Runs body() as the exported call sCall; `failed` tells a failure from its answer. An exception
// becomes `fail`.
template <typename R, typename Body, typename Failed>
R CallJudged(const char* sCall, R fail, Body&& body, Failed&& failed) {
  CallEntry entry = EnterCall();
  try {
    FaultPoint(sCall);
    R r = body();
    LeaveCall(entry, !failed(r));
    return r;
  } catch (const std::exception& e) {
    LeaveCall(entry, false);
    ReportException(sCall, e.what());
  } catch (...) {
    LeaveCall(entry, false);
    ReportException(sCall, "unknown exception");
  }
  return fail;
}

template <typename R, typename Body>
R Call(const char* sCall, R fail, Body&& body) {
  return CallJudged(sCall, fail, std::forward<Body>(body), [&](const R& r) { return IsFailure(r, fail); });
}

// A call without an answer (a stop, a setting): exceptions end here; the last-error text stays as
// the call left it, since nothing tells its success apart.
template <typename Body>
void Run(const char* sCall, Body&& body) {
  try {
    FaultPoint(sCall);
    body();
  } catch (const std::exception& e) {
    ReportException(sCall, e.what());
  } catch (...) {
    ReportException(sCall, "unknown exception");
  }
}

// A library's last-error call: the text in the caller's encoding, never null, never throwing.
template <typename Body>
const char* ErrorText(Body&& body) noexcept {
  try {
    const char* s = body();
    return s != nullptr ? s : "";
  } catch (...) {
    return "";
  }
}

}  // namespace edge
