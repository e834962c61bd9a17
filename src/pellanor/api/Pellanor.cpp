// The document-extraction library's exports: each forwards through the edge's guard to the
// library's calls (PellanorLibrary.h).
#include "Pellanor.h"

#include <type_traits>

#include "PellanorLibrary.h"
#include "edge/CoreCalls.h"
#include "edge/EdgeCall.h"

// Handles pass between the exports and the library without a cast, so both names must stay one
// type.
static_assert(std::is_same<DOC_PARSER_HANDLE, pellanor::DocHandle>::value, "the handle of the exports is the engine's");
// Holds where unsigned long is as wide as a pointer; with a 4-byte long and 8-byte pointers, as on
// 64-bit Windows, the build stops here.
static_assert(sizeof(DOC_PARSER_HANDLE) == sizeof(void*), "a handle must hold an address");

// The licence code is accepted and ignored.
int PL_Init(const char* sInitDirPath, int nEncoding, const char* /*sLicenceCode*/) {
  return edge::Call("PL_Init", 0, [&] { return pellanor::Init(sInitDirPath, nEncoding); });
}
void PL_Exit() { edge::Run("PL_Exit", pellanor::Exit); }
const char* PL_GetLastErrorMsg() { return edge::CoreLastError(); }

DOC_PARSER_HANDLE PL_ParseDocE(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                               unsigned int nFuncRequired) {
  // The type is spelled out because a bare 0 is an int, while the lambda returns a handle.
  return edge::Call<DOC_PARSER_HANDLE>("PL_ParseDocE", 0,
                                       [&] { return pellanor::ParseDoc(sText, sUserDefPos, bSummaryNeeded, nFuncRequired); });
}
const char* PL_GetResult(DOC_PARSER_HANDLE handle, int nPellanType) {
  return edge::Call<const char*>("PL_GetResult", nullptr, [&] { return pellanor::GetResult(handle, nPellanType); });
}
int PL_GetSentimentScore(DOC_PARSER_HANDLE handle) {
  // The last lambda answers false for every score, so 0 is judged like any other value.
  return edge::CallJudged("PL_GetSentimentScore", 0, [&] { return pellanor::GetSentimentScore(handle); }, [](int) { return false; });
}
void PL_ReleaseHandle(DOC_PARSER_HANDLE handle) {
  edge::Run("PL_ReleaseHandle", [&] { pellanor::ReleaseHandle(handle); });
}
// The score is copied out before the handle is released. A failed parse yields handle 0, which
// scores 0, so the result cannot tell a failure from a real score of 0.
int PL_ComputeSentimentDoc(const char* sText) {
  const DOC_PARSER_HANDLE h = PL_ParseDocE(sText, "", false, 0x2000);
  const int nScore = PL_GetSentimentScore(h);
  PL_ReleaseHandle(h);
  return nScore;
}
unsigned int PL_ImportSentimentDict(const char* sFilename) {
  return edge::Call("PL_ImportSentimentDict", 0u, [&] { return pellanor::ImportSentimentDict(sFilename); });
}

// This and the dictionary exports below hand their own name to an edge helper instead of wrapping
// a pellanor call.
unsigned int PL_ImportUserDict(const char* sFilename, bool bOverwite) {
  return edge::ImportUserDict("PL_ImportUserDict", sFilename, bOverwite);
}
unsigned int PL_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist) {
  return edge::ImportKeyBlackList("PL_ImportKeyBlackList", sFilename, sPOSBlacklist);
}
int PL_AddUserWord(const char* sWord) { return edge::AddUserWord("PL_AddUserWord", sWord); }
int PL_CleanUserWord() { return edge::CleanUserWord("PL_CleanUserWord"); }
int PL_SaveTheUsrDic() { return edge::SaveTheUsrDic("PL_SaveTheUsrDic"); }
int PL_DelUsrWord(const char* sWord) { return edge::DelUsrWord("PL_DelUsrWord", sWord); }
