// The emotion-count library: the core tags a text, and every word whose tag begins with one of
// 21 emotion tags counts for that tag's category. The emotion tags reach the words through the
// field dictionary imported by QVAM_ImportUserDict.
#include "QVSentimentAnalysis.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "edge/CoreCalls.h"
#include "edge/CoreLease.h"
#include "edge/EdgeCall.h"
#include "edge/TextCut.h"
#include "EmotionCount.h"

namespace {

// Result of the two calls that return a string.
std::string g_sSentiAnalysisResult;

bool CoreReady() {
  if (CoreIsActive()) return true;
  SetLastErrorMessage("The library is not started");
  return false;
}

}  // namespace

// The tag table's entries: one emotion tag, counted apart from its place in the order.
stKey::stKey() : nCount(0) {}
stKey::stKey(const std::string& sKey) : Key(sKey), nCount(0) {}
bool stKey::operator<(const stKey& other) const { return Key < other.Key; }

void QVAM_InitMap(SentimentMap& sMap, CompuMap& cmp) {
  for (const emotion::TagRow& row : emotion::kTags) sMap.emplace(stKey(row.sTag), row.nCategory);
  for (int c = 0; c < emotion::kCategories; ++c) cmp.emplace(c, 0);
}

// Counts the words of a tagged text by the first two letters of their tags (emotion::ForEachWordTag).
void StatSMap(SentimentMap& sMap, const char* sResult) {
  emotion::ForEachWordTag(sResult, [&sMap](const std::string& sTag) {
    const auto it = sMap.find(stKey(sTag));
    if (it != sMap.end()) ++it->first.nCount;
  });
}

bool IsFileExist(int encode) {
  const char* sName = encode == 0 ? "userdict.txt" : encode == 1 ? "userdictutf8.txt" : nullptr;
  return sName != nullptr && access(sName, F_OK) == 0;
}

void change(char* szCharge) {
  if (szCharge == nullptr) return;
  for (char* p = szCharge; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

namespace {

int Init(const char* sInitDirPath, int encode) {
  if (StartTaskLibrary(sInitDirPath, encode) != 1) return 0;
  // The emotion tags are read from the output of tag map 2. Nothing else in this library selects
  // a map, so it is selected once here rather than by every count call while others run.
  TAVRO_SetPOSmap(2);
  return 1;
}

bool ParagraphSent(const char* lpszParagraph, char* szRes) {
  if (lpszParagraph == nullptr || *lpszParagraph == '\0') {
    ReportError("No paragraph given");
    return false;
  }
  if (!CoreReady()) return false;
  emotion::CountParagraph(lpszParagraph, szRes, QVAM_RESULT_CAPACITY);
  return true;
}

bool FileSent(const char* lpszFilename, char* szRes) {
  if (lpszFilename == nullptr || *lpszFilename == '\0') {
    ReportError("No file name given");
    return false;
  }
  if (!CoreReady()) return false;
  std::string sName;
  GetAnsiFilename(lpszFilename, sName, false);
  if (!emotion::CountFile(sName.c_str(), szRes, QVAM_RESULT_CAPACITY)) {
    ReportError(std::string("Failed to read file ") + lpszFilename);
    return false;
  }
  return true;
}

}  // namespace

int QVAM_Inits(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::Call("QVAM_Inits", 0, [&] { return Init(sInitDirPath, encode); });
}

void QVAM_Exits() {
  edge::StopCore("QVAM_Exits");
  g_sSentiAnalysisResult.clear();
}

int QVAM_ImportUserDict(const char* lpszFilename, bool bOverwrite) {
  return static_cast<int>(edge::ImportUserDict("QVAM_ImportUserDict", lpszFilename, bOverwrite));
}

bool QVAM_GetParagraphSent(const char* lpszParagraph, char* szRes) {
  if (szRes == nullptr) return false;
  szRes[0] = '\0';
  return edge::Call("QVAM_GetParagraphSent", false, [&] { return ParagraphSent(lpszParagraph, szRes); });
}

bool QVAM_GetFileSent(const char* lpszFilename, char* szRes) {
  if (szRes == nullptr) return false;
  szRes[0] = '\0';
  return edge::Call("QVAM_GetFileSent", false, [&] { return FileSent(lpszFilename, szRes); });
}

namespace {

// The counts of a count call as a string kept until the next such call ("" when it failed).
const char* KeptCounts(const char* sCall, bool (*count)(const char*, char*), const char* sArg) {
  return edge::CallJudged<const char*>(
      sCall, "",
      [&] {
        char szRes[QVAM_RESULT_CAPACITY];
        count(sArg, szRes);
        g_sSentiAnalysisResult = szRes;
        return g_sSentiAnalysisResult.c_str();
      },
      [](const char* s) { return *s == '\0'; });
}

}  // namespace

const char* QVAM_GetParagraphSentE(const char* lpszParagraph) {
  return KeptCounts("QVAM_GetParagraphSentE", QVAM_GetParagraphSent, lpszParagraph);
}

const char* QVAM_GetFileSentE(const char* lpszFilename) {
  return KeptCounts("QVAM_GetFileSentE", QVAM_GetFileSent, lpszFilename);
}

const char* QVAM_GetLastErrorMsg() { return edge::CoreLastError(); }
