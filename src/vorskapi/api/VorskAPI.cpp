// The keyword-scan library's exports: each one call through the library edge to the scan
// engine's calls (VorskCalls.h, ScanFilter.h).
#include "VorskAPI.h"

#include "edge/EdgeCall.h"
#include "ScanFilter.h"
#include "VorskCalls.h"

// The three exports go in as function pointers, so the instances of a directory scan pass through
// the same library edge as a caller's. The licence parameter is unnamed and has no effect.
int VK_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  // A directory scan's threads make and drop instances of their own through the exports.
  return edge::Call("VK_Init", 0,
                    [&] { return vorsk::Init(sInitDirPath, encode, {VK_NewInstance, VK_ScanAddStat, VK_DeleteInstance}); });
}
// There is no result to hand back, so the engine function is passed directly to Run instead of
// being wrapped for Call.
void VK_Exit() { edge::Run("VK_Exit", vorsk::Exit); }
// The value passed beside the name is -1 here, not 0 as in VK_DeleteInstance.
int VK_NewInstance(int nFilterIndex) {
  return edge::Call("VK_NewInstance", -1, [&] { return vorsk::NewInstance(nFilterIndex); });
}
int VK_DeleteInstance(int handle) {
  return edge::Call("VK_DeleteInstance", 0, [&] { return vorsk::DeleteInstance(handle); });
}

int VK_ImportUserDict(const char* sFilename, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle) {
  return edge::Call("VK_ImportUserDict", 0,
                    [&] { return vorsk::ImportUserDict(sFilename, bOverwrite, bPinyinAbbrevNeeded, handle); });
}
int VK_DeleteUserDict(const char* sFilename, int handle) {
  return edge::Call("VK_DeleteUserDict", 0, [&] { return vorsk::DeleteUserDict(sFilename, handle); });
}
int VK_ExportDict(const char* sFilename, int handle) {
  return edge::Call("VK_ExportDict", 0, [&] { return vorsk::ExportDict(sFilename, handle); });
}

// The result type is spelled out because nullptr by itself has the type nullptr_t, not const
// char*. The lambda captures the parameters by reference, so it has to run before the export
// returns. Scan mode is fixed at 0 and the detail flag is off.
const char* VK_Scan(const char* sContent, int handle) {
  return edge::Call<const char*>("VK_Scan", nullptr, [&] { return vorsk::Scan(sContent, 0, handle, false); });
}
const char* VK_ScanDetail(const char* sContent, int nScanMode, int handle) {
  return edge::Call<const char*>("VK_ScanDetail", nullptr, [&] { return vorsk::Scan(sContent, nScanMode, handle, true); });
}
// The last function picks out negative results only; 0 is not among them, whereas the one in
// VK_ScanDir takes 0 as well.
int VK_ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode) {
  return edge::CallJudged(
      "VK_ScanLine", -1, [&] { return vorsk::ScanLine(sFilename, sResultFilename, handle, bEncript, nScanMode); },
      [](int r) { return r < 0; });
}
const char* VK_ScanFile(const char* sFilename, int handle) {
  return edge::Call<const char*>("VK_ScanFile", nullptr, [&] { return vorsk::ScanFile(sFilename, handle, false); });
}
const char* VK_ScanFileDetail(const char* sFilename, int handle) {
  return edge::Call<const char*>("VK_ScanFileDetail", nullptr, [&] { return vorsk::ScanFile(sFilename, handle, true); });
}
int VK_ScanStat(const char* sResultFile, int handle) {
  return edge::Call("VK_ScanStat", 0, [&] { return vorsk::ScanStat(sResultFile, handle, false); });
}
// Differs from VK_ScanStat only in the final flag; it is also one of the functions VK_Init hands
// to the engine.
int VK_ScanAddStat(const char* sResultFile, int handle) {
  return edge::Call("VK_ScanAddStat", 0, [&] { return vorsk::ScanStat(sResultFile, handle, true); });
}

// Works from file to file without a handle, so no instance is involved.
int VK_StatResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold) {
  return edge::Call("VK_StatResultFilter", 0, [&] { return StatAnalysis(sInputFilename, sResultFilename, fThreshold); });
}
int VK_ScanResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold) {
  return edge::Call("VK_ScanResultFilter", 0,
                    [&] { return ResultAnalysis(sInputFilename, sResultFilename, fThreshold); });
}

// LastError is passed as a function, not called here; ErrorText decides whether and when it runs.
const char* VK_GetLastErrorMsg() { return edge::ErrorText(vorsk::LastError); }
