// The text scans of a scanning instance: preparing the caller's text, the direct and glyph passes,
// the word check against the segmenter, scoring and the answer.
#include "Vorsk.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "VorskData.h"
#include "VorskGlobals.h"
#include "VorskText.h"
#include "base/CallerEncoding.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "core/TAVRO.h"
#include "dict/Trie.h"
#include "lexicon/UserDictAccess.h"
#include "docextract/FileParser.h"
#include "lexicon/Unigram.h"
#include "text/CharClass.h"
#include "text/LineCut.h"

namespace {


// The detail window of a hit (sentence bounds within 15 bytes, clipped at the neighbouring hits).
// A sentence bound beyond a neighbouring hit is clipped away whatever it is, so the walks for the
// bounds stop at the neighbours: a walk that finds no bound gives the same window.
void HitWindow(const std::string& sText, size_t nTextLen, const std::vector<_stTermPosition>& vecHits, size_t k,
               size_t& nStart, size_t& nEnd) {
  constexpr size_t kWalk = 15;
  const size_t hitStart = static_cast<size_t>(vecHits[k].iStartPos);
  const size_t hitEnd = hitStart + static_cast<size_t>(vecHits[k].nWordLen);
  if (k > 0) {
    // Only a start at or after the previous hit's end stands: the walk looks no further back.
    const size_t prevEnd = static_cast<size_t>(vecHits[k - 1].iStartPos + vecHits[k - 1].nWordLen);
    const size_t nLimit = prevEnd > hitStart ? 0 : std::min(kWalk, hitStart - prevEnd + 1);
    nStart = nLimit > 0 ? FindSentenceStart(sText.c_str(), nTextLen, hitStart, nLimit) : 0;
    if (prevEnd > nStart) nStart = hitStart;
  } else {
    nStart = FindSentenceStart(sText.c_str(), nTextLen, hitStart, kWalk);
  }
  if (nStart > hitStart) nStart = hitStart;
  if (k + 1 < vecHits.size()) {
    // Only an end at or before the next hit's start stands: the walk looks no further ahead.
    const size_t nextStart = static_cast<size_t>(vecHits[k + 1].iStartPos);
    const size_t nLimit = nextStart > hitEnd ? std::min(kWalk, nextStart - hitEnd) : 0;
    nEnd = FindSentenceEnd(sText.c_str(), nTextLen, hitEnd, nLimit);
    if (nextStart < nEnd) nEnd = hitEnd;
  } else {
    nEnd = FindSentenceEnd(sText.c_str(), nTextLen, hitEnd, kWalk);
  }
  if (nEnd < hitEnd) nEnd = hitEnd;
  if (nEnd > sText.size()) nEnd = sText.size();
}

// Appends the opening class tag of a hit's record: <class name="..." weight=n>.
void AppendClassTag(CTextList& out, const std::string& sName, const POS_info& record) {
  char sWeight[16];
  const std::to_chars_result r = std::to_chars(sWeight, sWeight + sizeof sWeight, record.freq);
  out.Append("<class name=\"");
  out.Append(sName);
  out.Append("\" weight=");
  out.Append(std::string_view(sWeight, static_cast<size_t>(r.ptr - sWeight)));
  out.Append(">");
}

// A hash of a text, 8 bytes at a time.
size_t TextHash(std::string_view s) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

// A list of texts without repeats (a record's rules, keys or contexts) that a scan appends to. A
// short list is searched; once it grows, its texts are hashed into an open-addressing table, so
// that a scan with many hits does not search the list for each of them. The list must change only
// through the index while it lives.
class ListIndex {
 public:
  explicit ListIndex(CTextList& list) : m_list(list), m_nBefore(list.size()) {}
  // Appends the text when it is not listed yet (true); else false.
  bool Add(std::string_view sText) {
    size_t nSlot = 0;
    if (Find(sText, nSlot)) return false;
    m_list.push_back(sText);
    Listed(nSlot);
    return true;
  }
  // The same for a text that no text added through the index since it was made equals: only the
  // texts listed before are searched (none when the list was empty).
  bool AddDistinct(std::string_view sText) {
    if (m_nBefore == 0) {
      m_list.push_back(sText);
      size_t nSlot = 0;
      if (!m_vecSlots.empty() && !Find(sText, nSlot)) Listed(nSlot);
      return true;
    }
    return Add(sText);
  }
  // The open text of the list is listed when new (true), else dropped.
  bool AddOpen() {
    size_t nSlot = 0;
    if (Find(m_list.OpenText(), nSlot)) {
      m_list.Discard();
      return false;
    }
    m_list.Commit();
    Listed(nSlot);
    return true;
  }

