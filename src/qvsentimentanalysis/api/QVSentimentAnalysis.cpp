// The emotion-count library: the core tags a text, and every word whose tag begins with one of
// 21 emotion tags counts for that tag's category. The emotion tags reach the words through the
// field dictionary imported by QVAM_ImportUserDict.
#include "QVSentimentAnalysis.h"

#include <unistd.h>

#include <string>

#include "edge/CoreCalls.h"
#include "edge/EdgeCall.h"
#include "EmotionCount.h"
#include "EmotionLibrary.h"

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

int QVAM_Inits(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::Call("QVAM_Inits", 0, [&] { return emotion::Init(sInitDirPath, encode); });
}

void QVAM_Exits() {
  edge::StopCore("QVAM_Exits");
  emotion::ClearKept();
}

int QVAM_ImportUserDict(const char* lpszFilename, bool bOverwrite) {
  return static_cast<int>(edge::ImportUserDict("QVAM_ImportUserDict", lpszFilename, bOverwrite));
}

bool QVAM_GetParagraphSent(const char* lpszParagraph, char* szRes) {
  if (szRes == nullptr) return false;
  szRes[0] = '\0';
  return edge::Call("QVAM_GetParagraphSent", false,
                    [&] { return emotion::ParagraphSent(lpszParagraph, szRes, QVAM_RESULT_CAPACITY); });
}

bool QVAM_GetFileSent(const char* lpszFilename, char* szRes) {
  if (szRes == nullptr) return false;
  szRes[0] = '\0';
  return edge::Call("QVAM_GetFileSent", false,
                    [&] { return emotion::FileSent(lpszFilename, szRes, QVAM_RESULT_CAPACITY); });
}

const char* QVAM_GetParagraphSentE(const char* lpszParagraph) {
  return edge::CallJudged<const char*>(
      "QVAM_GetParagraphSentE", "", [&] { return emotion::KeptCounts(QVAM_GetParagraphSent, lpszParagraph, QVAM_RESULT_CAPACITY); },
      emotion::NoCounts);
}

const char* QVAM_GetFileSentE(const char* lpszFilename) {
  return edge::CallJudged<const char*>(
      "QVAM_GetFileSentE", "", [&] { return emotion::KeptCounts(QVAM_GetFileSent, lpszFilename, QVAM_RESULT_CAPACITY); },
      emotion::NoCounts);
}

const char* QVAM_GetLastErrorMsg() { return edge::CoreLastError(); }
