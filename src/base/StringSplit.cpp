/*
 * Cuts, trims and rewrites byte strings. GetStrVector walks a private copy with CStrToken,
 * StrToken cuts the caller's own buffer, and the two gfn_bSplit functions only read their text and
 * copy the parts out. gfn_bGetWordPos trims both halves through gfn_bTrimWord, which steps over
 * blanks with BlankLen. The splitters clear their result vector before looking at the text, so a
 * false or zero answer leaves it empty.
 */
#include "base/StringSplit.h"

#include <cstring>

#include "base/StrToken.h"

size_t GetStrVector(const char* sLine, const char* pDelimiter, std::vector<std::string>& vecResult) {
  vecResult.clear();
  if (sLine == nullptr || *sLine == '\0') {
    return 0;
  }
  std::string copy(sLine);
  CStrToken token(false);
  for (char* t = token.GetToken(copy.data(), nullptr, pDelimiter); t != nullptr;
       t = token.GetToken(nullptr, nullptr, pDelimiter)) {
    size_t len = std::strlen(t);
    // CStrToken does not skip LF, so a line ending arrives inside the last token: "a b\r\n" cut at
    // a blank gives "b\r\n", stored as "b".
    while (len > 0 && (t[len - 1] == '\r' || t[len - 1] == '\n')) {
      --len;
    }
    if (len > 0) {
      vecResult.emplace_back(t, len);
    }
  }
  return vecResult.size();
}

const char* Vector2Str(const std::vector<std::string>& vecResult, const char* pDelimiter, std::string& str) {
  str.clear();
  const char* delim = pDelimiter != nullptr ? pDelimiter : "";
  for (size_t i = 0; i < vecResult.size(); ++i) {
    str += vecResult[i];
    // {"a", "", "b"} joined by "," gives "a,b", but {"a", ""} gives "a,", since the test looks
    // only at the item before the delimiter.
    if (i + 1 < vecResult.size() && !vecResult[i].empty()) {
      str += delim;
    }
  }
  // Points into str, so it is valid only until str changes.
  return str.c_str();
}

char* StrToken(char* sLine, const char* pSeperator, char** pUnitNext) {
  if (sLine == nullptr) {
    return nullptr;
  }
  const char* seps = pSeperator != nullptr ? pSeperator : "";
  char* start = sLine + std::strspn(sLine, seps);
  char* end = start + std::strcspn(start, seps);
  if (*end != '\0') {
    *end = '\0';
    *pUnitNext = end + 1;
  } else {
    *pUnitNext = nullptr;
  }
  // At the end of the text this is an empty string, not null: for "a," cut at ',' the first call
  // returns "a" and the second, started at *pUnitNext, returns "".
  return start;
}

bool gfn_bSplit(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter) {
  vResult.clear();
  if (lpszText == nullptr || *lpszText == '\0') {
    return false;
  }
  if (lpszDelimiter == nullptr || *lpszDelimiter == '\0') {
    vResult.emplace_back(lpszText);
    return true;
  }
  const size_t delimLen = std::strlen(lpszDelimiter);
  const char* p = lpszText;
  for (const char* hit = std::strstr(p, lpszDelimiter); hit != nullptr;
       hit = std::strstr(p, lpszDelimiter)) {
    if (hit > p) {
      vResult.emplace_back(p, hit - p);
    }
    p = hit + delimLen;
  }
  if (*p != '\0') {
    vResult.emplace_back(p);
  }
  return true;
}

bool gfn_bSplitOR(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter) {
  vResult.clear();
  if (lpszText == nullptr || *lpszText == '\0') {
    return false;
  }
  const char* seps = lpszDelimiter != nullptr ? lpszDelimiter : "";
  const char* p = lpszText;
  while (*p != '\0') {
    // From a byte that is not NUL, the two spans together advance at least one byte, so the loop
    // ends. With no separators the whole text is one part.
    p += std::strspn(p, seps);
    const size_t len = std::strcspn(p, seps);
    if (len > 0) {
      vResult.emplace_back(p, len);
    }
    p += len;
  }
  return true;
}