 private:
  static constexpr size_t kLinear = 4;
  // Whether the text is listed; else the free slot it would take (with a table).
  bool Find(std::string_view sText, size_t& nSlot) {
    if (m_vecSlots.empty() && m_list.size() >= kLinear) Rehash();
    if (m_vecSlots.empty()) {
      for (size_t k = 0; k < m_list.size(); ++k) {
        if (std::string_view(m_list[k]) == sText) return true;
      }
      return false;
    }
    const size_t nMask = m_vecSlots.size() - 1;
    size_t i = TextHash(sText) & nMask;
    for (; m_vecSlots[i] != 0; i = (i + 1) & nMask) {
      if (std::string_view(m_list[m_vecSlots[i] - 1]) == sText) return true;
    }
    nSlot = i;
    return false;
  }
  // The text just appended takes its slot.
  void Listed(size_t nSlot) {
    if (m_vecSlots.empty()) return;
    m_vecSlots[nSlot] = m_list.size();
    if (2 * m_list.size() > m_vecSlots.size()) Rehash();
  }
  // A table a quarter full for the texts listed (rebuilt at half); a text listed twice keeps its
  // first place.
  void Rehash() {
    size_t nSize = 64;
    while (nSize < 4 * m_list.size()) nSize *= 2;
    m_vecSlots.assign(nSize, 0);
    const size_t nMask = nSize - 1;
    for (size_t k = 0; k < m_list.size(); ++k) {
      const std::string_view sText(m_list[k]);
      size_t i = TextHash(sText) & nMask;
      while (m_vecSlots[i] != 0 && std::string_view(m_list[m_vecSlots[i] - 1]) != sText) i = (i + 1) & nMask;
      if (m_vecSlots[i] == 0) m_vecSlots[i] = k + 1;
    }
  }
  CTextList& m_list;
  size_t m_nBefore;                // texts listed when the index was made
  std::vector<size_t> m_vecSlots;  // 1 + place in the list, 0 for a free slot
};

// A keyword's length over 6 (the length factor of its value), from a table for short keywords.
double KeywordLengthBy6(size_t nLength) {
  static const std::array<double, 64> table = [] {
    std::array<double, 64> t{};
    for (size_t n = 0; n < t.size(); ++n) t[n] = static_cast<double>(n) / 6.0;
    return t;
  }();
  return nLength < table.size() ? table[nLength] : static_cast<double>(nLength) / 6.0;
}

bool AsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether bytes nStart..nEnd of a scan text begin or end inside a decimal number: a digit that a
// decimal point ('.' or the full-width one) and another digit precede (at the start) or follow (at
// the end).
bool InsideNumber(const std::string& sText, size_t nStart, size_t nEnd) {
  auto pointBefore = [&](size_t at) -> size_t {  // the point's length when one ends at `at`
    if (at >= 1 && sText[at - 1] == '.') return 1;
    return at >= 2 && sText.compare(at - 2, 2, "\xA3\xAE") == 0 ? 2 : 0;
  };
  auto pointAt = [&](size_t at) -> size_t {
    if (at < sText.size() && sText[at] == '.') return 1;
    return sText.compare(at, 2, "\xA3\xAE") == 0 ? 2 : 0;
  };
  if (nStart < sText.size() && AsciiDigit(sText[nStart])) {
    const size_t n = pointBefore(nStart);
    if (n > 0 && nStart > n && AsciiDigit(sText[nStart - n - 1])) return true;
  }
  if (nEnd >= 1 && AsciiDigit(sText[nEnd - 1])) {
    const size_t n = pointAt(nEnd);
    if (n > 0 && nEnd + n < sText.size() && AsciiDigit(sText[nEnd + n])) return true;
  }
  return false;
}

// Line breaks and tabs of a context as blanks.
void BlankBreaks(char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (c == '\r' || c == '\n' || c == '\t') s[i] = ' ';
  }
}

}  // namespace

CVorsk::CVorsk(CVorskData* pVorskData)
    : m_pVorskData(pVorskData),
      m_lStart(std::chrono::steady_clock::now()),
      m_lEnd(m_lStart),
      m_pFileParser(new CFileParser(true, 0)),
      m_pText(new ScanText) {
  m_classAt[0].fill(-1);
  m_classAt[1].fill(-1);
  ResizeHitTable();
}

CVorsk::~CVorsk() = default;

void CVorsk::ResizeHitTable() {
  // Called with the dictionary's lock held (or before any scan): the bound follows the build.
  if (m_pVorskData == nullptr) return;
  const unsigned nGeneration = m_pVorskData->GetGeneration();
  if (m_pKeyFreq != nullptr && nGeneration == m_nKeyFreqGeneration) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  const CPDAT* pDict = m_pVorskData->KeyDict();
  // Counts of an older build name other keywords: they are dropped with the table.
  m_pKeyFreq.reset(pDict != nullptr ? new CUnigram(pDict->GetLowerBound()) : nullptr);
  m_nKeyFreqGeneration = nGeneration;
}

void CVorsk::CountHit(int nKeyID) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_pKeyFreq != nullptr && nKeyID >= 0 && nKeyID < m_pKeyFreq->GetBound()) m_pKeyFreq->AddFreq(nKeyID, 1);
}

void CVorsk::ClearHits() {
  m_vecHits.clear();
  m_bHitsPending = false;
}

void CVorsk::PlaceHits() const {
  if (!m_bHitsPending) return;
  m_bHitsPending = false;
  m_vecHits.reserve(m_vecHits.size() + m_vecCounted.size());
  for (const int k : m_vecCounted) {
    m_vecHits.push_back(m_pText->HitAt(m_vecTermHits[static_cast<size_t>(k)], *m_vecHitRecords[static_cast<size_t>(k)].pKeyword, 0));
  }
}

int CVorsk::GetKeyFreq(int nKeyID) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pKeyFreq != nullptr ? m_pKeyFreq->GetFreq(nKeyID) : 0;
}

std::string CVorsk::ToCaller(const std::string& sGbk, bool bUtf8Answer) const {
  return GbkTextToCaller(sGbk, bUtf8Answer);
}

const char* CVorsk::WriteJson(_tScanResult& result) {
  m_sResult.clear();
  if (m_bRecordOnly || (result.illegal.hit_count == 0 && result.legal.hit_count == 0)) return m_sResult.c_str();
  // GBK readers get the trail bytes 0x5C as they stand, so that the text is JSON in the caller's
  // encoding once converted.
  result.WriteJson(m_sJson, true);
  if (VorskCodeTranslator() == nullptr && !m_bUtf8Answer && VorskEncodeType() != kEncodeDetect) {
    m_sResult.swap(m_sJson);  // GBK callers: no conversion, no copy
  } else {
    GbkTextToCaller(m_sJson, m_bUtf8Answer, m_sResult);
  }
  return m_sResult.c_str();
}

const char* CVorsk::Scan(const char* sContent, _tScanResult& result) {
  ScanDetail(sContent, result, 0);
  return IllegalClasses(result);
}

