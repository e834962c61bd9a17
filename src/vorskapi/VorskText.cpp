/*
 * Brings texts and keywords into the form in which the scan engine compares them, and keeps track
 * of where each scanned byte came from. PrepareScanText converts a text to GBK where needed,
 * AlignConverted rebuilds the source range of each GBK byte, and ScanStandard normalises the
 * result and records its units. Chaining the two maps gives the caller offsets that HitAt reads
 * for a hit and that Compose hands on to a rewritten text. Keywords pass through the same
 * ScanStandard, because a match needs both sides in one form. GbkTextToCaller leads back from GBK
 * to the caller's encoding.
 */
#include "VorskText.h"

#include <algorithm>
#include <cstring>

#include "Vorsk.h"
#include "VorskGlobals.h"
#include "base/CallerEncoding.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "encoding/Utf8.h"

namespace {

// True only when at least one multi-byte sequence occurs and each one is complete. Plain ASCII
// gives false, so PrepareScanText takes such a text as it stands, without conversion.
bool WellFormedUtf8(const char* s, size_t n) {
  bool bHigh = false;
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    bHigh = true;
    const size_t len = Utf8SequenceLength(c);
    // A length of 1 for a high byte means that it cannot start a sequence; the second test stops
    // the loop below from reading past n.
    if (len == 1 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if (!IsUtf8Continuation(static_cast<unsigned char>(s[i + k]))) return false;
    }
    i += len;
  }
  return bHigh;
}

// Places of the bytes of a converted text in its source: every source character became one GBK
// character, except runs that could not be converted, which became "^^", one blank per character
// and "^^". A UTF-8 byte-order mark of the source was dropped.
void AlignConverted(const std::string& sSrc, bool bSrcUtf8, const std::string& sGbk, std::vector<int>& vecStart,
                    std::vector<int>& vecEnd) {
  const int nSrc = static_cast<int>(sSrc.size());
  // Bytes the walk never reaches keep an empty range at the end of the source.
  vecStart.assign(sGbk.size(), nSrc);
  vecEnd.assign(sGbk.size(), nSrc);
  size_t s = 0, g = 0;
  // The dropped mark has no GBK bytes, so without this skip every later place would be one
  // character too early.
  if (bSrcUtf8 && sSrc.compare(0, 3, "\xEF\xBB\xBF") == 0) s = 3;
  auto srcLen = [&](size_t at) -> size_t {
    const unsigned char c = static_cast<unsigned char>(sSrc[at]);
    size_t n = c < 0x80 ? 1 : bSrcUtf8 ? Utf8SequenceLength(c) : 2;
    // A character cut off by the end of the text counts only the bytes that are left.
    return std::min(n, sSrc.size() - at);
  };
  auto set = [&](size_t at, size_t from, size_t to) {
    vecStart[at] = static_cast<int>(from);
    vecEnd[at] = static_cast<int>(to);
  };
  while (g < sGbk.size() && s < sSrc.size()) {
    const unsigned char sc = static_cast<unsigned char>(sSrc[s]);
    // A "^^" opens a failed run only opposite a high source byte; one the caller typed faces an
    // ASCII '^' and is aligned like other characters.
    if (sc >= 0x80 && sGbk.compare(g, 2, "^^") == 0) {
      // Two unconvertible three-byte characters at offset 6 appear as "^^", two blanks and "^^":
      // the opening mark gets the empty range 6 to 6, the blanks 6 to 9 and 9 to 12, the closing
      // mark the whole run, 6 to 12.
      const size_t runStart = s;
      set(g, s, s);
      set(g + 1, s, s);
      g += 2;
      while (g < sGbk.size() && sGbk[g] == ' ' && s < sSrc.size() && static_cast<unsigned char>(sSrc[s]) >= 0x80) {
        set(g, s, s + srcLen(s));
        s += srcLen(s);
        ++g;
      }
      if (sGbk.compare(g, 2, "^^") == 0) {
        set(g, runStart, s);
        set(g + 1, runStart, s);
        g += 2;
      }
      continue;
    }
    // Both bytes of a GBK character get the full range of its source character: a three-byte UTF-8
    // character at 0 gives 0 to 3 twice.
    const size_t gl = static_cast<unsigned char>(sGbk[g]) >= 0x80 && g + 1 < sGbk.size() ? 2 : 1;
    const size_t sl = srcLen(s);
    for (size_t k = 0; k < gl; ++k) set(g + k, s, s + sl);
    g += gl;
    s += sl;
  }
}

// Whether the unit of n bytes at p is blank space (blank, tab, ideographic space).
inline bool BlankUnit(const unsigned char* p, size_t n) {
  return n == 1 ? (p[0] == ' ' || p[0] == '\t') : (p[0] == 0xA1 && p[1] == 0xA1);
}

