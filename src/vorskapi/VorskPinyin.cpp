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
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ResultTypes.h"
#include "lexicon/Unigram.h"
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

// A word of the core's segmentation of a text: its bytes and its entry in the core's tables.
struct TextWord {
  int nStart;
  int nEnd;
  int nHandle;  // the core dictionary's handle, or that of the class entry of its tag; -1 for none
  bool bMark;   // a punctuation mark
};

// The handle of the class entry that stands in the core's tables for the words of a tag that are
// no dictionary words themselves (未##时 for 1991年, 未##人 for a name); -1 for other tags.
int ClassHandle(const char* sTag) {
  static const struct {
    const char* sPrefix;
    const int* pHandle;
  } kClasses[] = {
      {"t", &gUnknown_t_ID},   {"m", &gUnknown_m_ID},   {"nr", &gUnknown_nr_ID}, {"ns", &gUnknown_ns_ID},
      {"nt", &gUnknown_nt_ID}, {"nz", &gUnknown_nz_ID}, {"nx", &gUnknown_x_ID},  {"x", &gUnknown_x_ID},
  };
  if (g_pCoreDict == nullptr) return -1;
  for (const auto& c : kClasses) {
    if (std::strncmp(sTag, c.sPrefix, std::strlen(c.sPrefix)) == 0) return *c.pHandle;
  }
  return -1;
}

