// The summary library's calls: the length rules of a summary request and the file form. The
// summary itself is the processor's (CMainSystem::GetSummary) on a worker of the pool.
#include "SummaryCalls.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "processor/MainSystem.h"
#include "edge/CoreCalls.h"
#include "edge/TextCut.h"
#include "text/TextFilter.h"

namespace qvsummary {

namespace {

// Result buffer of the summary calls that answer a kept text, overwritten by every such call.
char g_sSummary[kSummaryCapacity];


// Limits of the summary length, in bytes.
constexpr int kMaxSummaryLength = 1000;
constexpr float kMinRate = 5e-6f;

// Error lines of the length rules go to the default directory; before any start it is still
// empty, and an empty directory would put them at the file-system root, so the log directory
// takes them then.
const char* ErrorDir() { return g_sDefaultDir.empty() ? nullptr : g_sDefaultDir.c_str(); }

// n x fSumRate in single precision, truncated toward zero. Products beyond the int range (a huge
// or infinite rate) are clamped first, since converting them would be undefined; NaN counts as 0.
int RateLength(size_t n, float fSumRate) {
  const float f = static_cast<float>(n) * fSumRate;
  if (std::isnan(f)) return 0;
  if (f >= 1e9f) return 1000000000;
  if (f <= -1e9f) return -1000000000;
  return static_cast<int>(f);
}

// Copies a text into a buffer of kSummaryCapacity bytes, cut at a character boundary.
void CopyBounded(char* sOut, const char* s, size_t n) {
  const size_t k = CharacterPrefix(s, n, kSummaryCapacity - 1);
  std::memcpy(sOut, s, k);
  sOut[k] = '\0';
}

}  // namespace

char* SummaryBuffer() { return g_sSummary; }

const char* SingleDoc(char* sOut, const char* sText, float fSumRate, int iSumLenInput, int bHtmlTagRemove) {
  if (sText == nullptr) {
    ReportError("sText is null!", ErrorDir());
    return sOut;
  }
  const size_t n = std::strlen(sText);
  const int nRateLength = RateLength(n, fSumRate);
  // A negative length asks for no length at all: the rate decides, as for 0. (Read as a huge
  // unsigned limit it used to return any text whole, however long.)
  int nLimit = iSumLenInput < 0 ? 0 : iSumLenInput;
  if (nLimit == 0 || (fSumRate > 0 && nRateLength < nLimit)) nLimit = nRateLength;
  if (nLimit > kMaxSummaryLength) nLimit = kMaxSummaryLength;
  if (fSumRate < kMinRate && nLimit <= 0) {
    ReportError("Parameter fSumRate and iSumLen are invalid!", ErrorDir());
    return sOut;
  }
  if (nLimit > 0 && n < static_cast<size_t>(nLimit)) {
    // Shorter than the limit: the text itself (fewer than 1000 bytes). Detection callers get it
    // in UTF-8 like every other answer. Markup removal writes character references in the text's
    // encoding: UTF-8 texts are filtered as they are, the others in GBK and put back.
    const bool bUtf8 = g_nEncodeType == 1 || g_nEncodeType == 4 || g_nEncodeType == 5;
    if (bHtmlTagRemove == 1 && !bUtf8) {
      std::string sGbk = CallerToGbk(sText);
      std::string sText2(sGbk.size() + 1, '\0');
      size_t nOutLen = sGbk.size();
      vHtmlToText(sGbk.data(), sGbk.size(), &sText2[0], nOutLen, true);
      sText2.resize(nOutLen);
      const std::string sAnswer = g_nEncodeType == 0 ? sText2 : GbkToCaller(sText2);
      CopyBounded(sOut, sAnswer.data(), sAnswer.size());
    } else if (bHtmlTagRemove == 1) {
      size_t nOutLen = kSummaryCapacity - 1;
      vHtmlToText(sText, n, sOut, nOutLen);
    } else if (g_nEncodeType == -1) {
      const std::string sAnswer = GbkToCaller(CallerToGbk(sText));
      CopyBounded(sOut, sAnswer.data(), sAnswer.size());
    } else {
      CopyBounded(sOut, sText, n);
    }
    return sOut;
  }
  std::string sSummary;
  try {
    sSummary = RunOnWorker<std::string>(std::string(), [&](CTAVRO& worker) {
      CMainSystem* pProcessor = worker.GetProcessor();
      if (pProcessor == nullptr) return std::string();
      const char* sResult = pProcessor->GetSummary(sText, nLimit, static_cast<double>(fSumRate), bHtmlTagRemove != 0);
      return std::string(sResult != nullptr ? sResult : "");
    });
  } catch (const std::bad_alloc&) {
    sSummary.clear();
  }
  CopyBounded(sOut, sSummary.data(), sSummary.size());
  return sOut;
}

const char* FileProcess(const char* sTextFilename, float fSumRate, int iSumLen, int bHtmlTagRemove) {
  try {
    std::string sName;
    GetAnsiFilename(sTextFilename, sName, false);
    // Regular files of at most kMaxCallerFileBytes; the text ends at its first NUL byte.
    std::string sText;
    if (!ReadCallerFile(sName.c_str(), sText) || sText.empty() || sText[0] == '\0') {
      // The reader's reason (a refused or missing file) follows in brackets.
      const std::string sReason = sText.empty() ? GetLastErrorMessage() : std::string();
      ReportError("Failed read file " + sName + (sReason.empty() ? "" : " (" + sReason + ")"));
      return nullptr;
    }
    return SingleDoc(SummaryBuffer(), sText.c_str(), fSumRate, iSumLen, bHtmlTagRemove);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qvsummary
