/*
 * Finds where to cut a text so that a piece does not end inside a character and, where possible,
 * ends just after a punctuation mark or blank. The whole text is tested as UTF-8 first; anything
 * else is walked as a double-byte encoding.
 */
#include "TextCut.h"

bool IsUtf8(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    // The lead byte gives the length; 0 marks a stray continuation byte or an invalid lead such as
    // 0xFF.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

size_t CharacterPrefix(const char* s, size_t n, size_t nMax) {
  if (n <= nMax) return n;
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (IsUtf8(u, n)) {
    // Index nMax is readable because n is larger. With two three-byte characters and nMax 4, byte
    // 4 is a continuation, so k falls to 3; with nMax 2 it falls to 0.
    size_t k = nMax;
    while (k > 0 && (u[k] & 0xC0) == 0x80) --k;
    return k;
  }
  size_t i = 0;
  while (i < nMax) {
    // A byte from 0x81 up takes the next one with it, unless it is the last of the text.
    const size_t step = (u[i] >= 0x81 && i + 1 < n) ? 2 : 1;
    if (i + step > nMax) break;
    i += step;
  }
  return i;
}


namespace {

bool IsAsciiMark(unsigned char c) {
  return c == '.' || c == '!' || c == '?' || c == ';' || c == ',' || c == ' ' || c == '\t';
}

// Full-width 。！？；， as UTF-8 (three bytes, E3 80 82 / EF BC 81 ...) and as two-byte GBK and BIG5.
bool IsUtf8Mark(const unsigned char* u) {
  if (u[0] == 0xE3 && u[1] == 0x80 && u[2] == 0x82) return true;
  return u[0] == 0xEF && u[1] == 0xBC && (u[2] == 0x81 || u[2] == 0x9F || u[2] == 0x9B || u[2] == 0x8C);
}
bool IsDoubleByteMark(const unsigned char* u) {
  static const unsigned char kMarks[][2] = {{0xA1, 0xA3}, {0xA3, 0xA1}, {0xA3, 0xBF}, {0xA3, 0xBB}, {0xA3, 0xAC},
                                            {0xA1, 0x43}, {0xA1, 0x49}, {0xA1, 0x48}, {0xA1, 0x46}, {0xA1, 0x41}};
  for (const auto& m : kMarks)
    if (u[0] == m[0] && u[1] == m[1]) return true;
  return false;
}

}  // namespace

size_t PiecePrefix(const char* s, size_t n, size_t nMax) {
  const size_t nPrefix = CharacterPrefix(s, n, nMax);
  if (nPrefix == n) return n;
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  // Tested over all n bytes as in CharacterPrefix, so both walk the same character boundaries.
  const bool bUtf8 = IsUtf8(u, n);
  size_t nLastMark = 0;
  size_t i = 0;
  while (i < nPrefix) {
    size_t len = 1;
    if (bUtf8) {
      len = u[i] < 0x80 ? 1 : (u[i] >> 5) == 6 ? 2 : (u[i] >> 4) == 14 ? 3 : 4;
    } else if (u[i] >= 0x81 && i + 1 < n) {
      len = 2;
    }
    if (i + len > nPrefix) break;
    if ((len == 1 && IsAsciiMark(u[i])) || (len == 3 && IsUtf8Mark(u + i)) || (len == 2 && !bUtf8 && IsDoubleByteMark(u + i)))
      nLastMark = i + len;
    i += len;
  }
  // For "ab. cd" and nMax 5 the last mark is the blank at index 3, so the cut is 4; without a mark
  // the character cut stands.
  return nLastMark > 0 ? nLastMark : nPrefix;
}
