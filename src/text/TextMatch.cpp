/*
 * Compares texts tolerantly: a similarity score, a common prefix, a pattern search and a combined
 * match. The last three walk both texts with separate positions and skip layout bytes, so
 * differing line breaks do not count as differences. StrMatch compares from the start and, at the
 * first real difference, may fall back on StrLocate to look for the whole first text inside the
 * second.
 */
#include "text/TextMatch.h"

#include <strings.h>

#include <cstring>

#include "text/CharClass.h"

namespace {

// A tab is a blank for StrMatch only; prefixMatch and StrLocate compare it like any other byte.
bool IsLayoutBlank(char c) { return c == ' ' || c == '\n' || c == '\r'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first `close` within the 14 bytes after p, or null.
const char* CloseWithin14(const char* p, char close) {
  for (int k = 1; k <= 14 && p[k] != '\0'; ++k) {
    if (p[k] == close) {
      return p + k;
    }
  }
  return nullptr;
}

// Skips blanks; then, at a short mark (open, up to 14 bytes, close), jumps past it and answers true.
bool SkipLayout(const char*& p, char open, char close) {
  // The blanks stay skipped even when the answer is false, so the caller then compares two
  // non-blank bytes or a text end.
  while (IsSpace(*p)) {
    ++p;
  }
  if (*p == open) {
    if (const char* end = CloseWithin14(p, close)) {
      p = end + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

double ComputeSim(const char* sStr1, const char* sStr2) {
  const bool empty1 = sStr1 == nullptr || *sStr1 == '\0';
  const bool empty2 = sStr2 == nullptr || *sStr2 == '\0';
  if ((sStr1 == nullptr && sStr2 == nullptr) || (sStr1 != nullptr && sStr2 != nullptr && empty1 && empty2)) {
    return 1;
  }
  // An empty or null first text scores 0.5 against a real second one; the reverse scores 0.
  if (empty1 || empty2) {
    return empty1 ? 0.5 : 0;
  }
  if (strcasecmp(sStr1, sStr2) == 0) {
    return 1;
  }
  const size_t len1 = std::strlen(sStr1);
  const size_t len2 = std::strlen(sStr2);
  if (std::strstr(sStr2, sStr1) != nullptr) {
    return static_cast<double>(len1) / static_cast<double>(len2);
  }
  double score = 0;
  size_t j = 0;
  char ch[3];
  for (const char* p = sStr1; *p != '\0';) {
    const size_t len = Getchar(p, ch);
    if (len == 0) {
      break;
    }
    p += len;
    const char* found = std::strstr(sStr2 + j, ch);
    if (found != nullptr) {
      const size_t pos = static_cast<size_t>(found - sStr2);
      // j is where the last match began, so pos == j + len means directly behind it. "abd" against
      // "abc": 'a' at 0 earns 0.9, 'b' at 1 earns 1, 'd' nothing; 1.9 / 3 * 1.9 / 3 is about 0.40.
      score += pos == j + len ? static_cast<double>(len) : 0.9 * static_cast<double>(len);
      j = pos;
    } else if (std::strstr(sStr2, ch) != nullptr) {
      score += 0.6 * static_cast<double>(len);
    }
  }
  return score / static_cast<double>(len2) * score / static_cast<double>(len1);
}

size_t prefixMatch(const char* sStr1, const char* sStr2, std::string& prefix) {
  prefix.clear();
  if (sStr1 == nullptr || sStr2 == nullptr) {
    return 0;
  }
  const char* a = sStr1;
  const char* b = sStr2;
  for (;;) {
    while (IsLayoutBlank(*a)) {
      ++a;
    }
    while (IsLayoutBlank(*b)) {
      ++b;
    }
    // "a b c" and "ab\nd" agree up to here on "ab", so the result is 2; skipped blanks are not
    // part of the prefix.
    if (*a == '\0' || *b == '\0' || *a != *b) {
      break;
    }
    prefix += *a;
    ++a;
    ++b;
  }
  return prefix.size();
}

int StrLocate(const char* sStr, const char* sStrPattern, size_t& nStart, size_t& nEnd, int& offset) {
  nStart = 0;
  nEnd = 0;
  if (sStr == nullptr || sStrPattern == nullptr) {
    return -1;
  }
  size_t first = 0;
  while (IsLayoutBlank(sStrPattern[first])) {
    ++first;
  }
  const char lead = sStrPattern[first];
  if (lead == '\0') {
    return -1;
  }
  const size_t textLen = std::strlen(sStr);
  const size_t from = offset > 0 ? static_cast<size_t>(offset) : 0;
  if (from >= textLen) {
    return -1;
  }
  const char* hit = std::strchr(sStr + from, lead);
  if (hit == nullptr) {
    return -1;
  }
  nStart = static_cast<size_t>(hit - sStr);
  size_t t = nStart + 1;
  size_t p = first + 1;
  while (sStrPattern[p] != '\0' && sStr[t] != '\0') {
    while (IsLayoutBlank(sStrPattern[p])) {
      ++p;
    }
    while (IsLayoutBlank(sStr[t])) {
      ++t;
    }
    if (sStrPattern[p] == '\0' || sStr[t] == '\0') {
      break;  // trailing blanks on either side end the walk, they do not break the match
    }
    if (sStrPattern[p] == sStr[t]) {
      ++p;
      ++t;
      continue;
    }
    // The retry starts at the next lead byte after the failed start, not after t, so overlapping
    // candidates are still tried. A result of -1 from here leaves nStart at the last start tried.
    hit = std::strchr(sStr + nStart + 1, lead);
    if (hit == nullptr) {
      return -1;
    }
    nStart = static_cast<size_t>(hit - sStr);
    t = nStart + 1;
    p = first + 1;
  }
  nEnd = t;
  while (IsLayoutBlank(sStrPattern[p])) {
    ++p;
  }
  if (sStrPattern[p] == '\0') {
    return 0;
  }
  // Text "xxab" with pattern "abc" and offset 0 ends with nStart 2, nEnd 4, offset -4 and result
  // 2. The result is at least 1 here, so it cannot be mistaken for the 0 of a full match.
  offset -= static_cast<int>(nEnd);
  return static_cast<int>(p);
}

bool StrMatch(const char* sStr1, const char* sStr2, size_t& nStart, int nMaxMatchLen) {
  nStart = 0;
  if (sStr1 == nullptr || sStr2 == nullptr) {
    return false;
  }
  const char* a = sStr1;
  const char* b = sStr2;
  int matched = 0;
  int asciiMatched = 0;
  while (*a != '\0' && *b != '\0' && (nMaxMatchLen == -1 || matched < nMaxMatchLen)) {
    // After a skipped mark the loop starts over, so the end tests run again and several marks in a
    // row are passed.
    if (SkipLayout(a, '<', '>') || SkipLayout(b, '[', ']')) {
      continue;
    }
    if (*a == '\0' && *b == '\0') {
      break;
    }
    if (*a != *b) {
      if (std::strlen(sStr1) <= 2 || *a == '\0') {
        return asciiMatched > 3;
      }
      size_t nEnd = 0;
      int offset = 0;
      const int located = StrLocate(sStr2, sStr1, nStart, nEnd, offset);
      // A pattern cut off by the end of the second text still counts when at least nMaxMatchLen of
      // its bytes were consumed.
      if (located == 0 || (nMaxMatchLen > 0 && located >= nMaxMatchLen)) {
        return true;
      }
      return asciiMatched > 3;
    }
    if (static_cast<unsigned char>(*a) < 0x80) {
      ++asciiMatched;
    }
    ++matched;
    ++a;
    ++b;
  }
  return matched >= 1;
}
