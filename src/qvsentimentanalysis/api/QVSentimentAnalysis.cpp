// The emotion-count library: the core tags a text, and every word whose tag begins with one of
// 21 emotion tags counts for that tag's category. The emotion tags reach the words through the
// field dictionary imported by QVAM_ImportUserDict.
#include "QVSentimentAnalysis.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

namespace {

struct TagRow {
  const char* sTag;
  int nCategory;
};
constexpr TagRow kTags[] = {{"PA", 0}, {"PE", 0}, {"PD", 1}, {"PH", 1}, {"PG", 1}, {"PB", 1}, {"PK", 1},
                            {"NA", 2}, {"NB", 3}, {"NJ", 3}, {"NH", 3}, {"PF", 3}, {"NI", 4}, {"NC", 4},
                            {"NG", 4}, {"NE", 5}, {"ND", 5}, {"NN", 5}, {"NK", 5}, {"NL", 5}, {"PC", 6}};
constexpr const char* kCategoryLines[] = {"EMOTION_HAPPY/%d\n", "EMOTION_GOOD/%d\n",  "EMOTION_ANGER/%d\n",
                                          "EMOTION_SORROW/%d\n", "EMOTION_FEAR/%d\n", "EMOTION_EVIL/%d\n",
                                          "EMOTION_SURPRISE/%d\n"};
constexpr int kCategories = 7;

// Pieces of a line longer than this are tagged one by one.
constexpr size_t kMaxPiece = 10239;
// A file is read this many bytes at a time at most.
constexpr size_t kFilePiece = size_t{1} << 20;

// Result of the two calls that return a string.
std::string g_sSentiAnalysisResult;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The seven count lines of a filled tag table.
void FormatCounts(const SentimentMap& sMap, CompuMap& cmp, char* szRes) {
  for (const auto& entry : sMap) cmp[entry.second] += entry.first.nCount;
  size_t nUsed = 0;
  for (int c = 0; c < kCategories; ++c)
    nUsed += static_cast<size_t>(std::snprintf(szRes + nUsed, QVAM_RESULT_CAPACITY - nUsed, kCategoryLines[c], cmp[c]));
}

bool CoreReady() {
  if (CoreIsActive()) return true;
  SetLastErrorMessage("The library is not started");
  return false;
}

// The bytes of a line from nPos that a cut looks at: the rest of the line, or a few pieces of it
// ending where no UTF-8 character continues, so that a long line costs time linear in its length.
size_t Window(const std::string& s, size_t nPos, size_t nEol) {
  size_t n = std::min(nEol - nPos, 4 * kMaxPiece);
  const auto* u = reinterpret_cast<const unsigned char*>(s.data());
  while (nPos + n < nEol && n > kMaxPiece && (u[nPos + n] & 0xC0) == 0x80) --n;
  return n;
}

// Tags one piece of text and counts its emotion words.
void CountPiece(SentimentMap& sMap, const std::string& sPiece) {
  StatSMap(sMap, TAVRO_ParagraphProcess(sPiece.c_str(), 1));
}

}  // namespace

// The tag table's entries: one emotion tag, counted apart from its place in the order.
stKey::stKey() : nCount(0) {}
stKey::stKey(const std::string& sKey) : Key(sKey), nCount(0) {}
bool stKey::operator<(const stKey& other) const { return Key < other.Key; }

void QVAM_InitMap(SentimentMap& sMap, CompuMap& cmp) {
  for (const TagRow& row : kTags) sMap.emplace(stKey(row.sTag), row.nCategory);
  for (int c = 0; c < kCategories; ++c) cmp.emplace(c, 0);
}

// Counts the words of a tagged text ("word/tag" items separated by blanks) by the first two letters
// of their tags. A word's tag is the text after its last "/", so a "/" inside a word (a URL, a
// date, a fraction) never starts a tag; a tag of fewer than two letters counts for nothing.
void StatSMap(SentimentMap& sMap, const char* sResult) {
  if (sResult == nullptr) return;
  const char* p = sResult;
  while (*p != '\0') {
    while (IsSeparator(*p)) ++p;
    const char* pEnd = p;
    while (*pEnd != '\0' && !IsSeparator(*pEnd)) ++pEnd;
    const char* pSlash = nullptr;
    for (const char* q = p; q < pEnd; ++q)
      if (*q == '/') pSlash = q;
    // A word before the tag: an item that is only a tag (or starts with its "/") is a "/" word.
    if (pSlash != nullptr && pSlash > p && pEnd - pSlash > 2) {
      const auto it = sMap.find(stKey(std::string(pSlash + 1, 2)));
      if (it != sMap.end()) ++it->first.nCount;
    }
    p = pEnd;
  }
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
  SentimentMap sMap;
  CompuMap cmp;
  QVAM_InitMap(sMap, cmp);
  StatSMap(sMap, TAVRO_ParagraphProcess(lpszParagraph, 1));
  FormatCounts(sMap, cmp, szRes);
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
  SentimentMap sMap;
  CompuMap cmp;
  QVAM_InitMap(sMap, cmp);
  // Files of any size, read in pieces of whole lines (a longer line in parts); each line of a
  // piece is tagged in parts that end after a sentence mark, or else on a character boundary.
  const bool bRead = ReadCallerFileInPieces(sName.c_str(), kFilePiece, PiecePrefix, [&](const std::string& sText) {
    size_t nPos = 0;
    while (nPos < sText.size()) {
      size_t nEol = sText.find('\n', nPos);
      if (nEol == std::string::npos) nEol = sText.size();
      while (nPos < nEol) {
        size_t nPiece = PiecePrefix(sText.data() + nPos, Window(sText, nPos, nEol), kMaxPiece);
        if (nPiece == 0) nPiece = 1;  // a stray byte never stops the walk
        CountPiece(sMap, sText.substr(nPos, nPiece));
        nPos += nPiece;
      }
      nPos = nEol + 1;
    }
    return true;
  });
  if (!bRead) {
    ReportError(std::string("Failed to read file ") + lpszFilename);
    return false;
  }
  FormatCounts(sMap, cmp, szRes);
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
