// The keyword library's exports: start-up, and forwarders through the library edge to the core's
// keyword, user-dictionary and batch calls.
#include "Kelmar.h"

#include "core/TAVRO.h"
#include "edge/CoreCalls.h"
#include "edge/EdgeCall.h"

// The third argument is unnamed and not read, so its value has no effect on start-up.
int Kelmar_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::StartOnCore("Kelmar_Init", sInitDirPath, encode);
}
bool Kelmar_Exit() { return edge::StopCore("Kelmar_Exit"); }
const char* Kelmar_GetLastErrorMsg() { return edge::CoreLastError(); }

const char* Kelmar_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  // The lambda holds the arguments by reference, so it may run only while this call is on the
  // stack.
  return edge::Call<const char*>("Kelmar_GetKeyWords", nullptr,
                                 [&] { return TAVRO_GetKeyWords(sLine, nMaxKeyLimit, nFormat); });
}
const char* Kelmar_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat) {
  // Here the core function itself is handed over, with the limit and format as plain arguments,
  // instead of a lambda.
  return edge::FileAnswer("Kelmar_GetFileKeyWords", sFilename, TAVRO_GetFileKeyWords, nMaxKeyLimit, nFormat);
}

// Except for Kelmar_GetLastErrorMsg, each export here passes its own name first, so a copied
// forwarder needs its literal changed as well.
unsigned int Kelmar_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist) {
  return edge::ImportKeyBlackList("Kelmar_ImportKeyBlackList", sFilename, sPOSBlacklist);
}
unsigned int Kelmar_ImportUserDict(const char* sFilename, bool bOverwrite) {
  return edge::ImportUserDict("Kelmar_ImportUserDict", sFilename, bOverwrite);
}
int Kelmar_AddUserWord(const char* sWord) { return edge::AddUserWord("Kelmar_AddUserWord", sWord); }
int Kelmar_CleanUserWord() { return edge::CleanUserWord("Kelmar_CleanUserWord"); }
int Kelmar_SaveTheUsrDic() { return edge::SaveTheUsrDic("Kelmar_SaveTheUsrDic"); }
int Kelmar_DelUsrWord(const char* sWord) { return edge::DelUsrWord("Kelmar_DelUsrWord", sWord); }

// No batch call here takes a batch handle, so what links them is state behind the edge, not in
// this file.
int Kelmar_Batch_Start() { return edge::BatchStart("Kelmar_Batch_Start"); }
unsigned long Kelmar_Batch_AddFile(const char* sFilename) { return edge::BatchAddFile("Kelmar_Batch_AddFile", sFilename); }
unsigned long Kelmar_Batch_AddMem(const char* sText) { return edge::BatchAddMem("Kelmar_Batch_AddMem", sText); }
int Kelmar_Batch_Complete() { return edge::BatchComplete("Kelmar_Batch_Complete"); }
// Every keyword of the batch (-1: no limit); the flag picks JSON over the text format.
const char* Kelmar_Batch_GetResult(bool bWeightOut) {
  // With the limit fixed, callers cannot cap the list here as they can in Kelmar_GetKeyWords.
  return edge::Call<const char*>("Kelmar_Batch_GetResult", nullptr,
                                 [&] { return TAVRO_NWI_GetKeyWordResult(-1, bWeightOut ? 1 : 0); });
}
