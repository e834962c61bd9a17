// The core under a library: its start, undone when the library's own start fails after it.
#pragma once

#include <string>

namespace edge {

// A start of the core for a library's start call. When the lease is not kept (the library's start
// failed or threw after the core's), the destructor stops the core again, unless the core was
// already running before (another library's), which it leaves alone.
class CoreLease {
 public:
  CoreLease() = default;
  ~CoreLease();
  CoreLease(const CoreLease&) = delete;
  CoreLease& operator=(const CoreLease&) = delete;

  // Starts the core from the start folder sInitDirPath with the core's encoding nEncode. True when
  // the core is active; otherwise the last-error text is sHead, the core's reason (which names the
  // file it could not read) and sTail, also written to the error log. Without them the text begins
  // "Cannot start from <folder>: ".
  bool Start(const char* sInitDirPath, int nEncode, const std::string& sHead, const std::string& sTail = std::string());
  bool Start(const char* sInitDirPath, int nEncode);
  // The library's start succeeded: the core stays.
  void Keep() { m_bKept = true; }
  // Whether this lease is the one that started the core.
  bool StartedHere() const { return m_bStartedHere; }

 private:
  bool m_bStartedHere = false;
  bool m_bKept = false;
};

}  // namespace edge

// The start of a library that adds no state of its own to the core's: stores the caller's
// encoding, sets the default and data directories from sInitDirPath and starts the core there. 1
// when the core is active, 0 otherwise (the last-error text says why).
int StartTaskLibrary(const char* sInitDirPath, int encode);
