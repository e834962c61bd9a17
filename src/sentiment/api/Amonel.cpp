// The sentiment library's exports: one library-wide Sentiment object over the core, answers
// registered with the core's string pool.
#include "Amonel.h"

#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "Sentiment.h"
#include "SentimentReport.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "encoding/TableTranslator.h"

namespace {

Sentiment* g_sentiment = nullptr;
CCodeTran* g_pSentiCodeTrans = nullptr;  // rule-file names of encodings 1 to 5

// Both tests are needed: the core can be stopped through its own exit call while g_sentiment still
// exists.
bool Started() {
  if (g_sentiment != nullptr && CoreIsActive()) return true;
  SetLastErrorMessage("The library is not started");
  return false;
}

std::string Text(const char* s) { return s != nullptr ? s : ""; }

bool Exists(const std::string& sName) {
  struct stat st;
  return !sName.empty() && stat(sName.c_str(), &st) == 0;
}

// The name under which the caller's rule file opens: as given, else converted to GBK by the
// code tables when that name exists.
std::string RuleFileName(const char* sName) {
  // The converted name is used only when it exists; otherwise the caller's spelling goes on, so a
  // later open error concerns the name that was given.
  std::string sFile = Text(sName);
  if (Exists(sFile) || g_pSentiCodeTrans == nullptr) return sFile;
  std::string sGbk;
  g_pSentiCodeTrans->CodeToGBK(sFile.c_str(), sGbk);
  return Exists(sGbk) ? sGbk : sFile;
}

// Runs produce only on a started library. A library that is not started and an exhausted memory
// both give an empty string with the last-error text set, so no exception of that kind crosses the
// C interface.
template <typename F>
const char* Pooled(F produce) {
  if (!Started()) return "";
  try {
    return PooledText(produce());
  } catch (const std::bad_alloc&) {
    SetLastErrorMessage("Out of memory");
    return "";
  }
}

}  // namespace

// Starts the core first, then the Sentiment object, then the code tables. Each failure undoes the
// steps before it, so a result of 0 leaves no half-started library.
int AM_Init(const char* sDataPath, int encode, const char* /*sLicenceCode*/) {
  if (g_sentiment != nullptr) AM_Exit();
  const std::string sDir = Text(sDataPath);
  if (Sentiment::Init(sDir, encode) == 0) return 0;
  g_sentiment = new (std::nothrow) Sentiment(sDir.c_str(), encode);
  if (g_sentiment == nullptr) {
    // No Sentiment object exists whose destructor would stop the core, so it is stopped directly.
    TAVRO_Exit();
    SetLastErrorMessage("Out of memory");
    return 0;
  }
  // Other encodings leave the translator null, and RuleFileName then uses names as given.
  if (encode >= 1 && encode <= 5) {
    g_pSentiCodeTrans = new (std::nothrow) CCodeTran(g_sDataPath.c_str(), encode);
    if (g_pSentiCodeTrans == nullptr || g_pSentiCodeTrans->GetStatus() != 1) {
      // The message is set after the shutdown, so that nothing done there can replace it.
      AM_Exit();
      SetLastErrorMessage("The code tables of encoding " + std::to_string(encode) + " cannot be loaded from " +
                          g_sDataPath);
      return 0;
    }
  }
  return 1;
}

// Both pointers are cleared, so a repeated call deletes nothing and still returns 1.
int AM_Exit() {
  delete g_sentiment;  // its destructor stops the core
  g_sentiment = nullptr;
  delete g_pSentiCodeTrans;
  g_pSentiCodeTrans = nullptr;
  return 1;
}

const char* AM_GetLastErrMsg() { return GetLastErrorMsg(); }

int AM_ImportUserDict(const char* sFilePath, int bSaveDict) {
  if (!Started() || sFilePath == nullptr) return 0;
  return Sentiment::ImportUserDict(sFilePath, bSaveDict != 0);
}

// Imports only: false for bInputOutput gives 0. A null path skips its list, and the result is the
// sum of both import counts.
int AM_SentiDictIO(const char* sPositiveFile, const char* sNegativeFile, bool bInputOutput) {
  if (!bInputOutput || !Started()) return 0;
  int nCount = 0;
  if (sPositiveFile != nullptr) nCount += Sentiment::ImportUserDict(sPositiveFile, true);
  // The negative words join the positive ones.
  if (sNegativeFile != nullptr) nCount += Sentiment::ImportUserDict(sNegativeFile, false);
  return nCount;
}

const char* AM_GetOneObjectResult(const char* sTitle, const char* sContent, const char* sObject) {
  return Pooled([&] {
    std::vector<std::string> objects{Text(sObject)};
    int nHitCount = 0;
    std::string sResult = g_sentiment->GetMultiObjectResult(Text(sTitle), Text(sContent), objects, nHitCount);
    // Without a hit the caller gets an empty string, not a result with no object in it.
    return nHitCount > 0 ? sResult : std::string();
  });
}

const char* AM_GetMultiObjectResult(const char* sTitleO, const char* sContentO, const char* sObjectRuleFileO) {
  return Pooled([&] {
    std::string sRuleFile = RuleFileName(sObjectRuleFileO);
    return g_sentiment->GetMultiObjectResult(Text(sTitleO), Text(sContentO), sRuleFile);
  });
}

const char* AM_GetSentencePoint(const char* sSentenceO) {
  return Pooled([&] { return g_sentiment->GetSentenceResult(Text(sSentenceO)); });
}

// The polarity is the sum of both points over their distance, which relies on negPoint being zero
// or negative: 6 and -2 give 4 / 8 = 0.5. A result of 0 can also mean that the library is not
// started.
double AM_GetSentimentPoint(const char* sSentenceO) {
  if (!Started()) return 0;
  const ProcSentResult r = g_sentiment->ProcessSentence(Text(sSentenceO), true);
  // A text without a non-zero value is neutral.
  if (!(r.posPoint - r.negPoint > 0)) return 0;
  return (r.posPoint + r.negPoint) / (r.posPoint - r.negPoint);
}

// Failures give null here, unlike the empty string of the other text exports. An empty path from
// ProcessSentimentDir means that the report could not be written.
const char* AM_ProcesDir(const char* sPath) {
  if (!Started()) return nullptr;
  if (sPath == nullptr || *sPath == '\0') {
    // No folder: the report would land at the filesystem's root.
    SetLastErrorMessage("AM_ProcesDir: no folder given");
    return nullptr;
  }
  try {
    std::string sDir;
    GetAnsiFilename(Text(sPath).c_str(), sDir, false);
    const std::string sReport = ProcessSentimentDir(*g_sentiment, sDir);
    return sReport.empty() ? nullptr : PooledText(sReport);
  } catch (const std::bad_alloc&) {
    SetLastErrorMessage("Out of memory");
    return nullptr;
  }
}
