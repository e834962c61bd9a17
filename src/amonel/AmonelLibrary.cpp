// The sentiment library's running state and calls (AmonelLibrary.h).
#include "AmonelLibrary.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "Sentiment.h"
#include "SentimentReport.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"

namespace amonel {

const char kEmpty[] = "";

namespace {

std::unique_ptr<Sentiment> g_sentiment;
edge::CallerCoding g_coding;  // rule-file names of encodings 1 to 5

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
  std::string sFile = Text(sName);
  if (Exists(sFile) || g_coding.Translator() == nullptr) return sFile;
  const std::string sGbk = g_coding.ToGbk(sFile.c_str());
  return Exists(sGbk) ? sGbk : sFile;
}

// The answer of produce() in the string pool ("" when the library is not started).
template <typename F>
const char* Pooled(F produce) {
  return Started() ? PooledText(produce()) : kEmpty;
}

}  // namespace

int Init(const char* sDataPath, int encode) {
  g_sentiment.reset();
  g_coding.Close();
  const std::string sDir = Text(sDataPath);
  edge::CoreLease lease;
  // The documented text: the core's reason, then the folder.
  if (!lease.Start(sDir.c_str(), encode, "", " TAVRO Segment init failed! In Data Path=" + sDir)) return 0;
  if (!g_coding.Open(g_sDataPath, encode, edge::CallerCoding::Plan())) return 0;
  g_sentiment.reset(new Sentiment(sDir.c_str(), encode));
  lease.Keep();
  return 1;
}

int ImportUserDict(const char* sFilePath, int bSaveDict) {
  if (!Started() || sFilePath == nullptr) return 0;
  return Sentiment::ImportUserDict(sFilePath, bSaveDict != 0);
}

int SentiDictIO(const char* sPositiveFile, const char* sNegativeFile, bool bInputOutput) {
  if (!bInputOutput || !Started()) return 0;
  int nCount = 0;
  if (sPositiveFile != nullptr) nCount += Sentiment::ImportUserDict(sPositiveFile, true);
  // The negative words join the positive ones.
  if (sNegativeFile != nullptr) nCount += Sentiment::ImportUserDict(sNegativeFile, false);
  return nCount;
}

double SentimentPoint(const char* sSentenceO) {
  if (!Started()) return 0;
  const ProcSentResult r = g_sentiment->ProcessSentence(Text(sSentenceO), true);
  // A text without a non-zero value is neutral.
  if (!(r.posPoint - r.negPoint > 0)) return 0;
  return (r.posPoint + r.negPoint) / (r.posPoint - r.negPoint);
}

const char* ProcesDir(const char* sPath) {
  if (!Started()) return nullptr;
  if (sPath == nullptr || *sPath == '\0') {
    // No folder: the report would land at the filesystem's root.
    SetLastErrorMessage("AM_ProcesDir: no folder given");
    return nullptr;
  }
  std::string sDir;
  GetAnsiFilename(Text(sPath).c_str(), sDir, false);
  const std::string sReport = ProcessSentimentDir(*g_sentiment, sDir);
  return sReport.empty() ? nullptr : PooledText(sReport);
}

int Exit() {
  g_sentiment.reset();  // its destructor stops the core
  g_coding.Close();
  return 1;
}

const char* OneObjectResult(const char* sTitle, const char* sContent, const char* sObject) {
  return Pooled([&] {
    std::vector<std::string> objects{Text(sObject)};
    int nHitCount = 0;
    std::string sResult = g_sentiment->GetMultiObjectResult(Text(sTitle), Text(sContent), objects, nHitCount);
    return nHitCount > 0 ? sResult : std::string();
  });
}

const char* MultiObjectResult(const char* sTitleO, const char* sContentO, const char* sObjectRuleFileO) {
  return Pooled([&] {
    std::string sRuleFile = RuleFileName(sObjectRuleFileO);
    return g_sentiment->GetMultiObjectResult(Text(sTitleO), Text(sContentO), sRuleFile);
  });
}

const char* SentencePoint(const char* sSentenceO) {
  return Pooled([&] { return g_sentiment->GetSentenceResult(Text(sSentenceO)); });
}

}  // namespace amonel
