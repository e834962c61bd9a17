// The pinyin pass of the scan engine: the text transcribed into toneless pinyin and scanned
// against the pinyin spellings of the dictionary's keywords; a hit whose characters differ from
// the keyword is a sound variant.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <shared_mutex>

#include "Pinyin.h"
#include "Vorsk.h"
#include "VorskData.h"
#include "VorskText.h"
#include "VorskGlobals.h"
#include "core/TAVRO.h"
#include "lexicon/WordLookup.h"
#include "text/LineCut.h"

namespace {


bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The unigram probability above which a one-character word counts as one of the most common.
constexpr double kCommonCharProb = 0.001;

bool AllTwoByte(const char* p, size_t n) {
  for (size_t i = 0; i < n; i += 2) {
    if (static_cast<unsigned char>(p[i]) < 0x80 || i + 1 >= n) return false;
  }
  return n > 0;
}

// Whether a sound-alike of a keyword at bytes nStart..nEnd of the scan text is no evidence of an
// evasion: Chinese characters of another count than the keyword's (one "xian" for the two of
// "xi an"), or the text's own words there are dictionary words: the span is one (背景 for 北京),
// or a dictionary word of the text runs across its start or end (对香 of 对香港, 的国 of 的国家),
// or the span holds one of the most common one-character words.
// Written pinyin is always evidence; without the core's tables only the count is checked.
bool NoSoundEvidence(const std::string& sText, size_t nStart, size_t nEnd, const std::string& sKeyword) {
  if (!AllTwoByte(sText.data() + nStart, nEnd - nStart)) return false;
  if (AllTwoByte(sKeyword.data(), sKeyword.size()) && sKeyword.size() != nEnd - nStart) return true;
  if (IsDictWord(sText.substr(nStart, nEnd - nStart).c_str())) return true;
  // A number written in Chinese numerals (十五 for 事务) is the text's own word.
  static const std::string kNumerals = "\xC1\xE3\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB"
                                       "\xBE\xC5\xCA\xAE\xB0\xD9\xC7\xA7\xCD\xF2\xD2\xDA\xBC\xB8\xC1\xBD";
  bool bNumber = true;
  for (size_t i = nStart; i < nEnd && bNumber; i += 2) {
    bool bNumeral = false;
    for (size_t k = 0; k < kNumerals.size() && !bNumeral; k += 2) bNumeral = sText.compare(i, 2, kNumerals, k, 2) == 0;
    bNumber = bNumeral;
  }
  if (bNumber) return true;
  // A span holding one of the most common words of one character (的, 是, 一, 在 ...) is read as
  // those words: "的一" is no 得以.
  for (size_t i = nStart; i < nEnd; i += 2) {
    if (WordUniProb(sText.substr(i, 2).c_str()) > kCommonCharProb) return true;
  }
  constexpr size_t kMaxWord = 8;  // bytes: words of up to four characters
  const size_t from = nStart >= kMaxWord - 2 ? nStart - (kMaxWord - 2) : 0;
  for (size_t a = from; a < nEnd; a += 2) {
    if (!AllTwoByte(sText.data() + a, 2)) continue;
    for (size_t len = 4; len <= kMaxWord && a + len <= sText.size(); len += 2) {
      const size_t b = a + len;
      const bool bAcrossStart = a < nStart && b > nStart && b < nEnd + 2 && b <= nEnd + kMaxWord;
      const bool bAcrossEnd = a > nStart && a < nEnd && b > nEnd;
      if (!(bAcrossStart && b != nEnd) && !bAcrossEnd) continue;
      if (!AllTwoByte(sText.data() + a, len)) break;
      if (IsDictWord(sText.substr(a, len).c_str())) return true;
    }
  }
  return false;
}

// A word of the core's segmentation of a text: its bytes.
struct TextWord {
  int nStart;
  int nEnd;
};

// The words the core's segmenter makes of a GBK text, without the caller's user words (a keyword
// added as a user word would be its own evidence), in text order. Empty without a started core.
std::vector<TextWord> SegmentedWords(const std::string& sText) {
  std::vector<TextWord> vecWords;
  if (!CoreIsActive()) return vecWords;
  int nCount = 0;
  const result_t* pWords = TAVRO_ParagraphProcessA(sText.c_str(), &nCount, false);
  for (int k = 0; pWords != nullptr && k < nCount; ++k) {
    const result_t& word = pWords[k];
    vecWords.push_back(TextWord{word.start, word.start + word.length});
  }
  std::sort(vecWords.begin(), vecWords.end(), [](const TextWord& a, const TextWord& b) { return a.nStart < b.nStart; });
  return vecWords;
}

// The least count of a pair of one-character words in the core's bigram table that makes the pair
// ordinary text.
constexpr int kOrdinaryPairFreq = 1;

// Whether the text's own words at bytes nStart..nEnd stand for themselves, so that their sound is
// no evidence of the keyword: a word of two characters or more of the core's segmentation overlaps
// the span (背景 where 北京 sounds, 香港 of 对香港 where 对象 sounds, a name), or the span's
// one-character words make pairs the bigram table knows (几位, 使其). Where the core has no word
// of the span and its characters make no known pair (白跳), the sound may stand for the keyword.
bool OwnWordsAt(const std::string& sText, const std::vector<TextWord>& vecWords, size_t nStart, size_t nEnd) {
  auto it = std::lower_bound(vecWords.begin(), vecWords.end(), static_cast<int>(nEnd),
                             [](const TextWord& w, int nAt) { return w.nStart < nAt; });
  std::string sNext;
  while (it != vecWords.begin()) {
    --it;
    // Words are in text order and do not overlap: none further back reaches the span.
    if (it->nEnd <= static_cast<int>(nStart)) break;
    if (it->nEnd - it->nStart >= 4) return true;
    std::string sWord = sText.substr(static_cast<size_t>(it->nStart), static_cast<size_t>(it->nEnd - it->nStart));
    if (it->nStart >= static_cast<int>(nStart) && !sNext.empty() &&
        WordPairFreq(sWord.c_str(), sNext.c_str()) >= kOrdinaryPairFreq) {
      return true;
    }
    sNext = it->nStart >= static_cast<int>(nStart) ? std::move(sWord) : std::string();
  }
  return false;
}

// Whether two GBK texts of Chinese characters have a character in common.
bool SharesCharacter(const std::string& a, const std::string& b) {
  if (!AllTwoByte(a.data(), a.size()) || !AllTwoByte(b.data(), b.size())) return false;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    for (size_t k = 0; k + 1 < b.size(); k += 2) {
      if (a.compare(i, 2, b, k, 2) == 0) return true;
    }
  }
  return false;
}

