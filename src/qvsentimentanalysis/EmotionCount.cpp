#include "EmotionCount.h"

#include <algorithm>
#include <cstdio>

#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "edge/TextCut.h"

namespace emotion {

const TagRow kTags[21] = {{"PA", 0}, {"PE", 0}, {"PD", 1}, {"PH", 1}, {"PG", 1}, {"PB", 1}, {"PK", 1},
                          {"NA", 2}, {"NB", 3}, {"NJ", 3}, {"NH", 3}, {"PF", 3}, {"NI", 4}, {"NC", 4},
                          {"NG", 4}, {"NE", 5}, {"ND", 5}, {"NN", 5}, {"NK", 5}, {"NL", 5}, {"PC", 6}};

namespace {

constexpr const char* kCategoryLines[] = {"EMOTION_HAPPY/%d\n", "EMOTION_GOOD/%d\n",  "EMOTION_ANGER/%d\n",
                                          "EMOTION_SORROW/%d\n", "EMOTION_FEAR/%d\n", "EMOTION_EVIL/%d\n",
                                          "EMOTION_SURPRISE/%d\n"};

// Pieces of a line longer than this are tagged one by one.
constexpr size_t kMaxPiece = 10239;
// A file is read this many bytes at a time at most.
constexpr size_t kFilePiece = size_t{1} << 20;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes of a line from nPos that a cut looks at: the rest of the line, or a few pieces of it
// ending where no UTF-8 character continues, so that a long line costs time linear in its length.
size_t Window(const std::string& s, size_t nPos, size_t nEol) {
  size_t n = std::min(nEol - nPos, 4 * kMaxPiece);
  const auto* u = reinterpret_cast<const unsigned char*>(s.data());
  while (nPos + n < nEol && n > kMaxPiece && (u[nPos + n] & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void ForEachWordTag(const char* sResult, const std::function<void(const std::string&)>& onTag) {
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
    if (pSlash != nullptr && pSlash > p && pEnd - pSlash > 2) onTag(std::string(pSlash + 1, 2));
    p = pEnd;
  }
}

EmotionCounts::EmotionCounts() {
  for (const TagRow& row : kTags) m_counts.emplace(row.sTag, 0);
}

void EmotionCounts::AddTagged(const char* sResult) {
  ForEachWordTag(sResult, [this](const std::string& sTag) {
    const auto it = m_counts.find(sTag);
    if (it != m_counts.end()) ++it->second;
  });
}

void EmotionCounts::AddText(const std::string& sText) { AddTagged(TAVRO_ParagraphProcess(sText.c_str(), 1)); }

void EmotionCounts::Format(char* szRes, size_t nCapacity) const {
  int sums[kCategories] = {};
  for (const TagRow& row : kTags) sums[row.nCategory] += m_counts.at(row.sTag);
  size_t nUsed = 0;
  for (int c = 0; c < kCategories; ++c)
    nUsed += static_cast<size_t>(std::snprintf(szRes + nUsed, nCapacity - nUsed, kCategoryLines[c], sums[c]));
}

void CountParagraph(const char* sText, char* szRes, size_t nCapacity) {
  EmotionCounts counts;
  counts.AddTagged(TAVRO_ParagraphProcess(sText, 1));
  counts.Format(szRes, nCapacity);
}

bool CountFile(const char* sName, char* szRes, size_t nCapacity) {
  EmotionCounts counts;
  const bool bRead = ReadCallerFileInPieces(sName, kFilePiece, PiecePrefix, [&](const std::string& sText) {
    size_t nPos = 0;
    while (nPos < sText.size()) {
      size_t nEol = sText.find('\n', nPos);
      if (nEol == std::string::npos) nEol = sText.size();
      while (nPos < nEol) {
        size_t nPiece = PiecePrefix(sText.data() + nPos, Window(sText, nPos, nEol), kMaxPiece);
        if (nPiece == 0) nPiece = 1;  // a stray byte never stops the walk
        counts.AddText(sText.substr(nPos, nPiece));
        nPos += nPiece;
      }
      nPos = nEol + 1;
    }
    return true;
  });
  if (!bRead) return false;
  counts.Format(szRes, nCapacity);
  return true;
}

}  // namespace emotion
