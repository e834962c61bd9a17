// The new-word library's exports: start-up, and one-to-one forwarders to the core's new-word
// and batch calls.
#include "Lumbro.h"

#include "base/Globals.h"
#include "core/TAVRO.h"
#include "TaskStart.h"

int LMB_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return StartTaskLibrary(sInitDirPath, encode);
}
bool LMB_Exit() { return TAVRO_Exit(); }
const char* LMB_GetLastErrorMsg() { return GetLastErrorMsg(); }

const char* LMB_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  return TAVRO_GetNewWords(sLine, nMaxKeyLimit, nFormat);
}
const char* LMB_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat) {
  return TAVRO_GetFileNewWords(sFilename, nMaxKeyLimit, nFormat);
}

int LMB_Batch_Start() { return TAVRO_NWI_Start(); }
unsigned long LMB_Batch_AddFile(const char* sFilename) { return TAVRO_NWI_AddFile(sFilename); }
unsigned long LMB_Batch_AddMem(const char* sText) { return TAVRO_NWI_AddMem(sText); }
int LMB_Batch_Complete() { return TAVRO_NWI_Complete(); }
const char* LMB_Batch_GetResult(int nFormat) { return TAVRO_NWI_GetResult(nFormat); }
// A negative count (a failure) reads as no word transferred.
unsigned int LMB_Result2UserDict() {
  const auto n = TAVRO_NWI_Result2UserDict();
  return n > 0 ? static_cast<unsigned int>(n) : 0u;
}
