// The pinyin pass of the scan engine: the text transcribed into toneless pinyin and scanned
// against the pinyin spellings of the dictionary's keywords; a hit whose characters differ from
// the keyword is a sound variant.
#include <cstdio>
#include <cstring>
#include <shared_mutex>

#include "Pinyin.h"
#include "Vorsk.h"
#include "VorskData.h"
#include "VorskText.h"
#include "VorskGlobals.h"
#include "text/LineCut.h"

namespace {


// Folds only A to Z, byte by byte, and does not depend on the locale.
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

}  // namespace

// Clears the whole record first; ScanPinyin leaves that to its caller.
const char* CVorsk::ScanDetailPinyin(const char* sContent, _tScanResult& result, int nScanMode) {
  result.reset();
  return ScanPinyin(sContent, result, nScanMode);
}

// Takes the dictionary lock and sizes the hit table before the text is prepared. ScanPinyinText
// does neither, so whoever calls it directly must have done both.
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

// Turns the normalised text into pinyin, matches the spellings in it, and maps each hit back
// through vecPairs to the source bytes it came from. The answer is empty when a table is not
// loaded or nothing matches.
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
  // Snippets are built only for long pinyin: 1024 bytes give none, 1025 do, unless the scan mode
  // is 3.
  const bool bDetail = sPinyin.size() > 1024 && nScanMode != 3;
  for (size_t k = 0; k < vecHits.size(); ++k) {
    const _stTermPosition& hit = vecHits[k];
    const char* sSpelling = pMap->GetSrcWordList()->GetWord(hit.nHandle);
    if (sSpelling == nullptr) continue;
    // So few letters easily turn up by chance, so the source text has to confirm them as an
    // abbreviation.
    if (hit.nWordLen <= 3 && !IsValidPinyinAbbrev(sText.c_str(), sSpelling)) continue;
    const std::string sKeyword = pMap->SrcID2Dsn(hit.nHandle);
    const int nKeyID = pKeyDict->Find(sKeyword.c_str());
    // A keyword deleted since the map was built is not reported.
    if (nKeyID < 0) continue;
    _stTermPosition span;
    if (!GetMappedSpan(vecPairs, hit, sText.size(), span)) continue;
    const std::string sSource = sText.substr(static_cast<size_t>(span.iStartPos), static_cast<size_t>(span.nWordLen));
    // The source spells the keyword itself, so this is no sound variant.
    if (EqualIgnoringAsciiCase(sSource, sKeyword)) continue;
    // A new rule text weighs in full, a repeated one a tenth (as in the direct pass).
    const double fFactor = result.AddRule(std::string(SoundRulePrefix()) + sKeyword + "-->" + sSource) ? 1.0 : 0.1;
    CountHit(nKeyID);
    // The hit came with the number of a spelling; from here on the span carries the keyword's ID
    // in the key dictionary.
    span.nHandle = nKeyID;
    PlaceHits();
    m_vecHits.push_back(text.HitAt(span, sKeyword, 2));

    std::string sDetail;
    size_t nStart = 0, nEnd = 0;
    const size_t hitStart = static_cast<size_t>(hit.iStartPos);
    const size_t hitEnd = hitStart + static_cast<size_t>(hit.nWordLen);
    if (bDetail) {
      nStart = FindSentenceStart(sPinyin.c_str(), hitStart, 15);
      // Leading context is dropped when the previous hit reaches into it. With a hit at 200, a
      // sentence start at 170 and a previous hit ending at 185, the snippet starts at 200.
      if (k > 0 && static_cast<size_t>(vecHits[k - 1].iStartPos + vecHits[k - 1].nWordLen) > nStart) nStart = hitStart;
      if (nStart > hitStart) nStart = hitStart;
      nEnd = FindSentenceEnd(sPinyin.c_str(), hitEnd, 15);
      if (k + 1 < vecHits.size() && static_cast<size_t>(vecHits[k + 1].iStartPos) < nEnd) nEnd = hitEnd;
      // Both limits keep hitEnd <= nEnd <= size, which the substr below relies on.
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
      // Longer keywords and longer pinyin weigh more. A 6-byte keyword matched by 9 bytes of
      // pinyin has both ratios at 1, so weight 4 adds 4 for a new rule text and 0.4 for a repeated
      // one.
      side.scan_val += fFactor * record.freq * (static_cast<double>(sKeyword.size()) / 6.0) *
                       (static_cast<double>(hit.nWordLen) / 9.0);
    }
    // A keyword without records still counts as an illegal hit, though it adds no score. One with
    // records of both signs counts once on each side.
    if (bIllegal || nRecords <= 0) result.illegal.hit_count += 1;
    if (bLegal) result.legal.hit_count += 1;
    if (bDetail) {
      sDetail.append(sPinyin, hitStart, hitEnd - hitStart);
      // The class tags opened per record nest around the pinyin, so each needs its own closing
      // tag.
      for (int r = 0; r < nRecords; ++r) sDetail += "</class>";
      std::string sRest = sPinyin.substr(hitEnd, nEnd - hitEnd);
      if (!sRest.empty() && sRest.back() == '\r') sRest.back() = '\n';
      sDetail += sRest;
      result.AddDetail(sDetail);
    }
  }
  // Applied once to the sums, after all hits: the 4 from above ends as 6.
  result.illegal.scan_val *= 1.5;
  result.legal.scan_val *= 1.5;
  return WriteJson(result);
}
