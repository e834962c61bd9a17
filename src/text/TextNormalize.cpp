#include "text/TextNormalize.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text/CharClass.h"
#include "text/GbkSets.h"

namespace {

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
inline bool AsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
inline bool AsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
inline bool AsciiLetter(unsigned char c) { return AsciiUpper(c) || AsciiLower(c); }
inline bool AsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool BlankByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline char Lower(unsigned char c) { return static_cast<char>(AsciiUpper(c) ? c + ('a' - 'A') : c); }

// Full-width digit (A3B0..A3B9) as ASCII, or 0.
inline char FullWidthDigit(unsigned char lead, unsigned char trail) {
  return (lead == 0xA3 && trail >= 0xB0 && trail <= 0xB9) ? static_cast<char>(trail - 0x80) : 0;
}

// Full-width letter (A3C1..A3DA, A3E1..A3FA) as the ASCII letter of the same case, or 0.
inline char FullWidthLetter(unsigned char lead, unsigned char trail) {
  if (lead != 0xA3) return 0;
  if ((trail >= 0xC1 && trail <= 0xDA) || (trail >= 0xE1 && trail <= 0xFA)) return static_cast<char>(trail - 0x80);
  return 0;
}

// Folds ASCII letters of the first nLen bytes, stepping over two-byte GBK characters.
void LowerAsciiLetters(char* s, size_t nLen) {
  for (size_t i = 0; i < nLen;) {
    if ((U(s[i]) & 0x80) && i + 1 < nLen) {
      i += 2;
    } else {
      s[i] = Lower(U(s[i]));
      ++i;
    }
  }
}

bool WriteCodeList(const char* sFileName, int nFirstLead) {
  if (!sFileName) return false;
  FILE* fp = fopen(sFileName, "wt");
  if (!fp) return false;
  bool ok = true;
  for (int lead = nFirstLead; lead <= 254 && ok; ++lead) {
    for (int trail = 161; trail <= 254 && ok; ++trail) ok = fprintf(fp, "%c%c,%d,%d\n", lead, trail, lead, trail) > 0;
  }
  if (fclose(fp) != 0) ok = false;
  return ok;
}

}  // namespace

namespace {

// The single-byte marks WordStandard keeps: + - { } ; and line ends.
inline bool KeptMark(unsigned char c) {
  return c == '+' || c == '-' || c == '{' || c == '}' || c == ';' || c == '\r' || c == '\n';
}

// One unit of WordStandard: the bytes it writes at out (0, 1 or 2) for the unit at in, whose
// length goes to *pUnitLen.
inline size_t StandardUnit(const char* in, char* out, size_t* pUnitLen) {
  const unsigned char c = U(in[0]);
  const bool bTwoByte = (c & 0x80) && in[1];
  if (!bTwoByte) {
    *pUnitLen = 1;
    // Single bytes: letters and digits, a few marks, line ends and a blank before a word stay.
    if (AsciiLetter(c) || AsciiDigit(c) || KeptMark(c) ||
        (c == ' ' && (AsciiLetter(U(in[1])) || AsciiDigit(U(in[1]))))) {
      *out = Lower(c);
      return 1;
    }
    return 0;
  }
  *pUnitLen = 2;
  if (c != 0xA3) {
    // Only full-width forms (lead byte A3) are folded.
    out[0] = in[0];
    out[1] = in[1];
    return 2;
  }
  const unsigned char t = U(in[1]);
  char folded = FullWidthDigit(c, t);
  if (!folded && (folded = FullWidthLetter(c, t)) != 0) folded = Lower(U(folded));
  if (!folded && c == 0xA3 && t > 0xBA) folded = ';';
  if (!folded && c == 0xA3 && t == 0xAB) folded = '+';
  if (folded) {
    *out = folded;
    return 1;
  }
  out[0] = in[0];
  out[1] = in[1];
  return 2;
}

// The characters of eight bytes (four two-byte characters, read as 16-bit lanes: lead byte low,
// trail byte high) that StandardUnit folds: full-width forms, lead A3 with trail AB or from B0 on.
// A lane's top bit is set for each.
inline uint64_t FoldingForms(uint64_t w) {
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  constexpr uint64_t kLanes = 0x0001000100010001ull;
  constexpr uint64_t kTop = 0x8000800080008000ull;
  const uint64_t lead = w & kLow;
  const uint64_t trail = (w >> 8) & kLow;
  // For lane values below 0x100: the top bit of v + 0x7FFF is set where v is not 0, that of
  // v + 0x8000 - t where v >= t.
  const auto nonZero = [](uint64_t v) { return (v + kLanes * 0x7FFF) & kTop; };
  const uint64_t leadA3 = ~nonZero(lead ^ (kLanes * 0xA3)) & kTop;
  const uint64_t trailFolds = ((trail + kLanes * (0x8000 - 0xB0)) & kTop) | (~nonZero(trail ^ (kLanes * 0xAB)) & kTop);
  return leadA3 & trailFolds;
}

}  // namespace