const char* CVorsk::IllegalClasses(const _tScanResult& result) {
  std::string sClasses;
  for (const _stTermFreq& entry : result.illegal.vecClass) {
    sClasses += entry.word;
    sClasses += '/';
    sClasses += std::to_string(entry.freq);
    sClasses += '#';
  }
  m_sResult = ToCaller(sClasses, m_bUtf8Answer);
  return m_sResult.c_str();
}

const char* CVorsk::ScanDetail(const char* sContent, _tScanResult& result, int nScanMode) {
  std::string sOrg;
  std::vector<_TermPositionPair> vecPairs;
  return ScanDetail(sContent, sOrg, vecPairs, result, nScanMode);
}

const char* CVorsk::ScanDetail(const char* sContent, std::string& sOrgStr, std::vector<_TermPositionPair>& mapShape2Org,
                               _tScanResult& result, int nScanMode) {
  // Every mode reads the caller's encoding.
  return ScanDetailText(sContent, true, sOrgStr, mapShape2Org, result, nScanMode);
}

const char* CVorsk::ScanItemText(const std::string& sUtf8, _tScanResult& result, int nScanMode) {
  // Extracted texts are UTF-8 whatever the caller's encoding.
  std::string sGbk;
  UTF8ToANSI(sUtf8.c_str(), sGbk);
  std::string sOrg;
  std::vector<_TermPositionPair> vecPairs;
  return ScanDetailText(sGbk.c_str(), false, sOrg, vecPairs, result, nScanMode);
}

const char* CVorsk::ScanDetailText(const char* sContent, bool bCallerEncoding, std::string& sOrgStr,
                                   std::vector<_TermPositionPair>& mapShape2Org, _tScanResult& result, int nScanMode) {
  const char* sText = sContent != nullptr ? sContent : "";
  ++m_nLineCount;
  m_nScanSize += std::strlen(sText);
  ClearHits();
  m_sResult.clear();
  if (nScanMode < 0 || nScanMode > 3) nScanMode = 2;
  if (m_pVorskData == nullptr) {
    SetLastErrorMessage("Keyword Dictionary is Empty!");
    return m_sResult.c_str();
  }
  std::shared_lock<std::shared_mutex> dictLock(m_pVorskData->GetLock());
  if (m_pVorskData->KeyDict() == nullptr) {
    SetLastErrorMessage("Keyword Dictionary is Empty!");
    return m_sResult.c_str();
  }
  ResizeHitTable();
  ScanText& text = *m_pText;
  PrepareScanText(sText, bCallerEncoding, text);
  m_bUtf8Answer = text.bUtf8Answer;
  const bool bShaped = nScanMode == 1 && !mapShape2Org.empty();
  return ScanGbk(text, result, nScanMode, bShaped ? &sOrgStr : nullptr, bShaped ? &mapShape2Org : nullptr);
}

// What the passes of one scan share while they fill a record: the record's lists of rules and of
// each side's keys (indexed for repeats), the class names by id, and whether each side listed no
// class before the scan.
struct CVorsk::HitListing {
  HitListing(_tScanResult& result, const std::vector<std::string>& names)
      : rules(result.vecRule),
        keys{ListIndex(result.illegal.vecKey), ListIndex(result.legal.vecKey)},
        vecClassNames(names),
        bFreshClasses{result.illegal.vecClass.empty(), result.legal.vecClass.empty()} {}
  ListIndex rules;
  ListIndex keys[2];
  const std::vector<std::string>& vecClassNames;
  const bool bFreshClasses[2];
};

const char* CVorsk::ScanGbk(ScanText& text, _tScanResult& result, int nScanMode, const std::string* pOrgStr,
                            const std::vector<_TermPositionPair>* pShape2Org) {
  // Hits still to be named read the kept hit list and keyword texts: they are named before either
  // changes.
  PlaceHits();
  // A scan of its own starts with no counted direct hits (the glyph pass inside one reads them).
  if (pShape2Org == nullptr) m_vecCounted.clear();
  const std::string& sText = text.sNorm;
  // The hit list of a top-level scan is kept between scans; the glyph pass, which runs inside
  // one, has its own.
  std::vector<_stTermPosition> vecGlyphHits;
  std::vector<_stTermPosition>& vecHits = pShape2Org == nullptr ? m_vecTermHits : vecGlyphHits;
  FindDirectHits(sText, nScanMode, vecHits);
  if (pShape2Org != nullptr && pOrgStr != nullptr && m_bGlyphBesideDirect) {
    DropCountedPlaces(sText, *pOrgStr, *pShape2Org, vecHits);
    if (vecHits.empty()) return m_sResult.c_str();
  }
  if (vecHits.empty()) return ScanWithoutDirectHits(text, result, nScanMode);

  KeepSegmenterWords(sText, vecHits);
  if (vecHits.empty()) return m_sResult.c_str();

  HitListing listing(result, ClassNames(m_pVorskData->ClassWordList()));
  RecordHits(text, vecHits, result, nScanMode, pOrgStr, pShape2Org, listing);
  if (pShape2Org == nullptr) RecordRuleHits(vecHits, result, listing);
  if (nScanMode == 0 && pShape2Org == nullptr) {
    ScanGlyphVariants(text, result);
    // The default mode asks sound-alikes only of a text that nothing else hit: on ordinary text
    // they are mostly noise, and mode 3 asks them everywhere.
    if (result.illegal.hit_count == 0 && result.legal.hit_count == 0) ScanSoundVariants(text, result);
  }
  return WriteJson(result);
}