// Whether the keyword would fit where its sound stands: the bigram table knows it after the word
// before the span or before the word after it (a sound-alike without any of the keyword's own
// characters, 试映 for 适应, is evidence only there).
bool KeywordFitsAt(const std::string& sText, const std::vector<TextWord>& vecWords, size_t nStart, size_t nEnd,
                   const std::string& sKeyword) {
  auto it = std::lower_bound(vecWords.begin(), vecWords.end(), static_cast<int>(nStart),
                             [](const TextWord& w, int nAt) { return w.nStart < nAt; });
  auto text = [&](const TextWord& w) {
    return sText.substr(static_cast<size_t>(w.nStart), static_cast<size_t>(w.nEnd - w.nStart));
  };
  if (it != vecWords.begin() && std::prev(it)->nEnd == static_cast<int>(nStart) &&
      WordPairFreq(text(*std::prev(it)).c_str(), sKeyword.c_str()) > 0) {
    return true;
  }
  while (it != vecWords.end() && it->nStart < static_cast<int>(nEnd)) ++it;
  return it != vecWords.end() && it->nStart == static_cast<int>(nEnd) && WordPairFreq(sKeyword.c_str(), text(*it).c_str()) > 0;
}

}  // namespace

const char* CVorsk::ScanDetailPinyin(const char* sContent, _tScanResult& result, int nScanMode) {
  result.reset();
  return ScanPinyin(sContent, result, nScanMode);
}

