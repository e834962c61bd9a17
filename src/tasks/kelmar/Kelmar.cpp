// The keyword library's exports: start-up, and one-to-one forwarders to the core's keyword,
// user-dictionary and batch calls.
#include "Kelmar.h"

#include "base/Globals.h"
#include "core/TAVRO.h"
#include "TaskStart.h"

// The caller's encoding goes to the core unchanged, so the forwarders below pass texts on without
// converting them. The licence code is ignored.
int Kelmar_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return StartTaskLibrary(sInitDirPath, encode);
}
// Stopping the core is the whole shutdown, because this library owns nothing else to free.
bool Kelmar_Exit() { return TAVRO_Exit(); }
const char* Kelmar_GetLastErrorMsg() { return GetLastErrorMsg(); }

// The returned pointer is the core's own; nothing is copied here, so its lifetime is whatever the
// core grants.
const char* Kelmar_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  return TAVRO_GetKeyWords(sLine, nMaxKeyLimit, nFormat);
}
const char* Kelmar_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat) {
  return TAVRO_GetFileKeyWords(sFilename, nMaxKeyLimit, nFormat);
}

unsigned int Kelmar_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist) {
  return TAVRO_ImportKeyBlackList(sFilename, sPOSBlacklist);
}
unsigned int Kelmar_ImportUserDict(const char* sFilename, bool bOverwrite) {
  return TAVRO_ImportUserDict(sFilename, bOverwrite);
}
int Kelmar_AddUserWord(const char* sWord) { return TAVRO_AddUserWord(sWord); }
int Kelmar_CleanUserWord() { return TAVRO_CleanUserWord(); }
int Kelmar_SaveTheUsrDic() { return TAVRO_SaveTheUsrDic(); }
int Kelmar_DelUsrWord(const char* sWord) { return TAVRO_DelUsrWord(sWord); }

// The batch calls use the same core functions as the LMB_Batch_ exports; only the result call
// differs, asking for keywords here and for new words there.
int Kelmar_Batch_Start() { return TAVRO_NWI_Start(); }
unsigned long Kelmar_Batch_AddFile(const char* sFilename) { return TAVRO_NWI_AddFile(sFilename); }
unsigned long Kelmar_Batch_AddMem(const char* sText) { return TAVRO_NWI_AddMem(sText); }
int Kelmar_Batch_Complete() { return TAVRO_NWI_Complete(); }
// Every keyword of the batch (-1: no limit); the flag picks JSON over the text format.
const char* Kelmar_Batch_GetResult(bool bWeightOut) { return TAVRO_NWI_GetKeyWordResult(-1, bWeightOut ? 1 : 0); }