void CVorsk::FindDirectHits(const std::string& sText, int nScanMode, std::vector<_stTermPosition>& vecHits) {
  vecHits.clear();
  if (nScanMode == 3) return;
  vecHits.reserve(sText.size() / 8 + 8);
  m_pVorskData->KeyDict()->MMScanPosition(sText.c_str(), vecHits, 1);
  // Progress of long texts goes to the log, never to the caller's standard output.
  for (size_t k = vecHits.size() / 1000 * 1000; k > 0 && g_bLog; k -= 1000) {
    if (k < vecHits.size()) WriteLog("m_pKeyDict->MMScanPosition " + std::to_string(k));
  }
  // Single-character hits are dropped, and so are hits that start or end inside a decimal number
  // ("5亿" in "2.5亿").
  vecHits.erase(std::remove_if(vecHits.begin(), vecHits.end(),
                               [&sText](const _stTermPosition& hit) {
                                 const size_t start = static_cast<size_t>(hit.iStartPos);
                                 return (hit.nWordLen == 2 && static_cast<unsigned char>(sText[start]) >= 0x80) ||
                                        InsideNumber(sText, start, start + static_cast<size_t>(hit.nWordLen));
                               }),
                vecHits.end());
}

void CVorsk::DropCountedPlaces(const std::string& sText, const std::string& sOrgStr,
                               const std::vector<_TermPositionPair>& vecShape2Org,
                               std::vector<_stTermPosition>& vecHits) const {
  // Beside the direct pass, the glyph pass reports only hits on rewritten characters, at places
  // the direct pass did not count: a place is counted once.
  vecHits.erase(std::remove_if(vecHits.begin(), vecHits.end(),
                               [&](const _stTermPosition& hit) {
                                 _stTermPosition span;
                                 if (!GetMappedSpan(vecShape2Org, hit, sOrgStr.size(), span)) return true;
                                 if (sOrgStr.compare(static_cast<size_t>(span.iStartPos),
                                                     static_cast<size_t>(span.nWordLen), sText,
                                                     static_cast<size_t>(hit.iStartPos),
                                                     static_cast<size_t>(hit.nWordLen)) == 0) {
                                   return true;
                                 }
                                 for (const int k : m_vecCounted) {
                                   const _stTermPosition& direct = m_vecTermHits[static_cast<size_t>(k)];
                                   if (direct.iStartPos == span.iStartPos && direct.nWordLen == span.nWordLen) return true;
                                 }
                                 return false;
                               }),
                vecHits.end());
}

const char* CVorsk::ScanWithoutDirectHits(ScanText& text, _tScanResult& result, int nScanMode) {
  const std::string& sText = text.sNorm;
  if ((nScanMode == 0 || nScanMode == 3) && VorskGlyphMap() != nullptr) {
    ScanText shaped;
    std::vector<_TermPositionPair> vecPairs;
    if (VorskGlyphMap()->Src2Dsn(sText.c_str(), shaped.sNorm, vecPairs) != nullptr) {
      // The rewritten text's places map to the source units first, then as the source's do.
      shaped.Compose(text, vecPairs);
      _tScanResult glyph;
      glyph.org_file = result.org_file;
      glyph.filename = result.filename;
      ScanGbk(shaped, glyph, 1, &sText, &vecPairs);
      if (glyph.illegal.hit_count > 0) {
        result = glyph;
        result.illegal.scan_val *= 2;
        std::string sWhole = sText;
        result.AddDetail(sWhole);
        PlaceHits();
        for (_tScanHit& hit : m_vecHits) hit.nPass = hit.nPass == 0 ? 1 : hit.nPass;
        return WriteJson(result);
      }
      ClearHits();
      result.reset();
      return ScanPinyinText(shaped, result, nScanMode);
    }
  }
  if (nScanMode == 0 || nScanMode == 1 || nScanMode == 3) {
    // The pinyin fallback starts from a fresh record (the file names stay).
    result.reset();
    return ScanPinyinText(text, result, nScanMode);
  }
  return m_sResult.c_str();
}

void CVorsk::ReserveRecordLists(const std::string& sText, size_t nHits, size_t nFirsts, _tScanResult& result) {
  // Room for this scan's texts in a fresh record's lists (a record that holds texts already grows
  // as lists do).
  const bool bShort = sText.size() <= 260;
  if (result.vecRule.empty()) result.vecRule.reserve(nFirsts, 8 * nFirsts);
  if (result.illegal.vecKey.empty()) result.illegal.vecKey.reserve(nFirsts, 8 * nFirsts);
  if (result.illegal.vecClass.empty()) result.illegal.vecClass.reserve(std::min<size_t>(nFirsts, 16));
  if (result.vecDetail.empty()) result.vecDetail.reserve(bShort ? 1 : nHits, bShort ? sText.size() : 32 * nHits);
}

void CVorsk::LookUpHitRecords(const std::vector<_stTermPosition>& vecHits) {
  // The keyword records and texts of every hit, looked up before the pass so that their reads
  // overlap.
  const CWordList* pKeyList = m_pVorskData->KeyWordList();
  const CPOS* pKeyPOS = m_pVorskData->KeyPOS();
  std::vector<HitLookup>& vecRecords = m_vecHitRecords;
  vecRecords.resize(vecHits.size());
  PrepareKeyNames(pKeyList, vecHits);
  for (size_t k = 0; k < vecHits.size(); ++k) {
    HitLookup& found = vecRecords[k];
    found.nRecords = 0;
    found.pRecords = pKeyPOS != nullptr ? pKeyPOS->GetPOS(vecHits[k].nHandle, &found.nRecords) : nullptr;
    if (found.pRecords != nullptr) __builtin_prefetch(found.pRecords);
    found.pKeyword = &KeyName(pKeyList, vecHits[k].nHandle);
    __builtin_prefetch(found.pKeyword);
  }
}

