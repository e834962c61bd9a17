// The text scans of a scanning instance: preparing the caller's text, the direct and glyph passes,
// the word check against the segmenter, scoring and the answer.
#include "Vorsk.h"

#include <algorithm>
#include <array>
#include <charconv>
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
#include "core/TAVRO.h"
#include "dict/Trie.h"
#include "lexicon/UserDictAccess.h"
#include "docextract/FileParser.h"
#include "lexicon/Unigram.h"
#include "text/CharClass.h"
#include "text/LineCut.h"

namespace {

const char kGlyphRule[] = "[\xD0\xCE\xB1\xE4]";  // [形变]

// The detail window of a hit (sentence bounds within 15 bytes, clipped at the neighbouring hits).
void HitWindow(const std::string& sText, size_t nTextLen, const std::vector<_stTermPosition>& vecHits, size_t k,
               size_t& nStart, size_t& nEnd) {
  const size_t hitStart = static_cast<size_t>(vecHits[k].iStartPos);
  const size_t hitEnd = hitStart + static_cast<size_t>(vecHits[k].nWordLen);
  nStart = FindSentenceStart(sText.c_str(), nTextLen, hitStart, 15);
  if (k > 0) {
    const size_t prevEnd = static_cast<size_t>(vecHits[k - 1].iStartPos + vecHits[k - 1].nWordLen);
    if (prevEnd > nStart) nStart = hitStart;
  }
  if (nStart > hitStart) nStart = hitStart;
  nEnd = FindSentenceEnd(sText.c_str(), nTextLen, hitEnd, 15);
  if (k + 1 < vecHits.size() && static_cast<size_t>(vecHits[k + 1].iStartPos) < nEnd) nEnd = hitEnd;
  if (nEnd < hitEnd) nEnd = hitEnd;
  if (nEnd > sText.size()) nEnd = sText.size();
}

// Appends the opening class tag of a hit's record: <class name="..." weight=n>.
void AppendClassTag(std::string& sOut, const CWordList* pClassList, const POS_info& record) {
  const char* sName = pClassList != nullptr ? pClassList->GetWord(record.POS_id) : nullptr;
  char sWeight[16];
  const std::to_chars_result r = std::to_chars(sWeight, sWeight + sizeof sWeight, record.freq);
  sOut += "<class name=\"";
  if (sName != nullptr) sOut += sName;
  sOut += "\" weight=";
  sOut.append(sWeight, r.ptr);
  sOut += '>';
}

// A list of texts without repeats (a record's rules, keys or details) that a scan appends to. A
// short list is searched; once it grows, its texts are hashed into an open-addressing table, so
// that a scan with many hits does not search the list for each of them. The list must change only
// through the index while it lives.
class ListIndex {
 public:
  explicit ListIndex(std::vector<std::string>& vecList) : m_vecList(vecList) {}
  // Appends the text when it is not listed yet (true); else false. The text is moved from when
  // appended.
  bool Add(std::string&& sText) {
    if (m_vecSlots.empty() && m_vecList.size() >= kLinear) Rehash();
    if (m_vecSlots.empty()) {
      if (std::find(m_vecList.begin(), m_vecList.end(), sText) != m_vecList.end()) return false;
      m_vecList.push_back(std::move(sText));
      return true;
    }
    const size_t nMask = m_vecSlots.size() - 1;
    size_t i = std::hash<std::string_view>()(sText) & nMask;
    for (; m_vecSlots[i] != 0; i = (i + 1) & nMask) {
      if (m_vecList[m_vecSlots[i] - 1] == sText) return false;
    }
    m_vecList.push_back(std::move(sText));
    m_vecSlots[i] = m_vecList.size();
    if (2 * m_vecList.size() > m_vecSlots.size()) Rehash();
    return true;
  }
  bool Add(const std::string& sText) { return Add(std::string(sText)); }

 private:
  static constexpr size_t kLinear = 4;
  // A table a quarter full for the texts listed (rebuilt at half); a text listed twice keeps its
  // first place.
  void Rehash() {
    size_t nSize = 64;
    while (nSize < 4 * m_vecList.size()) nSize *= 2;
    m_vecSlots.assign(nSize, 0);
    const size_t nMask = nSize - 1;
    for (size_t k = 0; k < m_vecList.size(); ++k) {
      size_t i = std::hash<std::string_view>()(m_vecList[k]) & nMask;
      while (m_vecSlots[i] != 0 && m_vecList[m_vecSlots[i] - 1] != m_vecList[k]) i = (i + 1) & nMask;
      if (m_vecSlots[i] == 0) m_vecSlots[i] = k + 1;
    }
  }
  std::vector<std::string>& m_vecList;
  std::vector<size_t> m_vecSlots;  // 1 + place in the list, 0 for a free slot
};

}  // namespace

