// A text as the scan engine sees it: the caller's bytes converted to GBK and normalised
// (WordStandard), with the place in the caller's text of every byte the engine scans, so that a
// hit found in the normalised text can be named by the caller's own offsets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "StrTran.h"

struct _tScanHit;

struct ScanText {
  std::string sGbk;           // the caller's text in GBK, before normalising
  std::string sNorm;          // the normalised GBK text the engine scans
  // Per byte of sNorm: caller offset of the character it came from, and after that character.
  // Left empty when the caller's text is sGbk itself: a byte's places are then those of its
  // character in sGbk (vecUnit). Read them through PlaceStart and PlaceEnd.
  std::vector<int> vecStart;
  std::vector<int> vecEnd;
  bool bOwnPlaces = false;   // the caller's text is sGbk: places come from vecUnit
  bool bUtf8Answer = false;  // answers go out in UTF-8 (detected encoding)
  // Per byte of sNorm: where its unit starts in sGbk (WordStandard); working space of
  // PrepareScanText, kept between texts.
  std::vector<int> vecUnit;
  std::vector<int> vecGbkStart, vecGbkEnd;

  int PlaceStart(size_t j) const { return bOwnPlaces ? vecUnit[j] : vecStart[j]; }
  int PlaceEnd(size_t j) const {
    if (!bOwnPlaces) return vecEnd[j];
    const size_t i = static_cast<size_t>(vecUnit[j]);
    return static_cast<int>(i + (static_cast<unsigned char>(sGbk[i]) >= 0x80 && i + 1 < sGbk.size() ? 2 : 1));
  }

  // This text (sNorm set) is a rewriting of src.sNorm by units (pairs: rewritten, source): its
  // bytes take the caller places of the source units they came from.
  void Compose(const ScanText& src, const std::vector<_TermPositionPair>& vecPairs);
  // A hit of sNorm as caller offsets.
  _tScanHit HitAt(const _stTermPosition& hit, std::string_view sKeyword, int nPass) const;
};

// The scan form of a GBK text, the same for texts and keywords: the full-width ASCII forms (row A3)
// as ASCII ("２．５" as "2.5"), ASCII letters in lower case, a run of blanks, tabs and ideographic spaces
// as one blank between ASCII letters or digits and as nothing elsewhere; every other character
// stays as it is, punctuation, line ends and digits included, so that a keyword matches only where
// its own characters stand next to each other. vecUnit gets,
// per output byte, the offset in sIn of the unit it came from (a unit is one byte, or two when the
// first has the high bit set and a second follows).
void ScanStandard(const std::string& sIn, std::string& sOut, std::vector<int>& vecUnit);
// The scan form of a keyword.
std::string ScanStandardKeyword(const std::string& sWord);
// The scan form of a keyword with its letters in the case written ("ＵＳＡ" and "USA" as "USA"):
// the keyword as reports name it. Its scan form is ScanStandardKeyword's, and it is as long.
std::string ScanWrittenKeyword(const std::string& sWord);

// Converts and normalises a caller's text. With bCallerEncoding the text is in the library's
// encoding (VorskEncodeType()), else GBK already.
void PrepareScanText(const char* sText, bool bCallerEncoding, ScanText& text);
// A GBK text in the caller's encoding (UTF-8 when bUtf8Answer and no translator exists).
std::string GbkTextToCaller(const std::string& sGbk, bool bUtf8Answer);
// The same into sOut, whose room is used again (no new allocation for an answer of a size met before).
void GbkTextToCaller(const std::string& sGbk, bool bUtf8Answer, std::string& sOut);
// A text of the caller's encoding in GBK (the detected encoding for -1), no places kept.
std::string CallerTextToGbk(const char* sText);

// The rule prefixes of the glyph and pinyin passes, "[形变]" and "[音变]" (GBK): for BIG5 callers
// written with the traditional 變, which BIG5 holds, so that they survive the answer's conversion.
const char* GlyphRulePrefix();
const char* SoundRulePrefix();