bool CVorsk::ListFirstHitRule(const _stTermPosition& hit, const std::string& sKeyword, bool bDistinct, int nScanMode,
                              const std::string* pOrgStr, const std::vector<_TermPositionPair>* pShape2Org,
                              HitListing& listing) {
  if (nScanMode == 1 && pOrgStr != nullptr && pShape2Org != nullptr) {
    // A glyph hit's rule names the keyword and the text's own characters.
    std::string sRule = sKeyword;
    std::string sMapped;
    if (GetMappedStr(*pShape2Org, hit, pOrgStr->c_str(), sMapped) != nullptr && !sMapped.empty()) {
      sRule = std::string(GlyphRulePrefix()) + sKeyword + "-->" + sMapped;
    }
    return !sRule.empty() && listing.rules.Add(sRule);
  }
  if (bDistinct) return listing.rules.AddDistinct(sKeyword);
  return !sKeyword.empty() && listing.rules.Add(sKeyword);
}

int CVorsk::ClassPlace(_tScanResultBasic& side, int nSide, int nClassID, const HitListing& listing) {
  // Where the class stands in the side's list, -1 before the first hit of the class; a class seen
  // first adds its entry with count 1, a known one counts one more.
  int& at = m_classAt[nSide][static_cast<size_t>(nClassID)];
  if (at < 0) m_vecClassSet.push_back(nSide * 256 + nClassID);
  if (at >= 0 && static_cast<size_t>(at) < side.vecClass.size()) {
    side.vecClass[static_cast<size_t>(at)].freq += 1;
    return at;
  }
  const std::string& sName = listing.vecClassNames[static_cast<size_t>(nClassID)];
  if (listing.bFreshClasses[nSide] && m_pVorskData->ClassWordList() != nullptr) {
    // The side listed no class before this scan and this one has not been seen in it (class
    // names are distinct): it is new.
    side.vecClass.emplace_back(sName);
    at = static_cast<int>(side.vecClass.size() - 1);
  } else if (side.AddClass(sName, 1)) {
    at = static_cast<int>(side.vecClass.size() - 1);  // appended: the only entry of that name
  } else {
    for (size_t c = 0; c < side.vecClass.size(); ++c) {
      if (side.vecClass[c].word == sName) at = static_cast<int>(c);
    }
  }
  return at;
}

void CVorsk::RecordHits(ScanText& text, const std::vector<_stTermPosition>& vecHits, _tScanResult& result,
                        int nScanMode, const std::string* pOrgStr, const std::vector<_TermPositionPair>* pShape2Org,
                        HitListing& listing) {
  const std::string& sText = text.sNorm;
  const bool bLong = sText.size() > 1024;
  const bool bShort = sText.size() <= 260;
  const size_t nTextLen = std::strlen(sText.c_str());
  // Contexts cut from a text without line breaks or tabs need no blanking (class tags may have
  // them: contexts with tags are always blanked).
  const bool bTextBreaks = bLong || std::memchr(sText.data(), '\n', sText.size()) != nullptr ||
                           std::memchr(sText.data(), '\r', sText.size()) != nullptr ||
                           std::memchr(sText.data(), '\t', sText.size()) != nullptr;
  bool bWholeAdded = false;
  // Which hits are their keyword's first in this scan (only those add rule text and key). The
  // glyph pass (mode 1) counts every hit as a first one.
  std::vector<char>& firstOfKey = m_vecFirstOfKey;
  firstOfKey.assign(vecHits.size(), 1);
  if (nScanMode != 1) MarkRepeatedKeys(vecHits, firstOfKey);
  ReserveRecordLists(sText, vecHits.size(),
                     static_cast<size_t>(std::count(firstOfKey.begin(), firstOfKey.end(), 1)), result);
  LookUpHitRecords(vecHits);
  // The class places the last scan set are put back first.
  for (const int nSet : m_vecClassSet) m_classAt[nSet / 256][static_cast<size_t>(nSet % 256)] = -1;
  m_vecClassSet.clear();
  // Outside the glyph pass, the first hits of a scan are of distinct keywords (a keyword is one
  // dictionary id), so their texts repeat no other first hit's: only what the record held before
  // the scan needs a search.
  const bool bDistinctFirsts = nScanMode != 1;
  // Each context is built in place at the end of the record's context buffer.
  CTextList& vecDetail = result.vecDetail;
  ListIndex details(vecDetail);
  // The places in the hit list of the hits that count: the hit table counts them at once after the
  // pass, and hits of the instance's own text in its kept hit list are named in the caller's text
  // only when asked for.
  std::vector<int>& vecCounted = m_vecCounted;
  vecCounted.clear();
  const bool bPending = &text == m_pText.get() && &vecHits == &m_vecTermHits;
  if (!bPending) m_vecHits.reserve(m_vecHits.size() + vecHits.size());
  for (size_t k = 0; k < vecHits.size(); ++k) {
    const _stTermPosition& hit = vecHits[k];
    const POS_info* pRecords = m_vecHitRecords[k].pRecords;
    const int nRecords = m_vecHitRecords[k].nRecords;
    if (pRecords == nullptr || nRecords <= 0 || pRecords[0].freq <= 0) continue;
    const std::string& sKeyword = *m_vecHitRecords[k].pKeyword;
    const bool bFirstInScan = firstOfKey[k] != 0;
    const bool bDistinct = bDistinctFirsts && !sKeyword.empty();
    const bool bNewRule =
        bFirstInScan && ListFirstHitRule(hit, sKeyword, bDistinct, nScanMode, pOrgStr, pShape2Org, listing);
    const double fFactor = bNewRule ? 1.0 : 0.1;
    vecCounted.push_back(static_cast<int>(k));
    if (!bPending) m_vecHits.push_back(text.HitAt(hit, sKeyword, 0));

    const size_t hitStart = static_cast<size_t>(hit.iStartPos);
    const size_t hitEnd = hitStart + static_cast<size_t>(hit.nWordLen);
    size_t nEnd = hitEnd;
    if (bShort) {
      // The whole text, once.
      if (!bWholeAdded) vecDetail.Append(sText);
      bWholeAdded = true;
    } else {
      size_t nStart = 0;
      HitWindow(sText, nTextLen, vecHits, k, nStart, nEnd);
      vecDetail.Append(std::string_view(sText).substr(nStart, hitStart - nStart));
    }
    bool bKeyAdded[2] = {false, false};
    const double fLength = KeywordLengthBy6(sKeyword.size());
    for (int r = 0; r < nRecords; ++r) {
      const POS_info& record = pRecords[r];
      if (bLong && record.freq > 0) AppendClassTag(vecDetail, listing.vecClassNames[record.POS_id], record);
      _tScanResultBasic& side = record.freq >= 0 ? result.illegal : result.legal;
      side.hit_count += 1;
      const int nSide = record.freq >= 0 ? 0 : 1;
      ClassPlace(side, nSide, record.POS_id, listing);
      if (bFirstInScan) {
        if (!bDistinct) {
          listing.keys[nSide].Add(sKeyword);
        } else if (!bKeyAdded[nSide]) {
          listing.keys[nSide].AddDistinct(sKeyword);
        }
        bKeyAdded[nSide] = true;
      }
      side.scan_val += fFactor * record.freq * fLength;
    }
    if (bLong) {
      vecDetail.Append(std::string_view(sText).substr(hitStart, hitEnd - hitStart));
      for (int r = 0; r < nRecords; ++r) vecDetail.Append("</class>");
      vecDetail.Append(std::string_view(sText).substr(hitEnd, nEnd - hitEnd));
    } else if (!bShort) {
      // Medium texts: the hit and the rest of its sentence too, so that the context shows the hit.
      vecDetail.Append(std::string_view(sText).substr(hitStart, nEnd - hitStart));
    }
    if (!vecDetail.OpenText().empty()) {
      // As _tScanResult::AddDetail: line breaks and tabs as blanks, each context listed once.
      if (bTextBreaks) BlankBreaks(vecDetail.OpenBytes(), vecDetail.OpenText().size());
      details.AddOpen();
    }
  }
  CountKeyHits(vecHits, vecCounted);
  m_bHitsPending = bPending;
}