namespace {

// Length of the blank at the front (fromEnd false) or back of s[0, n): 0 when none.
size_t BlankLen(const std::string& s, size_t begin, size_t end, bool fromEnd) {
  if (end <= begin) {
    return 0;
  }
  const unsigned char one = static_cast<unsigned char>(fromEnd ? s[end - 1] : s[begin]);
  if (one == ' ' || one == '\t' || one == '\r' || one == '\n') {
    return 1;
  }
  if (end - begin < 2) {
    return 0;
  }
  // For the bytes 41 A1 A1 seen from the back, end is 3 and at is 1, so the pair counts as one
  // blank of length 2 and the 41 stays.
  const size_t at = fromEnd ? end - 2 : begin;
  const unsigned char lead = static_cast<unsigned char>(s[at]);
  const unsigned char trail = static_cast<unsigned char>(s[at + 1]);
  if ((lead == 0xA1 && trail == 0xA1) || (lead == 0xA3 && trail == 0xA0)) {
    return 2;
  }
  return 0;
}

}  // namespace

bool gfn_bTrimWord(std::string& sWord) {
  if (sWord.empty()) {
    return false;
  }
  size_t begin = 0;
  size_t end = sWord.size();
  for (size_t n = BlankLen(sWord, begin, end, false); n > 0; n = BlankLen(sWord, begin, end, false)) {
    begin += n;
  }
  // Starts from the begin already moved, so an all-blank word ends with begin equal to end and
  // becomes empty, still with true.
  for (size_t n = BlankLen(sWord, begin, end, true); n > 0; n = BlankLen(sWord, begin, end, true)) {
    end -= n;
  }
  sWord = sWord.substr(begin, end - begin);
  return true;
}

bool gfn_bGetWordPos(const std::string& sEntry, std::string& sWord, std::string& sPos,
                     const std::string& sDelimiter) {
  sWord.clear();
  sPos.clear();
  if (sEntry.empty()) {
    return false;
  }
  const size_t at = sDelimiter.empty() ? std::string::npos : sEntry.find(sDelimiter);
  if (at == std::string::npos) {
    // Taken as it stands; only the halves of a split entry are trimmed.
    sWord = sEntry;
    return true;
  }
  sWord = sEntry.substr(0, at);
  sPos = sEntry.substr(at + sDelimiter.size());
  gfn_bTrimWord(sWord);
  gfn_bTrimWord(sPos);
  return !sWord.empty();
}

size_t gfn_vReplaceSubstr(std::string& sString, const char* sSubOld, const char* sSubNew) {
  if (sString.empty() || sSubOld == nullptr || *sSubOld == '\0') {
    return 0;
  }
  const size_t oldLen = std::strlen(sSubOld);
  const char* replacement = sSubNew != nullptr ? sSubNew : "";
  const size_t newLen = std::strlen(replacement);
  size_t count = 0;
  size_t pos = sString.find(sSubOld, 0, oldLen);
  while (pos != std::string::npos) {
    sString.replace(pos, oldLen, replacement, newLen);
    ++count;
    // Stepping over the inserted text also keeps the loop finite when sSubNew contains sSubOld:
    // "a" to "aa" turns "aba" into "aabaa" with a count of 2.
    pos = sString.find(sSubOld, pos + newLen, oldLen);
  }
  return count;
}

void trim(std::string& s, char ch) {
  const size_t first = s.find_first_not_of(ch);
  if (first == std::string::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of(ch) + 1);
  s.erase(0, first);
}

unsigned deleteChar(char* source, unsigned nLen, char ch) {
  if (source == nullptr || nLen == 0) {
    return 0;
  }
  unsigned out = 0;
  for (unsigned i = 0; i < nLen; ++i) {
    if (source[i] != ch) {
      // out never passes i, so no byte is overwritten before it was read.
      source[out++] = source[i];
    }
  }
  // "a-b-" with nLen 4 and '-' leaves out at 2 and zeroes two bytes. When ch does not occur
  // nothing is zeroed, so no terminator is added.
  std::memset(source + out, 0, nLen - out);
  return out;
}

std::string replaceChar(const std::string& src, char ch, const char* s) {
  const char* with = s != nullptr ? s : "";
  std::string out;
  out.reserve(src.size());
  for (char c : src) {
    if (c == ch) {
      out += with;
    } else {
      out += c;
    }
  }
  return out;
}

void TextIndent(std::string& sResult, unsigned nCount, char ch) {
  sResult += "\r\n";
  sResult.append(nCount, ch);
}