CVorsk::CVorsk(CVorskData* pVorskData)
    : m_pVorskData(pVorskData),
      m_lStart(std::chrono::steady_clock::now()),
      m_lEnd(m_lStart),
      m_pFileParser(new CFileParser(true, 9216)),
      m_pText(new ScanText) {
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

int CVorsk::GetKeyFreq(int nKeyID) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pKeyFreq != nullptr ? m_pKeyFreq->GetFreq(nKeyID) : 0;
}

std::string CVorsk::ToCaller(const std::string& sGbk, bool bUtf8Answer) const {
  return GbkTextToCaller(sGbk, bUtf8Answer);
}

const char* CVorsk::WriteJson(_tScanResult& result) {
  m_sResult.clear();
  if (result.illegal.hit_count == 0 && result.legal.hit_count == 0) return m_sResult.c_str();
  // GBK readers get the trail bytes 0x5C as they stand, so that the text is JSON in the caller's
  // encoding once converted.
  result.WriteJson(m_sJson, true);
  if (g_pVorskCodeTranslator == nullptr && !m_bUtf8Answer && g_nVorskEncodeType != kEncodeDetect) {
    m_sResult.swap(m_sJson);  // GBK callers: no conversion, no copy
  } else {
    m_sResult = ToCaller(m_sJson, m_bUtf8Answer);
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
  return ScanDetailText(sContent, nScanMode == 0 || nScanMode == 3, sOrgStr, mapShape2Org, result, nScanMode);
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
  m_vecHits.clear();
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
  // Modes 0 and 3 take the caller's encoding; 1 and 2 take GBK as it is.
  PrepareScanText(sText, bCallerEncoding, text);
  m_bUtf8Answer = text.bUtf8Answer;
  if (IsEnglishText(text.sGbk.c_str())) return m_sResult.c_str();
  const bool bShaped = nScanMode == 1 && !mapShape2Org.empty();
  return ScanGbk(text, result, nScanMode, bShaped ? &sOrgStr : nullptr, bShaped ? &mapShape2Org : nullptr);
}

const char* CVorsk::ScanGbk(ScanText& text, _tScanResult& result, int nScanMode, const std::string* pOrgStr,
                            const std::vector<_TermPositionPair>* pShape2Org) {
  const CPDAT* pKeyDict = m_pVorskData->KeyDict();
  const std::string& sText = text.sNorm;
  std::vector<_stTermPosition> vecHits;
  if (nScanMode != 3) {
    vecHits.reserve(sText.size() / 8 + 8);
    pKeyDict->MMScanPosition(sText.c_str(), vecHits, 1);
    for (size_t k = vecHits.size() / 1000 * 1000; k > 0; k -= 1000) {
      if (k < vecHits.size()) std::printf("m_pKeyDict->MMScanPosition %d\n", static_cast<int>(k));
    }
    // Single-character hits are dropped.
    vecHits.erase(std::remove_if(vecHits.begin(), vecHits.end(),
                                 [&sText](const _stTermPosition& hit) {
                                   return hit.nWordLen == 2 &&
                                          static_cast<unsigned char>(sText[static_cast<size_t>(hit.iStartPos)]) >= 0x80;
                                 }),
                  vecHits.end());
  }
  if (vecHits.empty()) {
    if ((nScanMode == 0 || nScanMode == 3) && g_pXingZiTran != nullptr) {
      ScanText shaped;
      std::vector<_TermPositionPair> vecPairs;
      if (g_pXingZiTran->Src2Dsn(sText.c_str(), shaped.sNorm, vecPairs) != nullptr) {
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
          for (_tScanHit& hit : m_vecHits) hit.nPass = hit.nPass == 0 ? 1 : hit.nPass;
          return WriteJson(result);
        }
        m_vecHits.clear();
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

  KeepSegmenterWords(sText, vecHits);
  if (vecHits.empty()) return m_sResult.c_str();

  const CWordList* pKeyList = m_pVorskData->KeyWordList();
  const CWordList* pClassList = m_pVorskData->ClassWordList();
  const CPOS* pKeyPOS = m_pVorskData->KeyPOS();
  const bool bLong = sText.size() > 1024;
  const bool bShort = sText.size() <= 260;
  const size_t nTextLen = std::strlen(sText.c_str());
  bool bSimpleHit = false;
  bool bWholeAdded = false;
  // Which hits are their keyword's first in this scan (only those add rule text and key), and where
  // each class stands in each side's list: repeated hits need no search through the record's lists.
  std::vector<bool> firstOfKey(vecHits.size(), true);
  if (nScanMode != 1) {
    // The ids seen so far in an open-addressing table at most half full.
    constexpr long long kFree = std::numeric_limits<long long>::min();
    size_t nSlots = 16;
    while (nSlots < 2 * vecHits.size()) nSlots *= 2;
    std::vector<long long> seen(nSlots, kFree);
    for (size_t k = 0; k < vecHits.size(); ++k) {
      const long long nKey = vecHits[k].nHandle;
      size_t i = (static_cast<size_t>(nKey) * 0x9E3779B97F4A7C15ull >> 32) & (nSlots - 1);
      while (seen[i] != kFree && seen[i] != nKey) i = (i + 1) & (nSlots - 1);
      if (seen[i] == nKey) firstOfKey[k] = false;
      seen[i] = nKey;
    }
  }
  std::array<int, 256> classAt[2];
  classAt[0].fill(-1);
  classAt[1].fill(-1);
  const bool bFreshClasses[2] = {result.illegal.vecClass.empty(), result.legal.vecClass.empty()};
  ListIndex rules(result.vecRule), details(result.vecDetail);
  ListIndex keys[2] = {ListIndex(result.illegal.vecKey), ListIndex(result.legal.vecKey)};
  std::vector<int> vecCounted;  // the hit table's ids, counted at once after the pass
  vecCounted.reserve(vecHits.size());
  m_vecHits.reserve(vecHits.size());
  std::string sDetail;
  for (size_t k = 0; k < vecHits.size(); ++k) {
    const _stTermPosition& hit = vecHits[k];
    int nRecords = 0;
    const POS_info* pRecords = pKeyPOS != nullptr ? pKeyPOS->GetPOS(hit.nHandle, &nRecords) : nullptr;
    if (pRecords == nullptr || nRecords <= 0 || pRecords[0].freq <= 0) continue;
    bSimpleHit = true;
    const char* sKey = pKeyList != nullptr ? pKeyList->GetWord(hit.nHandle) : nullptr;
    const std::string sKeyword = sKey != nullptr ? sKey : "";
    const bool bFirstInScan = firstOfKey[k];
    bool bNewRule = false;
    if (bFirstInScan) {
      std::string sRule = sKeyword;
      if (nScanMode == 1 && pOrgStr != nullptr && pShape2Org != nullptr) {
        std::string sMapped;
        if (GetMappedStr(*pShape2Org, hit, pOrgStr->c_str(), sMapped) != nullptr && !sMapped.empty()) {
          sRule = std::string(kGlyphRule) + sKeyword + "-->" + sMapped;
        }
      }
      bNewRule = !sRule.empty() && rules.Add(std::move(sRule));
    }
    const double fFactor = bNewRule ? 1.0 : 0.1;
    vecCounted.push_back(hit.nHandle);
    m_vecHits.push_back(text.HitAt(hit, sKeyword, 0));

    const size_t hitStart = static_cast<size_t>(hit.iStartPos);
    const size_t hitEnd = hitStart + static_cast<size_t>(hit.nWordLen);
    sDetail.clear();
    size_t nEnd = hitEnd;
    if (bShort) {
      // The whole text, once.
      if (!bWholeAdded) sDetail = sText;
      bWholeAdded = true;
    } else {
      size_t nStart = 0;
      HitWindow(sText, nTextLen, vecHits, k, nStart, nEnd);
      sDetail.assign(sText, nStart, hitStart - nStart);
    }
    for (int r = 0; r < nRecords; ++r) {
      const POS_info& record = pRecords[r];
      if (bLong && record.freq > 0) AppendClassTag(sDetail, pClassList, record);
      _tScanResultBasic& side = record.freq >= 0 ? result.illegal : result.legal;
      side.hit_count += 1;
      const int nSide = record.freq >= 0 ? 0 : 1;
      int& at = classAt[nSide][record.POS_id];
      if (at < 0 || static_cast<size_t>(at) >= side.vecClass.size()) {
        const char* sClass = pClassList != nullptr ? pClassList->GetWord(record.POS_id) : nullptr;
        const std::string sName = sClass != nullptr ? sClass : "";
        if (bFreshClasses[nSide] && sClass != nullptr) {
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
      } else {
        side.vecClass[static_cast<size_t>(at)].freq += 1;
      }
      if (bFirstInScan) keys[nSide].Add(sKeyword);
      side.scan_val += fFactor * record.freq * (static_cast<double>(sKeyword.size()) / 6.0);
    }
    if (bLong) {
      sDetail.append(sText, hitStart, hitEnd - hitStart);
      for (int r = 0; r < nRecords; ++r) sDetail += "</class>";
      sDetail.append(sText, hitEnd, nEnd - hitEnd);
    }
    if (!sDetail.empty()) {
      // As _tScanResult::AddDetail: line breaks and tabs as blanks, each context listed once.
      std::replace_if(sDetail.begin(), sDetail.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
      details.Add(std::move(sDetail));
    }
  }
  if (!vecCounted.empty()) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const int nKeyID : vecCounted) {
      if (m_pKeyFreq != nullptr && nKeyID >= 0 && nKeyID < m_pKeyFreq->GetBound()) m_pKeyFreq->AddFreq(nKeyID, 1);
    }
  }
  if (!bSimpleHit) {
    const CComplexFilter* pRules = m_pVorskData->ComplexFilter();
    std::string sClass, sRule;
    int nWeight = 0;
    const int nMatched = pRules != nullptr ? pRules->Filter(vecHits, pClassList, sClass, sRule, nWeight) : 0;
    if (nMatched == 0) return m_sResult.c_str();
    result.illegal.scan_val = nWeight;
    result.illegal.hit_count = nMatched;
  }
  return WriteJson(result);
}

// ---- the word check ----

namespace {

// One scan at a time adds its keywords to the user dictionary, segments and puts the dictionary
// back: the section is library-wide.
std::mutex& UserWordSection() {
  static std::mutex m;
  return m;
}

// A keyword as the user dictionary holds it before the scan: absent, or present with its tag.
struct UserWordState {
  std::string sWord;
  bool bPresent = false;
  std::string sTag;
};

}  // namespace

void CVorsk::KeepSegmenterWords(const std::string& sText, std::vector<_stTermPosition>& vecHits) {
  if (!CoreIsActive() || vecHits.empty()) return;
  const CWordList* pKeyList = m_pVorskData->KeyWordList();
  if (pKeyList == nullptr) return;
  std::lock_guard<std::mutex> section(UserWordSection());
  // The keywords to add, each once; a keyword with a blank cannot be a user word and is left as hit.
  std::vector<UserWordState> vecWords;
  {
    std::map<std::string, bool> seen;
    for (const _stTermPosition& hit : vecHits) {
      const char* sKey = pKeyList->GetWord(hit.nHandle);
      if (sKey == nullptr || *sKey == 0 || std::strpbrk(sKey, " \t\r\n") != nullptr) continue;
      if (seen.emplace(sKey, true).second) vecWords.push_back(UserWordState{sKey, false, ""});
    }
  }
  if (vecWords.empty()) return;
  {
    UserDictWriteGuard writer;
    CTrie* pDict = UserDictForChange();
    if (pDict == nullptr) return;  // the dictionary cannot be changed: the hits stand unchecked
    for (UserWordState& word : vecWords) {
      int nHandle = -1;
      char sTag[CTrie::kMaxPos] = "";
      word.bPresent = pDict->Find(word.sWord.c_str()) >= 0;
      if (word.bPresent) pDict->GetFreq(word.sWord.c_str(), nHandle, sTag, sizeof sTag);
      word.sTag = sTag;
      if (!word.bPresent) pDict->AddTrie((word.sWord + " n").c_str(), false);
    }
  }
  int nCount = 0;
  const result_t* pWords = TAVRO_ParagraphProcessA(sText.c_str(), &nCount, true);
  std::vector<std::pair<int, int>> vecSpans;
  for (int k = 0; pWords != nullptr && k < nCount; ++k) vecSpans.emplace_back(pWords[k].start, pWords[k].length);
  {
    // Only the words this scan added go again; the caller's own stay as they were.
    UserDictWriteGuard writer;
    CTrie* pDict = UserDictForChange();
    for (const UserWordState& word : vecWords) {
      if (pDict != nullptr && !word.bPresent) pDict->DelTrie(word.sWord.c_str());
    }
  }
  std::sort(vecSpans.begin(), vecSpans.end());
  std::vector<_stTermPosition> vecKept;
  vecKept.reserve(vecHits.size());
  for (const _stTermPosition& hit : vecHits) {
    const char* sKey = pKeyList->GetWord(hit.nHandle);
    const bool bUnchecked = sKey == nullptr || std::strpbrk(sKey, " \t\r\n") != nullptr;
    // Each hit is checked at its own place: the segmenter made a word of exactly its span.
    if (bUnchecked || std::binary_search(vecSpans.begin(), vecSpans.end(), std::make_pair(hit.iStartPos, hit.nWordLen))) {
      vecKept.push_back(hit);
    }
  }
  vecHits.swap(vecKept);
}