void CVorsk::CountKeyHits(const std::vector<_stTermPosition>& vecHits, const std::vector<int>& vecCounted) {
  if (vecCounted.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const int k : vecCounted) {
    const int nKeyID = vecHits[static_cast<size_t>(k)].nHandle;
    if (m_pKeyFreq != nullptr && nKeyID >= 0 && nKeyID < m_pKeyFreq->GetBound()) m_pKeyFreq->AddFreq(nKeyID, 1);
  }
}

void CVorsk::RecordRuleHits(const std::vector<_stTermPosition>& vecHits, _tScanResult& result, HitListing& listing) {
  // Complex rules weigh on every text: a rule that the hits satisfy is a hit of its class, with its
  // text as the rule and its hit keywords as keys; its weight adds to the side's value.
  const CComplexFilter* pRules = m_pVorskData->ComplexFilter();
  if (pRules == nullptr) return;
  const CWordList* pKeyList = m_pVorskData->KeyWordList();
  std::vector<_tRuleHit> vecRuleHits;
  pRules->Match(vecHits, vecRuleHits);
  for (const _tRuleHit& rule : vecRuleHits) {
    const int nSide = rule.weight >= 0 ? 0 : 1;
    _tScanResultBasic& side = nSide == 0 ? result.illegal : result.legal;
    const std::string& sName = listing.vecClassNames[static_cast<size_t>(rule.class_id)];
    if (!sName.empty()) {
      // Through the class table, which the side's list must agree with.
      int& at = m_classAt[nSide][static_cast<size_t>(rule.class_id)];
      if (at >= 0 && static_cast<size_t>(at) < side.vecClass.size() && side.vecClass[static_cast<size_t>(at)].word == sName) {
        side.vecClass[static_cast<size_t>(at)].freq += 1;
      } else {
        if (at < 0) m_vecClassSet.push_back(nSide * 256 + rule.class_id);
        side.AddClass(sName, 1);
        for (size_t c = 0; c < side.vecClass.size(); ++c) {
          if (side.vecClass[c].word == sName) at = static_cast<int>(c);
        }
      }
    }
    side.hit_count += 1;
    side.scan_val += rule.weight;
    listing.rules.Add(rule.sRule);
    for (const int nKey : rule.vecKeys) listing.keys[nSide].Add(KeyName(pKeyList, nKey));
  }
}

void CVorsk::ScanGlyphVariants(ScanText& text, _tScanResult& result) {
  // The direct pass has counted its hits: the glyph pass adds those on variant forms (rewritten
  // characters) at other places.
  if (VorskGlyphMap() == nullptr) return;
  const std::string& sText = text.sNorm;
  if (!HasGlyphVariants(sText)) return;
  ScanText shaped;
  std::vector<_TermPositionPair> vecPairs;
  if (VorskGlyphMap()->Src2Dsn(sText.c_str(), shaped.sNorm, vecPairs) == nullptr || shaped.sNorm == sText) return;
  shaped.Compose(text, vecPairs);
  _tScanResult glyph;
  PlaceHits();
  const size_t nBefore = m_vecHits.size();
  m_bGlyphBesideDirect = true;
  ScanGbk(shaped, glyph, 1, &sText, &vecPairs);
  m_bGlyphBesideDirect = false;
  if (glyph.illegal.hit_count == 0 && glyph.legal.hit_count == 0) return;
  for (size_t k = nBefore; k < m_vecHits.size(); ++k) m_vecHits[k].nPass = 1;
  std::stable_sort(m_vecHits.begin(), m_vecHits.end(),
                   [](const _tScanHit& a, const _tScanHit& b) { return a.nOffset < b.nOffset; });
  glyph.illegal.scan_val *= 2;
  result.Merge(glyph);
}

