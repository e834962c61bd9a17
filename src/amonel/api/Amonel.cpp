// The sentiment library's exports, each a forwarder through the library edge to the library's
// calls (AmonelLibrary.h).
#include "Amonel.h"

#include "AmonelLibrary.h"
#include "edge/CoreCalls.h"
#include "edge/EdgeCall.h"

// Nothing reads the third parameter, so its value, null included, changes nothing. The data path
// and the encoding reach amonel::Init as they were given.
int AM_Init(const char* sDataPath, int encode, const char* /*sLicenceCode*/) {
  return edge::Call("AM_Init", 0, [&] { return amonel::Init(sDataPath, encode); });
}

// Passes 1 where the other int exports pass 0. The judge returns false for every result, so it
// singles out no value of amonel::Exit.
int AM_Exit() { return edge::CallJudged("AM_Exit", 1, amonel::Exit, [](int) { return false; }); }

// Asks the edge for the error text directly, while the other exports run through edge::Call or
// edge::CallJudged.
const char* AM_GetLastErrMsg() { return edge::CoreLastError(); }

int AM_ImportUserDict(const char* sFilePath, int bSaveDict) {
  return edge::Call("AM_ImportUserDict", 0, [&] { return amonel::ImportUserDict(sFilePath, bSaveDict); });
}

int AM_SentiDictIO(const char* sPositiveFile, const char* sNegativeFile, bool bInputOutput) {
  return edge::Call("AM_SentiDictIO", 0,
                    [&] { return amonel::SentiDictIO(sPositiveFile, sNegativeFile, bInputOutput); });
}

const char* AM_GetOneObjectResult(const char* sTitle, const char* sContent, const char* sObject) {
  return edge::Call<const char*>("AM_GetOneObjectResult", amonel::kEmpty,
                                 [&] { return amonel::OneObjectResult(sTitle, sContent, sObject); });
}

const char* AM_GetMultiObjectResult(const char* sTitleO, const char* sContentO, const char* sObjectRuleFileO) {
  return edge::Call<const char*>("AM_GetMultiObjectResult", amonel::kEmpty,
                                 [&] { return amonel::MultiObjectResult(sTitleO, sContentO, sObjectRuleFileO); });
}

const char* AM_GetSentencePoint(const char* sSentenceO) {
  return edge::Call<const char*>("AM_GetSentencePoint", amonel::kEmpty,
                                 [&] { return amonel::SentencePoint(sSentenceO); });
}

// The judge returns false for every score, so it marks out no number, not even 0.0, which is also
// the value passed beside the call.
double AM_GetSentimentPoint(const char* sSentenceO) {
  return edge::CallJudged("AM_GetSentimentPoint", 0.0, [&] { return amonel::SentimentPoint(sSentenceO); },
                          [](double) { return false; });
}

// Passes nullptr where the result exports above pass amonel::kEmpty, so a caller must tell null
// from empty text.
const char* AM_ProcesDir(const char* sPath) {
  return edge::Call<const char*>("AM_ProcesDir", nullptr, [&] { return amonel::ProcesDir(sPath); });
}