inline bool AsciiWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the unit at p (a text of n bytes from p) is an ASCII letter or digit, full-width ones
// included.
inline bool AsciiWordUnit(const unsigned char* p, size_t n) {
  // Nothing follows a run of blanks at the end of the text, so that run is dropped.
  if (n == 0) return false;
  if (p[0] < 0x80) return AsciiWordByte(p[0]);
  // A3 C1 is the full-width A: C1 less 80 is 41, the ASCII letter.
  return n > 1 && p[0] == 0xA3 && p[1] >= 0xA1 && AsciiWordByte(static_cast<unsigned char>(p[1] - 0x80));
}

}  // namespace

void ScanStandard(const std::string& sIn, std::string& sOut, std::vector<int>& vecUnit) {
  const auto* s = reinterpret_cast<const unsigned char*>(sIn.c_str());
  // The text ends at its first NUL, even when sIn is longer.
  const size_t nIn = std::strlen(sIn.c_str());
  // No branch writes more bytes than it reads, so the input's length is room enough for both
  // outputs, which are cut to size at the end.
  sOut.resize(nIn);
  vecUnit.resize(nIn);
  char* out = &sOut[0];
  int* unit = vecUnit.data();
  size_t nOut = 0;
  for (size_t i = 0; i < nIn;) {
    // Runs of two-byte characters other than blank space and full-width ASCII (most of a Chinese
    // text) are copied as they stand.
    while (i + 1 < nIn && s[i] >= 0x80 && s[i] != 0xA3 && (s[i] != 0xA1 || s[i + 1] != 0xA1)) {
      unit[nOut] = static_cast<int>(i);
      unit[nOut + 1] = static_cast<int>(i);
      out[nOut] = static_cast<char>(s[i]);
      out[nOut + 1] = static_cast<char>(s[i + 1]);
      nOut += 2;
      i += 2;
    }
    // The run above may have used up the text, and s[i] would then be the terminator.
    if (i >= nIn) break;
    const unsigned char c = s[i];
    // A lone high byte at the very end is a unit of one byte and is copied unchanged further down.
    const size_t n = c >= 0x80 && i + 1 < nIn ? 2 : 1;
    if (BlankUnit(s + i, n)) {
      // A run of blank space stays (as one blank) only between ASCII letters or digits: "red car",
      // but "中国" for "中 国".
      size_t j = i;
      while (j < nIn) {
        const size_t m = s[j] >= 0x80 && j + 1 < nIn ? 2 : 1;
        if (!BlankUnit(s + j, m)) break;
        j += m;
      }
      if (nOut > 0 && AsciiWordByte(static_cast<unsigned char>(out[nOut - 1])) && AsciiWordUnit(s + j, nIn - j)) {
        // The kept blank takes the place where its run starts: "red   car" becomes "red car" with
        // units 0, 1, 2, 3, 6, 7, 8, so a hit on all of it still spans the nine source bytes.
        unit[nOut] = static_cast<int>(i);
        out[nOut++] = ' ';
      }
      i = j;
      continue;
    }
    if (n == 2) {
      const unsigned char t = s[i + 1];
      unit[nOut] = static_cast<int>(i);
      if (c == 0xA3 && t >= 0xA1 && t <= 0xFE) {
        // Full-width ASCII (row A3), letters lower-cased like ASCII ones.
        const unsigned char a = static_cast<unsigned char>(t - 0x80);
        // Two input bytes become one output byte with one unit entry: A3 C1 gives 'a', A3 B5 gives
        // '5'.
        out[nOut++] = static_cast<char>(a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a);
      } else {
        unit[nOut + 1] = static_cast<int>(i);
        out[nOut] = static_cast<char>(c);
        out[nOut + 1] = static_cast<char>(t);
        nOut += 2;
      }
      i += 2;
      continue;
    }
    unit[nOut] = static_cast<int>(i);
    out[nOut++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    ++i;
  }
  sOut.resize(nOut);
  vecUnit.resize(nOut);
}

std::string ScanStandardKeyword(const std::string& sWord) {
  std::string sOut;
  std::vector<int> vecUnit;
  ScanStandard(sWord, sOut, vecUnit);
  return sOut;
}

std::string ScanWrittenKeyword(const std::string& sWord) {
  std::string sOut;
  std::vector<int> vecUnit;
  ScanStandard(sWord, sOut, vecUnit);
  for (size_t j = 0; j < sOut.size(); ++j) {
    const unsigned char c = static_cast<unsigned char>(sOut[j]);
    if (c < 'a' || c > 'z') continue;
    // A letter comes from one ASCII byte or from a full-width letter (row A3): its source's case.
    const size_t i = static_cast<size_t>(vecUnit[j]);
    const unsigned char src = static_cast<unsigned char>(sWord[i]);
    const unsigned char letter = src == 0xA3 && i + 1 < sWord.size() ? static_cast<unsigned char>(sWord[i + 1] - 0x80) : src;
    // Only the case changes, in place, so length and units stay valid. The second byte of a
    // two-byte character can also lie in a to z, but its unit starts with a high byte, which
    // yields no capital here, and it stays as it is.
    if (letter >= 'A' && letter <= 'Z') sOut[j] = static_cast<char>(letter);
  }
  return sOut;
}

// src must be another object with its places already filled, since this text's own places are
// overwritten before the source's are read.
void ScanText::Compose(const ScanText& src, const std::vector<_TermPositionPair>& vecPairs) {
  const int nEnd = src.sNorm.empty() ? 0 : src.PlaceEnd(src.sNorm.size() - 1);
  // Bytes that no valid pair covers keep an empty range at the end of the source's last character.
  vecStart.assign(sNorm.size(), nEnd);
  vecEnd.assign(sNorm.size(), nEnd);
  bOwnPlaces = false;
  bUtf8Answer = src.bUtf8Answer;
  for (const _TermPositionPair& pair : vecPairs) {
    const long long ss = pair.second.iStartPos, sl = pair.second.nWordLen;
    // Pairs pointing outside the source are skipped; the sum is taken in long long so that it
    // cannot wrap before the comparison.
    if (ss < 0 || sl <= 0 || ss + sl > static_cast<long long>(src.sNorm.size())) continue;
    const int from = src.PlaceStart(static_cast<size_t>(ss));
    const int to = src.PlaceEnd(static_cast<size_t>(ss + sl - 1));
    // Each byte of the rewritten unit gets the range of the whole source unit. A negative start
    // ends the loop at once, a unit running past sNorm is clipped, and a later pair overwrites an
    // earlier one.
    for (long long j = pair.first.iStartPos; j >= 0 && j < pair.first.iStartPos + pair.first.nWordLen &&
                                             j < static_cast<long long>(sNorm.size());
         ++j) {
      vecStart[static_cast<size_t>(j)] = from;
      vecEnd[static_cast<size_t>(j)] = to;
    }
  }
}

_tScanHit ScanText::HitAt(const _stTermPosition& hit, std::string_view sKeyword, int nPass) const {
  _tScanHit out;
  out.nKeyID = hit.nHandle;
  out.sKeyword.assign(sKeyword.data(), sKeyword.size());
  out.nGbkOffset = hit.iStartPos;
  out.nGbkLength = hit.nWordLen;
  out.nPass = nPass;
  // A hit outside sNorm still reports its GBK position, but its caller offset and length stay as
  // _tScanHit initialises them.
  if (hit.iStartPos >= 0 && hit.nWordLen > 0 &&
      static_cast<size_t>(hit.iStartPos) + static_cast<size_t>(hit.nWordLen) <= sNorm.size()) {
    const int from = PlaceStart(static_cast<size_t>(hit.iStartPos));
    const int to = PlaceEnd(static_cast<size_t>(hit.iStartPos + hit.nWordLen - 1));
    out.nOffset = static_cast<size_t>(from);
    // Places of a composed text need not rise from byte to byte; a negative difference would turn
    // into a huge size_t.
    out.nLength = static_cast<size_t>(std::max(to - from, 0));
  }
  return out;
}

void PrepareScanText(const char* sText, bool bCallerEncoding, ScanText& text) {
  if (sText == nullptr) sText = "";
  std::string& sGbk = text.sGbk;
  sGbk.clear();
  std::vector<int>& vecStart = text.vecGbkStart;
  std::vector<int>& vecEnd = text.vecGbkEnd;
  text.bUtf8Answer = false;
  bool bAligned = false;
  if (bCallerEncoding && VorskCodeTranslator() != nullptr) {
    const std::string sSrc = sText;
    VorskCodeTranslator()->CodeToGBK(sSrc.c_str(), sGbk);
    AlignConverted(sSrc, IsUtf8Encoding(VorskCodeTranslator()->GetEncodeType()), sGbk, vecStart, vecEnd);
    bAligned = true;
  } else if (bCallerEncoding && VorskEncodeType() == kEncodeDetect) {
    // With detection on, answers are UTF-8 whatever encoding the text turns out to have.
    text.bUtf8Answer = true;
    const std::string sSrc = sText;
    const int nType = CodeTrans_CodeDetect(sSrc.data(), sSrc.size());
    // The library's detector decides first; the check of our own is asked only when it names no
    // type.
    const bool bUtf8 = nType == kCodeTypeUTF8 || (nType == kCodeTypeNone && WellFormedUtf8(sSrc.data(), sSrc.size()));
    if (bUtf8 || nType == kCodeTypeBig5) {
      sGbk.assign(2 * sSrc.size() + 1, '\0');
      size_t nWritten = sGbk.size() - 1;
      CodeTrans_ToAnsi(bUtf8 ? kCodeTypeUTF8 : kCodeTypeBig5, sSrc.data(), sSrc.size(), &sGbk[0], nWritten);
      sGbk.resize(std::min(nWritten, sGbk.size()));
      // Padding behind the first NUL must go before AlignConverted, which sizes its maps by sGbk.
      sGbk.resize(std::strlen(sGbk.c_str()));
      AlignConverted(sSrc, bUtf8, sGbk, vecStart, vecEnd);
      bAligned = true;
    }
  }
  std::vector<int>& vecUnit = text.vecUnit;
  if (!bAligned) sGbk.assign(sText);
  ScanStandard(sGbk, text.sNorm, vecUnit);
  // A text taken as it stands needs no places of its own: a unit's place is its character's.
  text.bOwnPlaces = !bAligned;
  if (!bAligned) {
    // A ScanText is used again for other texts, so places from an earlier one are removed.
    text.vecStart.clear();
    text.vecEnd.clear();
    return;
  }
  text.vecStart.resize(text.sNorm.size());
  text.vecEnd.resize(text.sNorm.size());
  // Chains normalised byte to GBK unit to source. For UTF-8 "中A" the GBK bytes have starts 0, 0, 3
  // and ends 3, 3, 4; the units 0, 0, 2 then give the same starts and ends for the normalised
  // "中a".
  for (size_t j = 0; j < vecUnit.size(); ++j) {
    const size_t i = static_cast<size_t>(vecUnit[j]);
    const size_t n = static_cast<unsigned char>(sGbk[i]) >= 0x80 && i + 1 < sGbk.size() ? 2 : 1;
    text.vecStart[j] = vecStart[i];
    text.vecEnd[j] = vecEnd[i + n - 1];
  }
}

std::string GbkTextToCaller(const std::string& sGbk, bool bUtf8Answer) {
  std::string sOut;
  GbkTextToCaller(sGbk, bUtf8Answer, sOut);
  return sOut;
}

void GbkTextToCaller(const std::string& sGbk, bool bUtf8Answer, std::string& sOut) {
  if (VorskCodeTranslator() != nullptr) {
    VorskCodeTranslator()->GBKToCode(sGbk.c_str(), sOut);
  } else if (bUtf8Answer || VorskEncodeType() == kEncodeDetect) {
    // sOut must not be the same string as sGbk, which is read only after this assignment.
    sOut.assign(4 * sGbk.size() + 1, '\0');
    size_t nWritten = sOut.size() - 1;
    CodeTrans_ToUtf8(kCodeTypeGBK, sGbk.data(), sGbk.size(), &sOut[0], nWritten);
    sOut.resize(std::min(nWritten, sOut.size()));
  } else {
    sOut = sGbk;
  }
}

std::string CallerTextToGbk(const char* sText) {
  const std::string sSrc = sText != nullptr ? sText : "";
  std::string sGbk;
  if (VorskCodeTranslator() != nullptr) {
    VorskCodeTranslator()->CodeToGBK(sSrc.c_str(), sGbk);
    return sGbk;
  }
  if (VorskEncodeType() == kEncodeDetect) {
    sGbk.assign(2 * sSrc.size() + 1, '\0');
    size_t nWritten = sGbk.size() - 1;
    // No type is settled beforehand here: kCodeTypeNone goes to the converter, while
    // PrepareScanText names UTF-8 or BIG5 itself.
    CodeTrans_ToAnsi(kCodeTypeNone, sSrc.data(), sSrc.size(), &sGbk[0], nWritten);
    sGbk.resize(std::min(nWritten, sGbk.size()));
    return sGbk;
  }
  return sSrc;
}

const char* GlyphRulePrefix() {
  // Both literals are GBK and differ only in the second character, B1 E4 (变) or D7 83 (變).
  return VorskEncodeType() == kEncodeBIG5 ? "[\xD0\xCE\xD7\x83]" : "[\xD0\xCE\xB1\xE4]";
}

const char* SoundRulePrefix() {
  return VorskEncodeType() == kEncodeBIG5 ? "[\xD2\xF4\xD7\x83]" : "[\xD2\xF4\xB1\xE4]";
}