bool CVorsk::HasGlyphVariants(const std::string& sText) {
  // The first characters of the sources that the glyph map rewrites, by two-byte code, made once
  // per map.
  if (m_pGlyphLeadsOf != VorskGlyphMap()) {
    m_vecGlyphLeads.assign(65536, 0);
    std::vector<map_str> vecPairs;
    VorskGlyphMap()->Export(vecPairs);
    for (const map_str& pair : vecPairs) {
      if (pair.src.size() < 2 || pair.src == pair.dsn || static_cast<unsigned char>(pair.src[0]) < 0x80) continue;
      m_vecGlyphLeads[static_cast<unsigned char>(pair.src[0]) * 256u + static_cast<unsigned char>(pair.src[1])] = 1;
    }
    m_pGlyphLeadsOf = VorskGlyphMap();
  }
  // Nearly every text has none: the walk reads each character's code once, a byte table entry
  // for each two-byte one.
  if (sText.size() < 2) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(sText.data());
  const unsigned char* const pLast = p + sText.size() - 1;
  const unsigned char* const pLeads = m_vecGlyphLeads.data();
  while (p < pLast) {
    const unsigned int c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    if (pLeads[c << 8 | p[1]] != 0) return true;
    p += 2;
  }
  return false;
}

void CVorsk::ScanSoundVariants(const ScanText& text, _tScanResult& result) {
  // Sound-alikes at places whose characters are not the keyword's, beside the other passes' hits;
  // a place another pass counted is not counted again.
  _tScanResult sound;
  PlaceHits();
  const size_t nBefore = m_vecHits.size();
  m_nCountedPlaces = nBefore;
  ScanPinyinText(text, sound, 0);
  m_nCountedPlaces = 0;
  if (sound.illegal.hit_count == 0 && sound.legal.hit_count == 0) return;
  if (m_vecHits.size() > nBefore) {
    std::stable_sort(m_vecHits.begin(), m_vecHits.end(),
                     [](const _tScanHit& a, const _tScanHit& b) { return a.nOffset < b.nOffset; });
  }
  result.Merge(sound);
}

const std::vector<std::string>& CVorsk::ClassNames(const CWordList* pClassList) {
  // Called with the dictionary's lock held: the names follow the build.
  if (m_classNamesOf.Renew(pClassList, m_pVorskData->GetGeneration()) || m_vecClassNames.empty()) {
    m_vecClassNames.assign(256, std::string());
    for (int id = 0; id < 256 && pClassList != nullptr; ++id) m_vecClassNames[static_cast<size_t>(id)] = pClassList->GetWord(id);
  }
  return m_vecClassNames;
}

void CVorsk::PrepareKeyNames(const CWordList* pKeyList, const std::vector<_stTermPosition>& vecHits) {
  // Called with the dictionary's lock held: the names follow the build. The table is sized for
  // every id of the hits before any name is handed out, so that the names stay in place.
  m_oddKeyNames.clear();
  if (m_keyNamesOf.Renew(pKeyList, m_pVorskData->GetGeneration())) {
    m_vecKeyNames.clear();
    m_vecKeyNamed.clear();
  }
  int nMax = -1;
  for (const _stTermPosition& hit : vecHits) nMax = std::max(nMax, hit.nHandle);
  if (nMax >= 0 && static_cast<size_t>(nMax) >= m_vecKeyNames.size()) {
    const size_t nSize = std::max(static_cast<size_t>(nMax) + 1, 2 * m_vecKeyNames.size());
    m_vecKeyNames.resize(nSize);
    m_vecKeyNamed.resize(nSize, 0);
  }
}

const std::string& CVorsk::NameKey(const CWordList* pKeyList, int nKeyID) {
  static const std::string kNone;
  if (pKeyList == nullptr) return kNone;
  // Keywords are named as the keyword list wrote them.
  if (nKeyID < 0) return m_oddKeyNames.emplace_back(m_pVorskData->KeyText(nKeyID));
  const size_t i = static_cast<size_t>(nKeyID);
  m_vecKeyNames[i] = m_pVorskData->KeyText(nKeyID);
  m_vecKeyNamed[i] = 1;
  return m_vecKeyNames[i];
}

void CVorsk::NewKeyRound() {
  if (++m_nKeyStamp == 0) {
    std::fill(m_vecKeySeen.begin(), m_vecKeySeen.end(), 0u);
    m_nKeyStamp = 1;
  }
  m_vecOtherKeys.clear();
}

bool CVorsk::MarkOtherKey(int nKey) {
  if (nKey < 0) {
    if (std::find(m_vecOtherKeys.begin(), m_vecOtherKeys.end(), nKey) != m_vecOtherKeys.end()) return true;
    m_vecOtherKeys.push_back(nKey);
    return false;
  }
  const size_t i = static_cast<size_t>(nKey);
  m_vecKeySeen.resize(std::max(i + 1, 2 * m_vecKeySeen.size()), 0u);
  m_vecKeySeen[i] = m_nKeyStamp;
  return false;
}

void CVorsk::MarkRepeatedKeys(const std::vector<_stTermPosition>& vecHits, std::vector<char>& firstOfKey) {
  NewKeyRound();
  for (size_t k = 0; k < vecHits.size(); ++k) {
    if (MarkKey(vecHits[k].nHandle)) firstOfKey[k] = 0;
  }
}

// ---- the word check ----

