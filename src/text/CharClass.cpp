/*
 * Walks, counts and classifies characters of GBK text; a few of the walking functions also read
 * UTF-8. The class tests either compare lead bytes directly or look characters up in the gbk sets
 * through CC_Find and GetCharCount, on which the number, date, foreign-name and suffix tests
 * build. Nothing here keeps state between calls. Several functions take a length of 0 as the whole
 * string up to its NUL.
 */
#include "text/CharClass.h"

#include <cstring>

#include "base/ReadFile.h"
#include "text/GbkSets.h"

namespace {

// Plain char may be signed, so bytes from 0x80 up must pass through this before a range test or
// arithmetic.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
inline bool HighBit(char c) { return (U(c) & 0x80) != 0; }
inline bool AsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool AsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Lead bytes of the GB2312 hanzi rows. The trail byte is not looked at, and GBK hanzi with lead
// bytes below 0xB0 fall outside.
inline bool HanziLead(unsigned char c) { return c >= 0xB0 && c <= 0xF7; }
inline bool WhiteByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes of the UTF-8 character whose first byte is c (a stray continuation byte stands alone).
inline size_t Utf8Length(unsigned char c) {
  // Tested from the highest range down, so the first match is the right one: 0xE4 fails three
  // tests and gives 3.
  if (c >= 0xFC) return 6;
  if (c >= 0xF8) return 5;
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return c ? 1 : 0;
}

// Length of the next character of a GBK or UTF-8 walk without copying it.
inline size_t NextCharLength(const char* s, bool bUTF8) {
  if (!*s) return 0;
  // strnlen stops at the NUL, so a cut-off character cannot carry the walk past the end: E4 B8 NUL
  // gives 2, not 3.
  if (bUTF8) return strnlen(s, Utf8Length(U(*s)));
  return (HighBit(*s) && s[1]) ? 2 : 1;
}

}  // namespace

// ---- Walking and counting ------------------------------------------------------------------

size_t Getchar(const char* sBuffer, char* sChar) {
  if (!sBuffer || !*sBuffer) {
    if (sChar) sChar[0] = 0;
    return 0;
  }
  // A high byte right before the NUL counts as one byte, so the walk still ends at the NUL. sChar
  // needs room for three bytes.
  size_t n = (HighBit(sBuffer[0]) && sBuffer[1]) ? 2 : 1;
  if (sChar) {
    sChar[0] = sBuffer[0];
    if (n == 2) sChar[1] = sBuffer[1];
    sChar[n] = 0;
  }
  return n;
}

size_t Getchar(const char* sBuffer, int* npCharCode) {
  int code;
  size_t n;
  if (!sBuffer || !*sBuffer) {
    code = -1;
    n = 0;
  } else if (HighBit(sBuffer[0]) && sBuffer[1]) {
    code = U(sBuffer[0]) * 256 + U(sBuffer[1]);
    n = 2;
  } else {
    // A lone high byte gives a negative code, 0xB0 for example -80. As a lone 0xFF gives -1 too,
    // only a returned length of 0 marks the end of the text.
    code = static_cast<signed char>(sBuffer[0]);
    n = 1;
  }
  if (npCharCode) *npCharCode = code;
  return n;
}

