// The summary library's exports, each one call through the library edge to the summary calls
// (SummaryCalls.h).
#include "QVSummary.h"

#include "edge/CoreCalls.h"
#include "edge/EdgeCall.h"
#include "SummaryCalls.h"

static_assert(qvsummary::kSummaryCapacity == AB_SUMMARY_CAPACITY, "the engine's answer buffer is the header's");

namespace {

// A summary fails when it is empty: the length rules refused the request or the text had none.
bool NoSummary(const char* s) { return s == nullptr || *s == '\0'; }

}  // namespace

int AB_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::StartOnCore("AB_Init", sInitDirPath, encode);
}
void AB_Exit() { edge::StopCore("AB_Exit"); }
const char* AB_GetLastErrorMsg() { return edge::CoreLastError(); }

const char* AB_SingleDocE(char* sOut, const char* sText, float fSumRate, int iSumLenInput, int bHtmlTagRemove) {
  if (sOut == nullptr) return "";
  sOut[0] = '\0';
  return edge::CallJudged<const char*>(
      "AB_SingleDocE", sOut,
      [&] { return qvsummary::SingleDoc(sOut, sText, fSumRate, iSumLenInput, bHtmlTagRemove); }, NoSummary);
}

const char* AB_SingleDoc(const char* sText, float fSumRate, int iSumLen, int bHtmlTagRemove) {
  char* sOut = qvsummary::SummaryBuffer();
  sOut[0] = '\0';
  return edge::CallJudged<const char*>(
      "AB_SingleDoc", sOut, [&] { return qvsummary::SingleDoc(sOut, sText, fSumRate, iSumLen, bHtmlTagRemove); },
      NoSummary);
}

const char* AB_FileProcess(const char* sTextFilename, float fSumRate, int iSumLen, int bHtmlTagRemove) {
  return edge::CallJudged<const char*>(
      "AB_FileProcess", nullptr, [&] { return qvsummary::FileProcess(sTextFilename, fSumRate, iSumLen, bHtmlTagRemove); },
      NoSummary);
}