namespace {

// Marks in bWord the hits of which the core's segmentation of a GBK text makes a word of exactly
// that span, with the keywords as user words beside the user dictionary: an overlay of this call's
// own, so that the shared dictionary is only read and calls run side by side. The hits are in
// order of their starts. The worker's records are read where they stand, neither copied nor kept.
void MarkSegmenterWords(const std::string& sText, const std::vector<UserWordOverlay::Codes>& vecWords,
                        const std::vector<_stTermPosition>& vecHits, std::vector<char>& bWord) {
  UserWordOverlay overlay(vecWords);
  RunOnWorker<bool>(false, [&](CTAVRO& worker) {
    int nCount = 0;
    const result_t* pWords = worker.ParagraphSpans(sText.c_str(), &nCount, true);
    // The records come in order of their starts but for the finer sub-words of a long word, which
    // start again at its start: the hits are walked along with them, and searched on a step back.
    auto it = vecHits.begin();
    int nLast = 0;
    for (int k = 0; pWords != nullptr && k < nCount; ++k) {
      const int nStart = pWords[k].start;
      if (nStart < nLast) {
        it = std::lower_bound(vecHits.begin(), vecHits.end(), nStart,
                              [](const _stTermPosition& hit, int n) { return hit.iStartPos < n; });
      }
      while (it != vecHits.end() && it->iStartPos < nStart) ++it;
      nLast = nStart;
      for (auto at = it; at != vecHits.end() && at->iStartPos == nStart; ++at) {
        if (at->nWordLen == pWords[k].length) bWord[static_cast<size_t>(at - vecHits.begin())] = 1;
      }
    }
    return true;
  });
}

}  // namespace

CVorsk::CheckKey CVorsk::MakeCheckKey(const CWordList* pKeyList, int nKeyID) {
  const size_t i = static_cast<size_t>(nKeyID);
  const char* sKey = pKeyList->GetWord(nKeyID);
  size_t nLen = 0;
  bool bBlank = false;
  for (; sKey[nLen] != 0; ++nLen) {
    const char c = sKey[nLen];
    bBlank = bBlank || c == ' ' || c == '\t' || c == '\r' || c == '\n';
  }
  CheckKey key;
  key.bOdd = nKeyID < 0;
  if (bBlank) {
    key.state = CheckKey::kBlank;
  } else if (nLen == 0) {
    key.state = CheckKey::kNone;
  } else {
    std::vector<unsigned int>& vecCodes = key.bOdd ? m_vecOddKeyCodes : m_vecKeyCodeText;
    key.state = CheckKey::kWord;
    key.nBegin = static_cast<uint32_t>(vecCodes.size());
    key.nLen = static_cast<uint32_t>(UserWordOverlay::AppendWordCodes(std::string_view(sKey, nLen), vecCodes));
  }
  if (nKeyID >= 0) {
    if (i >= m_vecCheckKeyOf.size()) m_vecCheckKeyOf.resize(std::max(i + 1, 2 * m_vecCheckKeyOf.size()));
    m_vecCheckKeyOf[i] = key;
  }
  return key;
}

void CVorsk::KeepSegmenterWords(const std::string& sText, std::vector<_stTermPosition>& vecHits) {
  if (!CoreIsActive() || vecHits.empty()) return;
  const CWordList* pKeyList = m_pVorskData->KeyWordList();
  if (pKeyList == nullptr) return;
  if (m_checkKeysOf.Renew(pKeyList, m_pVorskData->GetGeneration())) {
    m_vecCheckKeyOf.clear();
    m_vecKeyCodeText.clear();
  }
  // The keywords of the hits (a keyword is one id), each once in order of their first hits: those
  // to take as user words, and those left unchecked (a blank: such a keyword cannot be a user word
  // and its hits stand).
  std::vector<CheckKey>& vecKeys = m_vecCheckKeys;
  std::vector<int>& vecUnchecked = m_vecUncheckedKeys;
  vecKeys.clear();
  vecUnchecked.clear();
  m_vecOddKeyCodes.clear();
  bool bAnyWord = false;
  NewKeyRound();
  for (const _stTermPosition& hit : vecHits) {
    if (MarkKey(hit.nHandle)) continue;
    const size_t i = static_cast<size_t>(hit.nHandle);
    const bool bMade = hit.nHandle >= 0 && i < m_vecCheckKeyOf.size() && m_vecCheckKeyOf[i].state != CheckKey::kNotMade;
    const CheckKey key = bMade ? m_vecCheckKeyOf[i] : MakeCheckKey(pKeyList, hit.nHandle);
    if (key.state == CheckKey::kBlank) {
      vecUnchecked.push_back(hit.nHandle);
    } else if (key.state == CheckKey::kWord) {
      bAnyWord = true;
      if (key.nLen > 0) vecKeys.push_back(key);
    }
  }
  if (!bAnyWord) return;
  // Every code is made by now: the words point into the code lists.
  std::vector<UserWordOverlay::Codes>& vecWords = m_vecCheckWords;
  vecWords.clear();
  for (const CheckKey& key : vecKeys) {
    const std::vector<unsigned int>& vecCodes = key.bOdd ? m_vecOddKeyCodes : m_vecKeyCodeText;
    vecWords.push_back(UserWordOverlay::Codes{vecCodes.data() + key.nBegin, key.nLen});
  }
  std::sort(vecUnchecked.begin(), vecUnchecked.end());
  // Each hit is checked at its own place: the segmenter made a word of exactly its span. The
  // direct pass finds the hits in order of their starts, which the check walks along with.
  const auto startsBefore = [](const _stTermPosition& a, const _stTermPosition& b) {
    return a.iStartPos < b.iStartPos;
  };
  if (!std::is_sorted(vecHits.begin(), vecHits.end(), startsBefore)) {
    std::stable_sort(vecHits.begin(), vecHits.end(), startsBefore);
  }
  std::vector<char>& bWord = m_vecHitIsWord;
  bWord.assign(vecHits.size(), 0);
  MarkSegmenterWords(sText, vecWords, vecHits, bWord);
  size_t nKept = 0;
  for (size_t k = 0; k < vecHits.size(); ++k) {
    const bool bUnchecked =
        !vecUnchecked.empty() && std::binary_search(vecUnchecked.begin(), vecUnchecked.end(), vecHits[k].nHandle);
    if (bUnchecked || bWord[k] != 0) vecHits[nKept++] = vecHits[k];
  }
  vecHits.resize(nKept);
}
