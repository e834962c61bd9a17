// The new-word library's exports: start-up, and forwarders through the library edge to the core's
// new-word and batch calls.
#include "Lumbro.h"

#include "core/TAVRO.h"
#include "edge/CoreCalls.h"
#include "edge/EdgeCall.h"

// The third argument is accepted for the signature but never read, so its value cannot affect
// start-up.
int LMB_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::StartOnCore("LMB_Init", sInitDirPath, encode);
}
bool LMB_Exit() { return edge::StopCore("LMB_Exit"); }
const char* LMB_GetLastErrorMsg() { return edge::CoreLastError(); }

const char* LMB_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  // The result type is spelled out because nullptr by itself has type std::nullptr_t, not const
  // char*. The lambda holds the arguments by reference, so it must not outlive this function.
  return edge::Call<const char*>("LMB_GetNewWords", nullptr, [&] { return TAVRO_GetNewWords(sLine, nMaxKeyLimit, nFormat); });
}
const char* LMB_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat) {
  // The core function is handed over as a callable, with the limit and format passed separately
  // instead of captured.
  return edge::FileAnswer("LMB_GetFileNewWords", sFilename, TAVRO_GetFileNewWords, nMaxKeyLimit, nFormat);
}

int LMB_Batch_Start() { return edge::BatchStart("LMB_Batch_Start"); }
unsigned long LMB_Batch_AddFile(const char* sFilename) { return edge::BatchAddFile("LMB_Batch_AddFile", sFilename); }
unsigned long LMB_Batch_AddMem(const char* sText) { return edge::BatchAddMem("LMB_Batch_AddMem", sText); }
int LMB_Batch_Complete() { return edge::BatchComplete("LMB_Batch_Complete"); }
const char* LMB_Batch_GetResult(int nFormat) {
  return edge::Call<const char*>("LMB_Batch_GetResult", nullptr, [&] { return TAVRO_NWI_GetResult(nFormat); });
}
// A negative count (a failure) reads as no word transferred.
unsigned int LMB_Result2UserDict() {
  return edge::Call("LMB_Result2UserDict", 0u, [] {
    const auto n = TAVRO_NWI_Result2UserDict();
    // The sign is tested before the cast: -1 converted directly would become 4294967295 with a
    // 32-bit unsigned int.
    return n > 0 ? static_cast<unsigned int>(n) : 0u;
  });
}