char* WordStandard(char* sWord) {
  if (!sWord) return sWord;
  char* out = sWord;
  size_t nUnit = 0;
  // The output never runs ahead of the input, so one unit's bytes are read before they are written.
  for (const char* in = sWord; *in; in += nUnit) {
    char unit[2];
    const size_t n = StandardUnit(in, unit, &nUnit);
    for (size_t k = 0; k < n; ++k) *out++ = unit[k];
  }
  *out = 0;
  return sWord;
}

void WordStandard(const std::string& sIn, std::string& sOut, std::vector<int>& vecSrcOffset) {
  // The output is never longer than the input: both are sized for it and cut afterwards.
  const char* s = sIn.c_str();
  const size_t nIn = std::strlen(s);
  sOut.resize(nIn);
  vecSrcOffset.resize(nIn);
  char* out = &sOut[0];
  int* offsets = vecSrcOffset.data();
  size_t nOut = 0;
  size_t nUnit = 0;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  for (size_t i = 0; s[i]; i += nUnit) {
    if (i + 8 <= nIn) {
      // Eight high-bit bytes from a unit on are four two-byte characters; without a full-width form
      // that folds (lead byte A3, trail AB or from B0 on) among them they stay as they stand.
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if ((w & kHigh) == kHigh && FoldingForms(w) == 0) {
        std::memcpy(out + nOut, &w, 8);
        for (size_t k = 0; k < 8; ++k) offsets[nOut + k] = static_cast<int>(i + (k & ~size_t{1}));
        nOut += 8;
        nUnit = 8;
        continue;
      }
    }
    const size_t n = StandardUnit(s + i, out + nOut, &nUnit);
    for (size_t k = 0; k < n; ++k) offsets[nOut + k] = static_cast<int>(i);
    nOut += n;
  }
  sOut.resize(nOut);
  vecSrcOffset.resize(nOut);
}

bool QuanJiao2BanJiao(char* sLine) {
  if (!sLine) return false;
  bool bChanged = false;
  char* out = sLine;
  for (const char* in = sLine; *in;) {
    if (!((U(in[0]) & 0x80) && in[1])) {
      *out++ = *in++;
      continue;
    }
    const unsigned char c = U(in[0]), t = U(in[1]);
    char half = FullWidthDigit(c, t);
    if (!half) half = FullWidthLetter(c, t);
    if (!half) {
      const char sChar[3] = {in[0], in[1], 0};
      if (const char* p = CC_Find(gbk::kFullWidthPunct, sChar)) half = gbk::kHalfWidthPunct[(p - gbk::kFullWidthPunct) / 2];
    }
    if (half) {
      *out++ = half;
      bChanged = true;
    } else {
      *out++ = in[0];
      *out++ = in[1];
    }
    in += 2;
  }
  *out = 0;
  return bChanged;
}

bool Delimiter2DictFormat(char cDelemiter, char* sWordRet) {
  if (!sWordRet) return false;
  sWordRet[0] = cDelemiter;
  sWordRet[1] = 0;
  const char* p = cDelemiter ? strchr(gbk::kDictMarks, cDelemiter) : nullptr;
  if (!p) return false;
  memcpy(sWordRet, gbk::kDictMarksFullWidth + 2 * (p - gbk::kDictMarks), 2);
  sWordRet[2] = 0;
  return true;
}

char* StrNormalize(char* sStr) {
  if (!sStr) return nullptr;
  size_t n = 0;  // bytes written
  for (const char* in = sStr; *in; ++in) {
    if (!BlankByte(U(*in))) {
      sStr[n++] = *in;
    } else if (n > 0 && sStr[n - 1] != ' ') {
      sStr[n++] = ' ';
    }
  }
  if (n > 0 && sStr[n - 1] == ' ') --n;
  sStr[n] = 0;
  return sStr;
}

void TextStandard(const char* sText, std::string& sTextStand) {
  sTextStand.clear();
  if (!sText) return;
  size_t n = strlen(sText);
  while (n > 1 && (sText[n - 1] == '\r' || sText[n - 1] == '\n')) --n;
  sTextStand.reserve(n);
  // Whether the last character appended is an ASCII letter; tracked by character, because a GBK
  // trail byte may have the value of a letter.
  bool bLastLetter = false;
  for (size_t i = 0; i < n;) {
    const unsigned char c = U(sText[i]);
    if ((c & 0x80) && i + 1 < n) {
      sTextStand.append(sText + i, 2);
      bLastLetter = false;
      i += 2;
      continue;
    }
    if (!BlankByte(c) || bLastLetter || (i + 1 < n && AsciiLetter(U(sText[i + 1])))) {
      sTextStand.push_back(static_cast<char>(c));
      bLastLetter = AsciiLetter(c);
    }
    ++i;
  }
}

size_t strlen_nospace(const char* sStr) {
  if (!sStr) return 0;
  size_t n = 0;
  for (; *sStr; ++sStr) n += !BlankByte(U(*sStr));
  return n;
}

void toLower(std::string& s) { LowerAsciiLetters(s.data(), s.size()); }

void toLower(char* s, unsigned nLen) {
  if (s) LowerAsciiLetters(s, nLen);
}

bool GB2312_Generate(const char* sFileName) { return WriteCodeList(sFileName, 161); }

bool CC_Generate(const char* sFileName) { return WriteCodeList(sFileName, 176); }
