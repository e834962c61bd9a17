// The keyword-scan library's directory exports: each one call through the library edge to the
// scan engine's batch functions (VorskDir.h).
#include "VorskAPI.h"

#include "edge/EdgeCall.h"
#include "VorskDir.h"

int VK_ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount, int bEncript,
               int scan_mode) {
  return edge::CallJudged(
      "VK_ScanDir", -1, [&] { return vorsk::ScanDir(sInputDirPath, sResultPath, sFilter, nThreadCount, bEncript, scan_mode); },
      [](int r) { return r <= 0; });
}
int VK_MergeResult(const char* sPath) {
  return edge::CallJudged("VK_MergeResult", -1, [&] { return vorsk::MergeResult(sPath); }, [](int r) { return r < 0; });
}
int VK_Decrypt(const char* sInputDirPath, const char* sResultPath) {
  return edge::Call("VK_Decrypt", 0, [&] { return vorsk::Decrypt(sInputDirPath, sResultPath); });
}