// The words the core's segmenter makes of a GBK text, without the caller's user words (a keyword
// added as a user word would be its own evidence), in text order. Empty without a started core.
// The spans are read straight from a worker's records, which are neither copied nor kept.
std::vector<TextWord> SegmentedWords(const std::string& sText) {
  std::vector<TextWord> vecWords;
  if (!CoreIsActive()) return vecWords;
  RunOnWorker<bool>(false, [&](CTAVRO& worker) {
    int nCount = 0;
    const result_t* pWords = worker.ParagraphProcessA(sText.c_str(), &nCount, false);
    vecWords.reserve(static_cast<size_t>(nCount > 0 ? nCount : 0));
    for (int k = 0; pWords != nullptr && k < nCount; ++k) {
      const result_t& word = pWords[k];
      // An English word's handle is the English dictionary's: it stands as its class entry.
      const unsigned char cFirst = word.start >= 0 && static_cast<size_t>(word.start) < sText.size()
                                       ? static_cast<unsigned char>(sText[static_cast<size_t>(word.start)])
                                       : 0;
      const bool bEnglish = (cFirst >= 'A' && cFirst <= 'Z') || (cFirst >= 'a' && cFirst <= 'z');
      const int nHandle = word.word_ID >= 0 && !bEnglish ? word.word_ID : ClassHandle(word.sPOS);
      vecWords.push_back(TextWord{word.start, word.start + word.length, nHandle, word.sPOS[0] == 'w'});
    }
    return true;
  });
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

// Whether a sound-alike of Chinese characters is a plain replacement by unseen characters: it
// keeps some of the keyword's characters in their places and every other one is a character the
// core's tables never counted as a word (嘚震 for 地震). Such a character is no word of the text's
// own; a sound-alike made of characters the text uses as words anyway (水里 for 水利, 哪种 for
// 那种), or of none of the keyword's, may be ordinary text. Without the tables every sound-alike
// that keeps one of the keyword's characters in its place counts as one.
bool ReplacesWithUnseenCharacters(const std::string& sSource, const std::string& sKeyword) {
  if (sSource.size() != sKeyword.size() || !AllTwoByte(sKeyword.data(), sKeyword.size())) return false;
  const bool bTables = g_pCoreDict != nullptr && g_pUnigram != nullptr;
  bool bKept = false;
  for (size_t i = 0; i < sSource.size(); i += 2) {
    if (sSource.compare(i, 2, sKeyword, i, 2) == 0) {
      bKept = true;
    } else if (bTables) {
      const int nHandle = g_pCoreDict->Find(sSource.substr(i, 2).c_str());
      if (nHandle >= 0 && g_pUnigram->GetFreq(nHandle) > 0) return false;
    }
  }
  return bKept;
}

// The least count of a pair in the core's bigram table, and the least multiple of the count that
// chance alone would give it, for two words to go together.
constexpr int kFitPairFreq = 2;
constexpr double kFitOverChance = 2.0;

// Whether two words of the core's tables (handles) go together (see kFitPairFreq).
bool PairGoesTogether(int nFirst, int nSecond) {
  if (nFirst < 0 || nSecond < 0 || g_pUnigram == nullptr || g_pBiDict == nullptr) return false;
  const double fPair = g_pBiDict->GetFreq(nFirst, nSecond);
  if (fPair < kFitPairFreq) return false;
  return fPair * g_pUnigram->GetTotalFreq() >
         kFitOverChance * static_cast<double>(g_pUnigram->GetFreq(nFirst)) * g_pUnigram->GetFreq(nSecond);
}

// The least count of a keyword in the core's tables for its pairs to tell where it fits: a rarer
// one (白条) has too few pairs for their absence to mean anything.
constexpr int kFitKeywordFreq = 10;

bool KnownWellEnoughToFit(const std::string& sKeyword) {
  if (g_pCoreDict == nullptr || g_pUnigram == nullptr) return false;
  const int nKey = g_pCoreDict->Find(sKeyword.c_str());
  return nKey >= 0 && g_pUnigram->GetFreq(nKey) >= kFitKeywordFreq;
}

// Whether the keyword would fit where its sound stands: it goes together with the word right
// before the span or with the word right after it (开世 for 开始 after 1995年, which the tables
// know as a time before 开始; not 又小 for 有效 in 穿的又小又薄). With bWordsOnly a punctuation
// mark beside the span is no neighbour to fit.
bool KeywordFitsAt(const std::vector<TextWord>& vecWords, size_t nStart, size_t nEnd, const std::string& sKeyword,
                   bool bWordsOnly) {
  const int nKey = g_pCoreDict != nullptr ? g_pCoreDict->Find(sKeyword.c_str()) : -1;
  if (nKey < 0) return false;
  auto fits = [bWordsOnly](const TextWord& w) { return !(bWordsOnly && w.bMark); };
  auto it = std::lower_bound(vecWords.begin(), vecWords.end(), static_cast<int>(nStart),
                             [](const TextWord& w, int nAt) { return w.nStart < nAt; });
  if (it != vecWords.begin() && std::prev(it)->nEnd == static_cast<int>(nStart) && fits(*std::prev(it)) &&
      PairGoesTogether(std::prev(it)->nHandle, nKey)) {
    return true;
  }
  while (it != vecWords.end() && it->nStart < static_cast<int>(nEnd)) ++it;
  return it != vecWords.end() && it->nStart == static_cast<int>(nEnd) && fits(*it) &&
         PairGoesTogether(nKey, it->nHandle);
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
  if (VorskPinyin() == nullptr || !VorskPinyin()->IsLoaded() || pMap == nullptr || !pMap->IsLoaded() || pKeyDict == nullptr) {
    return m_sResult.c_str();
  }
  const std::string& sText = text.sNorm;
  std::string sPinyin, sInitials;
  std::vector<_TermPositionPair> vecPairs;
  VorskPinyin()->Hanzi2Pinyin(sText.c_str(), sPinyin, sInitials, vecPairs);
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
      // A sound-alike must also fit where it stands unless it keeps some of the keyword's
      // characters and replaces the others by characters the text has no use for as words, or
      // the tables know the keyword too little to tell where it fits. One that keeps none of the
      // keyword's characters must fit a word beside it.
      const size_t nSpanEnd = static_cast<size_t>(span.iStartPos + span.nWordLen);
      if (!SharesCharacter(sSource, sKeyword)) {
        if (!KeywordFitsAt(vecWords, static_cast<size_t>(span.iStartPos), nSpanEnd, sKeyword, true)) continue;
      } else if (!ReplacesWithUnseenCharacters(sSource, sKeyword) && KnownWellEnoughToFit(sKeyword) &&
                 !KeywordFitsAt(vecWords, static_cast<size_t>(span.iStartPos), nSpanEnd, sKeyword, false)) {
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