// Returns the code at i and moves i past it. ASCII capitals come back in lower case, so 'A' gives
// 97; the bytes B0 A1 give 176 * 256 + 161 = 45217. At the end it returns 0 and leaves i alone.
size_t GetCharCode(const char* sLine, size_t& i, size_t nSize) {
  if (!sLine || i >= nSize) return 0;
  unsigned char c = U(sLine[i]);
  if ((c & 0x80) && i + 1 < nSize) {
    size_t code = c * 256u + U(sLine[i + 1]);
    i += 2;
    return code;
  }
  ++i;
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// sChar must hold up to seven bytes: the longest form of six and the NUL.
size_t GetUTF8Char(const char* sBuffer, char* sChar) {
  size_t n = sBuffer ? NextCharLength(sBuffer, true) : 0;
  if (sChar) {
    if (n) memcpy(sChar, sBuffer, n);
    sChar[n] = 0;
  }
  return n;
}

size_t Str2CharVector(const char* sStr, std::vector<std::string>& vecStr, bool bUTF8) {
  vecStr.clear();
  if (!sStr) return 0;
  for (size_t n; (n = NextCharLength(sStr, bUTF8)) != 0; sStr += n) vecStr.emplace_back(sStr, n);
  return vecStr.size();
}

// White space is left out among single bytes only, so "a b" counts 2; a two-byte GBK space counts
// as a multi-byte character.
int CharStat(const char* sText, size_t& nSingleCharCount, size_t& nMultiCharCount, bool bUTF8) {
  nSingleCharCount = 0;
  nMultiCharCount = 0;
  if (sText) {
    for (size_t n; (n = NextCharLength(sText, bUTF8)) != 0; sText += n) {
      if (n > 1)
        ++nMultiCharCount;
      else if (!WhiteByte(U(*sText)))
        ++nSingleCharCount;
    }
  }
  return static_cast<int>(nSingleCharCount + nMultiCharCount);
}

// Counts bytes, not characters, so the prefix may end inside a GBK character: B0 A1 against B0 A2
// gives 1.
size_t MaxPrefix(const char* sWord1, const char* sWord2) {
  if (!sWord1 || !sWord2) return 0;
  size_t i = 0;
  while (sWord1[i] && sWord1[i] == sWord2[i]) ++i;
  return i;
}

// ch is a byte value or lead * 256 + trail, the form built below. nLen alone ends the walk; a NUL
// does not.
unsigned countChar(const char* s, unsigned nLen, unsigned ch) {
  if (!s) return 0;
  unsigned count = 0;
  for (unsigned i = 0; i < nLen;) {
    unsigned code = U(s[i]);
    if ((code & 0x80) && i + 1 < nLen) {
      code = code * 256 + U(s[i + 1]);
      i += 2;
    } else {
      ++i;
    }
    if (code == ch) ++count;
  }
  return count;
}

// ---- Set look-ups --------------------------------------------------------------------------

const char* CC_Find(const char* string, const char* strCharSet) {
  // An empty search text is refused because strstr would find it at offset 0 in any set.
  if (!string || !strCharSet || !*strCharSet) return nullptr;
  const char* p = strstr(string, strCharSet);
  // Only the first occurrence counts: an odd offset means the bytes straddle two characters.
  if (!p || ((p - string) & 1)) return nullptr;
  return p;
}

// Counts characters, not bytes, so callers compare the result with half the byte length when they
// expect two-byte text.
size_t GetCharCount(const char* sCharSet, const char* sWord, size_t nLen) {
  if (!sCharSet || !sWord) return 0;
  size_t n = nLen ? nLen : strlen(sWord);
  size_t count = 0;
  for (size_t i = 0; i < n && sWord[i];) {
    if (HighBit(sWord[i])) {
      // The trail byte is taken even past nLen; a NUL there leaves a one-byte character.
      const char sChar[3] = {sWord[i], sWord[i + 1], 0};
      if (CC_Find(sCharSet, sChar)) ++count;
      i += sWord[i + 1] ? 2 : 1;
    } else {
      if (strchr(sCharSet, sWord[i])) ++count;
      ++i;
    }
  }
  return count;
}

// ---- Class tests ---------------------------------------------------------------------------

size_t GetCCPrefix(const unsigned char* sSentence) {
  // The result is in bytes: two hanzi followed by 'x' give 4.
  if (!sSentence) return 0;
  size_t i = 0;
  // A lone lead byte at the end is no unit: counting it would send callers past the text.
  while (HanziLead(sSentence[i]) && sSentence[i + 1]) i += 2;
  return i;
}

// An empty string passes. Both bytes of a unit are checked before the step of two, so the NUL is
// never jumped over.
bool IsAllChinese(const unsigned char* sString) {
  if (!sString) return false;
  for (size_t i = 0; sString[i]; i += 2) {
    if (!HanziLead(sString[i]) || !sString[i + 1]) return false;
  }
  return true;
}

bool IsAllNonChinese(const unsigned char* sString) {
  if (!sString) return false;
  for (size_t i = 0; sString[i];) {
    if (HanziLead(sString[i])) return false;
    // Other two-byte characters are skipped whole, or a trail byte in the hanzi range would be
    // taken for a lead: A1 B0 passes as non-Chinese.
    i += (sString[i] > 0x80 && sString[i + 1]) ? 2 : 1;
  }
  return true;
}

bool IsAllSingleByte(const unsigned char* sString, size_t length) {
  if (!sString) return false;
  if (!length) length = strlen(reinterpret_cast<const char*>(sString));
  for (size_t i = 0; i < length; ++i) {
    if (sString[i] & 0x80) return false;
  }
  return true;
}

// The order is fixed: first units of row 0xA2, then ASCII letters, then the end. Either part may
// be missing, so an empty string passes.
bool IsAllIndex(const unsigned char* sString) {
  if (!sString) return false;
  size_t i = 0;
  while (sString[i] == 0xA2 && sString[i + 1]) i += 2;
  while (AsciiLetter(sString[i])) ++i;
  return sString[i] == 0;
}

// Full-width letters only: A3 C1 to A3 DA are the capitals and A3 E1 to A3 FA the small ones.
// ASCII letters fail, and a missing trail byte reads as 0 and fails too.
bool IsAllLetter(const unsigned char* sString) {
  if (!sString) return false;
  for (size_t i = 0; sString[i]; i += 2) {
    unsigned char t = sString[i + 1];
    if (sString[i] != 0xA3 || !((t >= 0xC1 && t <= 0xDA) || (t >= 0xE1 && t <= 0xFA))) return false;
  }
  return true;
}

// Judges by the lead byte alone. Row 0xA3 also holds the full-width digits and letters, so those
// pass as well.
bool IsAllDelimiter(const unsigned char* sString) {
  if (!sString) return false;
  for (size_t i = 0; sString[i]; i += 2) {
    if (sString[i] != 0xA1 && sString[i] != 0xA3) return false;
    if (!sString[i + 1]) break;  // a lone last byte is judged by itself
  }
  return true;
}

bool IsDelimiter(const char* sChar) {
  static const char kAsciiDelimiters[] = "\t\r \n.,(){}[]:;\"'<>?/~@#$%^&*()_-+=";
  // The test for a first byte matters because strchr also finds the terminating NUL.
  return sChar && sChar[0] && !sChar[1] && strchr(kAsciiDelimiters, sChar[0]);
}

bool isLetter(char ch) { return AsciiLetter(U(ch)); }

bool isDigit(char ch) { return AsciiDigit(U(ch)); }

namespace {

// A sampled byte rules English out when it is a GBK byte other than 0xA1 and 0xB1.
inline bool ForeignSample(unsigned char c) { return (c & 0x80) && c != 0xA1 && c != 0xB1; }

}  // namespace

// Samples ten evenly spaced bytes instead of reading the whole text; at least five must be ASCII
// letters. For 50 bytes the offsets are 0, 5, 10 up to 45; below ten bytes some offsets repeat.
bool IsEnglishText(const char* sLine) {
  if (!sLine || !*sLine) return false;
  size_t n = strlen(sLine);
  int letters = 0;
  for (size_t k = 0; k < 10; ++k) {
    unsigned char c = U(sLine[n * k / 10]);
    if (ForeignSample(c)) return false;
    if (AsciiLetter(c)) ++letters;
  }
  if (n > 3 && (ForeignSample(U(sLine[1])) || ForeignSample(U(sLine[n - 2])))) return false;
  return letters >= 5;
}

bool IsEnglishTextFile(const char* sFilename) {
  if (!sFilename) return false;
  char* sContent = nullptr;
  size_t n = ReadFile(sFilename, &sContent, 0, 0, true);
  bool bEnglish = n > 0 && IsEnglishText(sContent);
  // Reached whether or not the file could be read; delete[] accepts a null pointer.
  delete[] sContent;
  return bEnglish;
}

// ---- Numbers and dates ---------------------------------------------------------------------

namespace {

// One character read by the number scanner: one byte, or two when the first has the high bit
// set (the second taken as it is, short of the terminating NUL).
struct NumChar {
  // Zero-filled, so bytes is a terminated string for CC_Find at either length.
  char bytes[3] = {0, 0, 0};
  size_t len = 0;
};

inline NumChar ReadNumChar(const char* s, size_t& i) {
  NumChar c;
  c.bytes[0] = s[i];
  c.len = (HighBit(s[i]) && s[i + 1]) ? 2 : 1;
  if (c.len == 2) c.bytes[1] = s[i + 1];
  // A two-byte character that starts on the last byte of the range takes i one past it, which is
  // why IsAllNum compares with >= and not ==.
  i += c.len;
  return c;
}

inline bool IsNumMark(const NumChar& c) {
  return (c.len == 1 && (c.bytes[0] == '.' || c.bytes[0] == '/')) || CC_Find(gbk::kNumMark, c.bytes);
}

}  // namespace

// Reads an optional sign, digits, a mark with fraction digits, a percent sign and magnitude units
// in this order, and accepts when i reaches the end. A character that does not fit its stage is
// put back by taking its length off i. For "3%", the digits move i to 1, '%' is read and put back,
// and the percent step moves i to 2, the full length.
bool IsAllNum(const char* sString, size_t nLen) {
  if (!sString) return false;
  const size_t n = nLen ? nLen : strlen(sString);
  size_t i = 0;
  NumChar c;
  bool bSign = false;
  if (i < n) {
    c = ReadNumChar(sString, i);
    bSign = CC_Find(gbk::kNumSign, c.bytes) || (c.len == 1 && (c.bytes[0] == '+' || c.bytes[0] == '-'));
    if (!bSign) i = 0;
  }
  if (i < n) {
    c = ReadNumChar(sString, i);
    if (!(bSign && IsNumMark(c))) i -= c.len;
  }
  // Text used up this early is accepted, so an empty string or a lone sign gives true.
  if (i >= n) return true;
  while (i < n && AsciiDigit(U(sString[i]))) ++i;
  if (i < n) {
    c = ReadNumChar(sString, i);
    // Something must stand before the mark: ".5" is refused, while "+.5" passes because the mark
    // after a sign was consumed above.
    if (IsNumMark(c) && i - c.len != 0) {
      // Fraction digits, read byte by byte; the byte that ends them is consumed as well.
      while (i < n) {
        c = NumChar();
        c.bytes[0] = sString[i++];
        c.len = 1;
        if (!AsciiDigit(U(c.bytes[0]))) break;
      }
    } else {
      i -= c.len;
    }
  }
  if ((c.len == 1 && c.bytes[0] == '%') || CC_Find(gbk::kNumPercent, c.bytes)) i += c.len;
  bool bMagnitude = false;
  // c still holds the character at i, so the first pass reads it again to consume it. With '3' and
  // one two-byte unit, i goes from 1 to 3. Later passes read ahead by one, and the line after the
  // loop puts back a character that is no magnitude.
  while (i < n && CC_Find(gbk::kNumMagnitude, c.bytes)) {
    c = ReadNumChar(sString, i);
    bMagnitude = true;
  }
  if (bMagnitude && !CC_Find(gbk::kNumMagnitude, c.bytes)) i -= c.len;
  return i >= n;
}

bool IsAllChineseNum(const char* sWord, size_t nLen) {
  if (!sWord) return false;
  const size_t n = nLen ? nLen : strlen(sWord);
  static const char kFenZhi[] = "\xB7\xD6\xD6\xAE";  // 分之
  for (size_t k = 0; k < n;) {
    // This pair is accepted at any position, before the single characters are looked up.
    if (strncmp(sWord + k, kFenZhi, 4) == 0) {
      k += 4;
      continue;
    }
    if (!sWord[k] || !sWord[k + 1]) return false;  // half a unit is no numeral
    const char unit[3] = {sWord[k], sWord[k + 1], 0};
    // Prefix characters count only at the very start of the word.
    if (!CC_Find(gbk::kChineseNumeral, unit) && !(k == 0 && CC_Find(gbk::kChineseNumPrefix, unit))) return false;
    k += 2;
  }
  return true;
}

bool IsYearTime(const char* sNum, int length) {
  if (!sNum) return false;
  const size_t n = length > 0 ? static_cast<size_t>(length) : strlen(sNum);
  // n / 2 is the number of two-byte characters, so all of them must be year digits: 8 bytes need a
  // count of 4.
  if (n > 2 && GetCharCount(gbk::kYearDigit, sNum, n) == n / 2) return true;
  // Two-byte years need a first character above '4' in this test, so "98" passes and "12" does
  // not.
  if (IsAllSingleByte(reinterpret_cast<const unsigned char*>(sNum), n) && (n == 4 || (n == 2 && sNum[0] > '4')))
    return true;
  if (n > 5 && IsAllNum(sNum, n)) return true;
  // Four two-byte characters of which exactly two are in the set.
  if (n == 8 && GetCharCount(gbk::kYearThousand, sNum, n) == 2) return true;
  return n == 2 && GetCharCount(gbk::kYearThousandShort, sNum, n) == 1;
}

bool IsDayTime(const char* sNum, unsigned nLen) {
  if (!sNum) return false;
  const size_t n = nLen ? nLen : strlen(sNum);
  // At most three two-byte characters: 6 bytes need a count of 3.
  if (n <= 6 && GetCharCount(gbk::kDayDigit, sNum, n) == n / 2) return true;
  return n <= 2 && GetCharCount("0123456789", sNum, n) == n;
}

// ---- Foreign names -------------------------------------------------------------------------

namespace {

struct ForeignCounts {
  size_t western, russian, japanese;
};

// A character that stands in more than one set is counted in each of them.
ForeignCounts CountForeign(const char* sWord) {
  return {GetCharCount(gbk::kForeignWestern, sWord, 0), GetCharCount(gbk::kForeignRussian, sWord, 0),
          GetCharCount(gbk::kForeignJapanese, sWord, 0)};
}

}  // namespace

// The largest of the three counts, not their sum, so a word mixed from several sets scores lower
// than its length.
size_t GetForeignCharCount(const char* sWord) {
  if (!sWord) return 0;
  ForeignCounts c = CountForeign(sWord);
  size_t best = c.western > c.japanese ? c.western : c.japanese;
  return best > c.russian ? best : c.russian;
}

// 0 is western, 1 Russian, 2 Japanese. Only a strictly larger count changes the type, so ties keep
// the earlier one; null or a word without such characters also gives 0.
int GetForeignType(const char* sWord) {
  if (!sWord) return 0;
  ForeignCounts c = CountForeign(sWord);
  int type = 0;
  size_t best = c.western;
  if (c.russian > best) {
    type = 1;
    best = c.russian;
  }
  if (c.japanese > best) type = 2;
  return type;
}

bool IsForeign(const char* sWord) {
  if (!sWord) return false;
  size_t len = strlen(sWord);
  return len > 2 || GetForeignCharCount(sWord) * 2 >= len;
}

// All characters must come from one and the same set: a word of three needs a count of 3 for its 6
// bytes. An empty word passes.
bool IsAllForeign(const char* sWord) {
  if (!sWord) return false;
  return GetForeignCharCount(sWord) * 2 == strlen(sWord);
}

// ---- Place-name suffixes -------------------------------------------------------------------

namespace {

struct SuffixEntry {
  const char* text;
  size_t len;
};

constexpr size_t kSuffixCount = sizeof(gbk::kPlaceSuffixes) / sizeof(gbk::kPlaceSuffixes[0]);

// The place suffixes with their lengths, worked out by the compiler.
constexpr auto MakeSuffixTable() {
  struct Table {
    SuffixEntry entries[kSuffixCount];
    const SuffixEntry* begin() const { return entries; }
    const SuffixEntry* end() const { return entries + kSuffixCount; }
  } table{};
  // The lengths are counted by hand because strlen is not a constexpr function in standard C++.
  for (size_t i = 0; i < kSuffixCount; ++i) {
    size_t n = 0;
    while (gbk::kPlaceSuffixes[i][n]) ++n;
    table.entries[i] = {gbk::kPlaceSuffixes[i], n};
  }
  return table;
}

constexpr auto kSuffixTable = MakeSuffixTable();

}  // namespace

// Splits a place name into stem and suffix: a 6-byte word with a 2-byte suffix gives 4 and 2
// bytes. Without a suffix the stem is the whole word and the suffix empty. The result is true in
// every case, so callers must look at sPostfix to learn whether one was found.
bool PostfixSplit(const char* sWord, char* sWordRet, char* sPostfix) {
  if (!sWord) {
    if (sWordRet) *sWordRet = 0;
    if (sPostfix) *sPostfix = 0;
    return true;
  }
  const size_t len = strlen(sWord);
  size_t suffixLen = 0;
  // The first match in table order wins, so where one suffix is the tail of another the longer
  // must stand earlier to be found.
  for (const SuffixEntry& e : kSuffixTable) {
    // Compare the last two bytes first: most suffixes fail there.
    if (e.len <= len && sWord[len - 1] == e.text[e.len - 1] && memcmp(sWord + len - e.len, e.text, e.len) == 0) {
      suffixLen = e.len;
      break;
    }
  }
  // Only when no listed suffix fits is the last two-byte character tried by itself.
  if (!suffixLen && len >= 2) {
    const char last[3] = {sWord[len - 2], sWord[len - 1], 0};
    if (CC_Find(gbk::kPlaceSuffixChar, last)) suffixLen = 2;
  }
  // The suffix first: sWordRet may be sWord itself.
  if (sPostfix) {
    memmove(sPostfix, sWord + len - suffixLen, suffixLen);
    sPostfix[suffixLen] = 0;
  }
  if (sWordRet) {
    // With sWordRet equal to sWord the two ranges overlap, which memmove allows and memcpy does
    // not.
    memmove(sWordRet, sWord, len - suffixLen);
    sWordRet[len - suffixLen] = 0;
  }
  return true;
}
