/*
 * Starts the core and stops it again if the library's start does not reach Keep. StartTaskLibrary
 * stores the encoding and start folder first, then starts the core through a lease and keeps it on
 * success.
 */
#include "CoreLease.h"

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "core/TAVRO.h"

namespace edge {

CoreLease::~CoreLease() {
  if (m_bStartedHere && !m_bKept) TAVRO_Exit();
}

bool CoreLease::Start(const char* sInitDirPath, int nEncode, const std::string& sHead, const std::string& sTail) {
  // Read before TAVRO_Init, since afterwards a core that was already running looks the same as one
  // started here.
  const bool bWasActive = CoreIsActive();
  if (TAVRO_Init(sInitDirPath, nEncode, nullptr) == 0) {
    ReportError(sHead + GetLastErrorMessage() + sTail);
    return false;
  }
  m_bStartedHere = !bWasActive;
  return true;
}

bool CoreLease::Start(const char* sInitDirPath, int nEncode) {
  const std::string sFolder = sInitDirPath != nullptr && sInitDirPath[0] != 0 ? sInitDirPath : ".";
  return Start(sInitDirPath, nEncode, "Cannot start from " + sFolder + ": ");
}

}  // namespace edge

int StartTaskLibrary(const char* sInitDirPath, int encode) {
  g_nEncodeType = encode;
  SetStartFolder(sInitDirPath);
  edge::CoreLease lease;
  if (!lease.Start(sInitDirPath, encode)) return 0;
  lease.Keep();
  return 1;
}