const char* CVorsk::ScanPinyin(const char* sContent, _tScanResult& result, int nScanMode) {
  ClearHits();
  m_sResult.clear();
  if (m_pVorskData == nullptr) return m_sResult.c_str();
  std::shared_lock<std::shared_mutex> dictLock(m_pVorskData->GetLock());
  ResizeHitTable();
  ScanText text;
  PrepareScanText(sContent, false, text);
  return ScanPinyinText(text, result, nScanMode);
}

const char* CVorsk::ScanPinyinText(const ScanText& text, _tScanResult& result, int nScanMode) {
  m_sResult.clear();
  result.illegal.scan_val = 0;
  const CStrTran* pMap = m_pVorskData->PY2Word();
  const CPDAT* pKeyDict = m_pVorskData->KeyDict();
  if (g_pPinyin == nullptr || !g_pPinyin->IsLoaded() || pMap == nullptr || !pMap->IsLoaded() || pKeyDict == nullptr) {
    return m_sResult.c_str();
  }
  const std::string& sText = text.sNorm;
  std::string sPinyin, sInitials;
  std::vector<_TermPositionPair> vecPairs;
  g_pPinyin->Hanzi2Pinyin(sText.c_str(), sPinyin, sInitials, vecPairs);
  std::vector<_stTermPosition> vecHits;
  pMap->GetSrcDict()->MMScanPosition(sPinyin.c_str(), vecHits, 2);
  if (vecHits.empty()) return m_sResult.c_str();

  const CWordList* pClassList = m_pVorskData->ClassWordList();
  const CPOS* pKeyPOS = m_pVorskData->KeyPOS();
  const bool bDetail = sPinyin.size() > 1024 && nScanMode != 3;
  // The core's words of the text, made when the first sound-alike of Chinese characters needs them.
  std::vector<TextWord> vecWords;
  bool bSegmented = false;
  for (size_t k = 0; k < vecHits.size(); ++k) {
    const _stTermPosition& hit = vecHits[k];
    const char* sSpelling = pMap->GetSrcWordList()->GetWord(hit.nHandle);
    if (sSpelling == nullptr) continue;
    if (hit.nWordLen <= 3 && !IsValidPinyinAbbrev(sText.c_str(), sSpelling)) continue;
    const std::string sKeyword = pMap->SrcID2Dsn(hit.nHandle);
    const int nKeyID = pKeyDict->Find(sKeyword.c_str());
    // A keyword deleted since the map was built is not reported.
    if (nKeyID < 0) continue;
    _stTermPosition span;
    if (!GetMappedSpan(vecPairs, hit, sText.size(), span)) continue;
    const std::string sSource = sText.substr(static_cast<size_t>(span.iStartPos), static_cast<size_t>(span.nWordLen));
    if (EqualIgnoringAsciiCase(sSource, sKeyword)) continue;
    // A sound-alike is evidence only where the text's own word there is no dictionary word: 背景
    // sounds like 北京 but is an ordinary word.
    if (NoSoundEvidence(sText, static_cast<size_t>(span.iStartPos), static_cast<size_t>(span.iStartPos + span.nWordLen),
                        sKeyword)) {
      continue;
    }
    if (AllTwoByte(sSource.data(), sSource.size())) {
      if (!bSegmented) vecWords = SegmentedWords(sText);
      bSegmented = true;
      if (OwnWordsAt(sText, vecWords, static_cast<size_t>(span.iStartPos),
                     static_cast<size_t>(span.iStartPos + span.nWordLen))) {
        continue;
      }
      // A sound-alike that keeps none of the keyword's characters must also fit where it stands.
      if (!SharesCharacter(sSource, sKeyword) &&
          !KeywordFitsAt(sText, vecWords, static_cast<size_t>(span.iStartPos),
                         static_cast<size_t>(span.iStartPos + span.nWordLen), sKeyword)) {
        continue;
      }
    }
    span.nHandle = nKeyID;
    PlaceHits();
    const std::string sWritten = m_pVorskData->KeyText(nKeyID);  // as reported
    _tScanHit place = text.HitAt(span, sWritten, 2);
    if (std::any_of(m_vecHits.begin(), m_vecHits.begin() + static_cast<long>(std::min(m_nCountedPlaces, m_vecHits.size())),
                    [&place](const _tScanHit& other) {
                      return other.nOffset == place.nOffset && other.nLength == place.nLength;
                    })) {
      continue;
    }
    // A new rule text weighs in full, a repeated one a tenth (as in the direct pass).
    const double fFactor = result.AddRule(std::string(SoundRulePrefix()) + sWritten + "-->" + sSource) ? 1.0 : 0.1;
    CountHit(nKeyID);
    m_vecHits.push_back(std::move(place));

    std::string sDetail;
    size_t nStart = 0, nEnd = 0;
    const size_t hitStart = static_cast<size_t>(hit.iStartPos);
    const size_t hitEnd = hitStart + static_cast<size_t>(hit.nWordLen);
    if (bDetail) {
      nStart = FindSentenceStart(sPinyin.c_str(), hitStart, 15);
      if (k > 0 && static_cast<size_t>(vecHits[k - 1].iStartPos + vecHits[k - 1].nWordLen) > nStart) nStart = hitStart;
      if (nStart > hitStart) nStart = hitStart;
      nEnd = FindSentenceEnd(sPinyin.c_str(), hitEnd, 15);
      if (k + 1 < vecHits.size() && static_cast<size_t>(vecHits[k + 1].iStartPos) < nEnd) nEnd = hitEnd;
      if (nEnd < hitEnd) nEnd = hitEnd;
      if (nEnd > sPinyin.size()) nEnd = sPinyin.size();
      sDetail.assign(sPinyin, nStart, hitStart - nStart);
    }
    int nRecords = 0;
    const POS_info* pRecords = pKeyPOS != nullptr ? pKeyPOS->GetPOS(nKeyID, &nRecords) : nullptr;
    bool bIllegal = false, bLegal = false;
    for (int r = 0; pRecords != nullptr && r < nRecords; ++r) {
      const POS_info& record = pRecords[r];
      const char* sClass = pClassList != nullptr ? pClassList->GetWord(record.POS_id) : nullptr;
      if (bDetail) {
        char sTag[64];
        std::snprintf(sTag, sizeof sTag, "\" weight=%d>", record.freq);
        sDetail += std::string("<class name=\"") + (sClass != nullptr ? sClass : "") + sTag;
      }
      // Each record goes to the side of its sign, as in the direct pass.
      _tScanResultBasic& side = record.freq >= 0 ? result.illegal : result.legal;
      (record.freq >= 0 ? bIllegal : bLegal) = true;
      side.AddClass(sClass != nullptr ? sClass : "", 1);
      side.scan_val += fFactor * record.freq * (static_cast<double>(sKeyword.size()) / 6.0) *
                       (static_cast<double>(hit.nWordLen) / 9.0);
    }
    if (bIllegal || nRecords <= 0) result.illegal.hit_count += 1;
    if (bLegal) result.legal.hit_count += 1;
    if (bDetail) {
      sDetail.append(sPinyin, hitStart, hitEnd - hitStart);
      for (int r = 0; r < nRecords; ++r) sDetail += "</class>";
      std::string sRest = sPinyin.substr(hitEnd, nEnd - hitEnd);
      if (!sRest.empty() && sRest.back() == '\r') sRest.back() = '\n';
      sDetail += sRest;
      result.AddDetail(sDetail);
    }
  }
  result.illegal.scan_val *= 1.5;
  result.legal.scan_val *= 1.5;
  return WriteJson(result);
}
