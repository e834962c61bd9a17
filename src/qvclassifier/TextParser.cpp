// The engine's load and commit, and the classification of one document.
#include "TextParser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Globals.h"
#include "base/Log.h"
#include "dict/PDAT.h"
#include "RuleLoad.h"
#include "RuleText.h"
#include "base/StringSplit.h"
#include "encoding/UnicodeCoders.h"
#include "XMLParamReader.h"

namespace {

// Flags of the bytes of a text at which a character starts, one more for the end, in the encoding
// of the rules (UTF-8, or GBK where a byte 81 to FE leads a two-byte character), so that a keyword
// is never found starting or ending inside a character. With the encoding unknown (rules in ASCII
// alone), texts that are valid UTF-8 are read as UTF-8 and all others as GBK.
void CharStarts(const std::string& s, RuleEncoding encoding, std::vector<char>& flags) {
  const size_t n = s.size();
  flags.assign(n + 1, 0);
  flags[n] = 1;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (encoding == RuleEncoding::kUtf8 || (encoding == RuleEncoding::kUnknown && IsValidUtf8(s.data(), n))) {
    for (size_t i = 0; i < n; ++i) flags[i] = (p[i] & 0xC0) != 0x80;
    return;
  }
  for (size_t i = 0; i < n;) {
    flags[i] = 1;
    i += (p[i] >= 0x81 && p[i] <= 0xFE && i + 1 < n) ? 2 : 1;
  }
}

// Whether every byte above 127 of s pairs up as a GBK character (lead 81 to FE, trail 40 to FE
// but 7F).
bool IsGbkShaped(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size(); ++i) {
    if (p[i] < 0x80) continue;
    if (p[i] == 0x80 || p[i] == 0xFF || i + 1 >= s.size() || p[i + 1] < 0x40 || p[i + 1] == 0x7F || p[i + 1] == 0xFF)
      return false;
    ++i;
  }
  return true;
}

// The encoding a rule text is written in: UTF-8 when it is valid UTF-8 and cannot be GBK, GBK when
// it is not valid UTF-8; unknown when it is ASCII alone or could be either.
RuleEncoding EncodingOfRules(const std::string& s) {
  const bool bHigh = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!bHigh) return RuleEncoding::kUnknown;
  if (!IsValidUtf8(s.data(), s.size())) return RuleEncoding::kGbk;
  return IsGbkShaped(s) ? RuleEncoding::kUnknown : RuleEncoding::kUtf8;
}

const char* EncodingName(RuleEncoding e) { return e == RuleEncoding::kUtf8 ? "UTF-8" : "GBK"; }

enum Field { kTitle, kContent, kText, kAuthor, kBoard, kDatatype, kNone };

Field FieldOf(const std::string& s) {
  if (s == "TITLE") return kTitle;
  if (s == "CONTENT") return kContent;
  if (s == "TEXT") return kText;
  if (s == "AUTHOR") return kAuthor;
  if (s == "BOARD") return kBoard;
  if (s == "DATATYPE") return kDatatype;
  return kNone;
}

enum Relation { kAnd, kOr, kNot, kYes, kNear, kUnknown };

Relation RelationOf(const std::string& s) {
  if (s == "AND") return kAnd;
  if (s == "OR") return kOr;
  if (s == "NOT") return kNot;
  if (s == "YES") return kYes;
  if (s.find("NEAR") != std::string::npos) return kNear;
  return kUnknown;
}

// A field's text as it stands in the distance text: every line feed as 10 blanks.
void AppendDistanceText(const std::string& s, RuleEncoding encoding, std::string& out, std::vector<char>& starts) {
  std::vector<char> own;
  CharStarts(s, encoding, own);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      out.append(10, ' ');
      starts.insert(starts.end(), 10, 1);
    } else {
      out.push_back(s[i]);
      starts.push_back(own[i]);
    }
  }
}

// Every occurrence of a keyword in the distance text that starts and ends at character starts, in
// ascending order (overlapping occurrences included).
void FindAll(const std::string& text, const std::vector<char>& starts, const std::string& kw, std::vector<size_t>& at) {
  at.clear();
  if (kw.empty()) return;
  for (size_t p = text.find(kw); p != std::string::npos; p = text.find(kw, p + 1))
    if (starts[p] && starts[p + kw.size()]) at.push_back(p);
}

}  // namespace

CTextParser::CTextParser() = default;

CTextParser::~CTextParser() {
  std::free(m_pHandles);
  std::free(m_pEnds);
}

// ---------------------------------------------------------------------------------------------
// Loading

bool CTextParser::Fail(const char* conf, const _stLoadFault& fault) {
  // A file that cannot be read is named as such; a file read and refused is named with its fault.
  std::string s = fault.sMessage.empty() ? "Cannot open  file " : "Rule file refused: ";
  if (conf != nullptr) s += GbkName(conf);
  if (!fault.sMessage.empty()) {
    std::string sMessage = fault.sMessage;
    while (!sMessage.empty() && sMessage.back() == '\n') sMessage.pop_back();
    s += ": ";
    if (fault.nLine > 0) s += "line " + std::to_string(fault.nLine) + ": ";
    s += sMessage;
  }
  SetLastErrorMessage(s);
  WriteError(s);
  return false;
}

bool CTextParser::LoadRules(CXMLParamReader& reader, const char* conf) {
  _stRuleTables staging = m_tables;  // the rules held so far stay in force until this file is whole
  _stLoadFault fault;
  bool bSuccessLine = true;
  bool bLoaded = LoadRuleText(reader, staging, fault, bSuccessLine);
  const RuleEncoding encoding = EncodingOfRules(reader.Text());
  if (bLoaded && encoding != RuleEncoding::kUnknown) {
    if (staging.encoding != RuleEncoding::kUnknown && encoding != staging.encoding) {
      // Keywords of two encodings would each miss the texts of the other.
      fault = _stLoadFault{std::string("the file is in ") + EncodingName(encoding) + ", the rules held are in " +
                               EncodingName(staging.encoding),
                           0, false};
      bLoaded = false;
    }
    staging.encoding = encoding;
  }
  if (!bLoaded) {
    if (fault.bLogOnly) {
      WriteLog(fault.sMessage);
    } else {
      SetLastErrorMessage(fault.sMessage);
      WriteError(fault.sMessage);
    }
    return Fail(conf, fault);
  }
  Commit(std::move(staging));
  if (bSuccessLine) WriteLog(Gbk("加载") + GbkName(conf != nullptr ? conf : "") + Gbk("成功.\n"));
  return true;
}

bool CTextParser::fn_bInit(const char* conf) {
  if (conf == nullptr || *conf == '\0') {
    WriteLog(Gbk("参数conf输入错误.\n"));
    return Fail(conf, _stLoadFault{});
  }
  FILE* fp = std::fopen(conf, "rb");
  if (fp == nullptr) {
    const std::string sMessage = Gbk("文件") + GbkName(conf) + Gbk("打不开.\n");
    SetLastErrorMessage(sMessage);
    WriteError(sMessage);
    return Fail(conf, _stLoadFault{});
  }
  std::fclose(fp);
  CXMLParamReader reader(conf);
  return LoadRules(reader, conf);
}

bool CTextParser::InitFromText(const char* sText, size_t nLength, const char* conf) {
  CXMLParamReader reader(sText, static_cast<int>(std::min<size_t>(nLength, INT_MAX)));
  return LoadRules(reader, conf);
}

void CTextParser::Commit(_stRuleTables&& tables) {
  m_tables = std::move(tables);
  auto pDat = std::make_unique<CPDAT>(1);
  pDat->AddWordInit();
  std::vector<int> handleOf;  // by keyword, in the index's byte order
  handleOf.reserve(m_tables.mslKeywords.size());
  for (const auto& entry : m_tables.mslKeywords) handleOf.push_back(pDat->AddWord(entry.first.c_str()));
  pDat->AddWordComplete();

  // One count slot per (keyword, sub-rule) pair; each listing of the keyword points at it.
  const size_t nSubRules = m_tables.vstSubRules.size();
  m_vvListing.assign(std::max<size_t>(pDat->GetItemCount(), 1), {});
  m_vviSlot.assign(nSubRules, {});
  m_viField.clear();
  m_viSubRelation.clear();
  for (const _stSubRule& sub : m_tables.vstSubRules) {
    m_viField.push_back(FieldOf(sub.sField));
    m_viSubRelation.push_back(RelationOf(sub.sRelation));
  }
  m_viRuleRelation.clear();
  m_viNearDistance.clear();
  for (const _stRule& rule : m_tables.vstRules) {
    m_viRuleRelation.push_back(RelationOf(rule.sRelation));
    // The distance is the number left when every "NEAR" is taken out of the relation.
    std::string sDistance = rule.sRelation;
    gfn_vReplaceSubstr(sDistance, "NEAR", "");
    m_viNearDistance.push_back(std::atoi(sDistance.c_str()));
  }
  std::map<std::pair<std::string, int>, int> slotOf;
  size_t k = 0;
  for (const auto& entry : m_tables.mslKeywords) {
    const int nHandle = handleOf[k++];
    for (int s : entry.second) {
      auto it = slotOf.emplace(std::make_pair(entry.first, s), static_cast<int>(slotOf.size())).first;
      if (nHandle >= 0 && static_cast<size_t>(nHandle) < m_vvListing.size())
        m_vvListing[nHandle].push_back(Listing{s, it->second});
    }
  }
  for (size_t s = 0; s < nSubRules; ++s) {
    for (const std::string& kw : m_tables.vstSubRules[s].vsKeyword) {
      auto it = slotOf.find(std::make_pair(kw, static_cast<int>(s)));
      m_vviSlot[s].push_back(it == slotOf.end() ? -1 : it->second);
    }
  }
  m_viCount.assign(slotOf.size(), 0);
  m_vstSubRuleResult.assign(nSubRules, _stSubRuleResult{});
  m_vstRuleResult.assign(m_tables.vstRules.size(), _stRuleResult{});
  m_pDat = std::move(pDat);
  m_sClassifyResult.clear();
  m_sDetail.clear();
}

void CTextParser::fn_vClear() {
  m_tables = _stRuleTables{m_tables.fCertainty, RuleEncoding::kUnknown, {}, {}, {}};
  m_pDat.reset();
  m_vvListing.clear();
  m_vviSlot.clear();
  m_viField.clear();
  m_viSubRelation.clear();
  m_viRuleRelation.clear();
  m_viNearDistance.clear();
  m_viCount.clear();
  m_vstSubRuleResult.clear();
  m_vstRuleResult.clear();
  m_sClassifyResult.clear();
  m_sDetail.clear();
}

void CTextParser::SetSimThresh(float fSim) {
  if (fSim > 0)
    for (_stRule& rule : m_tables.vstRules) rule.fPerfectVSMSim = fSim;
}

// ---------------------------------------------------------------------------------------------
// Classification

void CTextParser::fn_bResetResult() {
  m_sClassifyResult.clear();
  m_sDetail.clear();
  std::fill(m_viCount.begin(), m_viCount.end(), 0);
  for (_stSubRuleResult& r : m_vstSubRuleResult) {
    r.bSuccess = false;
    r.sHitWord.clear();
  }
  std::fill(m_vstRuleResult.begin(), m_vstRuleResult.end(), _stRuleResult{});
  m_bTextReady = false;
}

void CTextParser::CountHit(int nHandle, bool bTitle) {
  if (nHandle < 0 || static_cast<size_t>(nHandle) >= m_vvListing.size()) return;
  for (const Listing& l : m_vvListing[nHandle]) {
    const Field f = static_cast<Field>(m_viField[l.nSubRule]);
    if (f == kText || f == (bTitle ? kTitle : kContent)) ++m_viCount[l.nSlot];
  }
}

// Every start of a character is a scan start; from each, the shortest and the longest keyword
// beginning there count, when they end at a character start and do not cut a run of ASCII
// letters or of digits.
void CTextParser::CountHits(const std::string& sText, bool bTitle) {
  std::vector<char> starts;
  CharStarts(sText, m_tables.encoding, starts);
  const int nLen = static_cast<int>(std::min<size_t>(sText.size(), INT_MAX));
  const char* p = sText.c_str();
  for (int i = 0; i < nLen; ++i) {
    if (!starts[i]) continue;
    unsigned int nFound = 0;
    m_pDat->GetWords(p + i, &m_pHandles, &m_pEnds, &m_nWordsCapacity, &nFound, 0);
    if (nFound == 0) continue;
    auto count = [&](unsigned int w) {
      const int nEnd = i + static_cast<int>(m_pEnds[w]);
      if (nEnd <= nLen && starts[nEnd] && CPDAT::IsValidString(p, i, nEnd, nLen))
        CountHit(static_cast<int>(m_pHandles[w]), bTitle);
    };
    count(0);
    if (nFound > 1) count(nFound - 1);
  }
}

void CTextParser::DoTagSubRule(int s, const std::string& sValue, const char* sPrefixUtf8) {
  _stSubRuleResult& result = m_vstSubRuleResult[s];
  for (const std::string& kw : m_tables.vstSubRules[s].vsKeyword) {
    if (kw == sValue) {
      result.bSuccess = true;
      result.sHitWord = Gbk(sPrefixUtf8) + sValue;
      return;
    }
  }
}

int CTextParser::CountOf(int s, size_t k) const {
  const int slot = m_vviSlot[s][k];
  return slot < 0 ? 0 : m_viCount[slot];
}

bool CTextParser::fn_bDoSubRule(int s) {
  const _stSubRule& sub = m_tables.vstSubRules[s];
  _stSubRuleResult& result = m_vstSubRuleResult[s];
  const size_t nKeywords = sub.vsKeyword.size();
  if (m_viSubRelation[s] == kAnd) {
    int nMin = INT_MAX;
    for (size_t k = 0; k < nKeywords; ++k) {
      const int n = CountOf(s, k);
      if (n <= 0) return result.bSuccess = false;
      nMin = std::min(nMin, n);
    }
    return result.bSuccess = nMin >= sub.iMinCount;
  }
  long long nSum = 0;
  for (size_t k = 0; k < nKeywords; ++k) nSum += CountOf(s, k);
  const bool bFound = nSum >= 1 && nSum >= sub.iMinCount;
  return result.bSuccess = (m_viSubRelation[s] == kNot) ? !bFound : bFound;
}

// The hit text of a keyword sub-rule, from the counts of the last classification: "keyword
// count\t" for each keyword found; an AND sub-rule's list stops at its first keyword not found.
std::string CTextParser::HitText(int s) const {
  const _stSubRule& sub = m_tables.vstSubRules[s];
  std::string sHits;
  for (size_t k = 0; k < sub.vsKeyword.size(); ++k) {
    const int n = CountOf(s, k);
    if (n <= 0) {
      if (m_viSubRelation[s] == kAnd) break;
      continue;
    }
    sHits += sub.vsKeyword[k];
    sHits += ' ';
    sHits += std::to_string(n);
    sHits += '\t';
  }
  return sHits;
}

const std::vector<size_t>& CTextParser::Occurrences(const std::string& kw) {
  auto it = m_occurrences.find(kw);
  if (it == m_occurrences.end()) {
    it = m_occurrences.emplace(kw, std::vector<size_t>()).first;
    FindAll(m_sText, m_vbTextStart, kw, it->second);
  }
  return it->second;
}

// Each keyword's occurrences are found once per document, and every test of an occurrence of kB
// against kA is a binary search in kA's occurrences, so a rule costs time linear in the text
// (times the logarithm of the occurrences), however often its keywords occur.
bool CTextParser::IsNear(const _stRule& rule, int nDistance) {
  if (!m_bTextReady) {
    m_sText.clear();
    m_vbTextStart.clear();
    m_occurrences.clear();
    AppendDistanceText(m_pDoc->sTitle, m_tables.encoding, m_sText, m_vbTextStart);
    m_sText.append(20, ' ');
    m_vbTextStart.insert(m_vbTextStart.end(), 20, 1);
    AppendDistanceText(m_pDoc->sContent, m_tables.encoding, m_sText, m_vbTextStart);
    m_vbTextStart.push_back(1);
    m_bTextReady = true;
  }
  std::vector<int> partners;
  for (int s : rule.viSubRule) {
    const Field f = static_cast<Field>(m_viField[s]);
    if (m_viSubRelation[s] != kNot && (f == kTitle || f == kContent || f == kText)) partners.push_back(s);
  }
  auto counted = [&](int s, size_t k) { return CountOf(s, k) > 0; };
  const long long n = nDistance;
  for (size_t a = 0; a < partners.size(); ++a) {
    for (size_t b = a + 1; b < partners.size(); ++b) {
      const _stSubRule& A = m_tables.vstSubRules[partners[a]];
      const _stSubRule& B = m_tables.vstSubRules[partners[b]];
      bool bNear = false;
      for (size_t kb = 0; kb < B.vsKeyword.size() && !bNear; ++kb) {
        if (!counted(partners[b], kb)) continue;
        const std::string& kB = B.vsKeyword[kb];
        const std::vector<size_t>& atB = Occurrences(kB);
        for (size_t ka = 0; ka < A.vsKeyword.size() && !bNear; ++ka) {
          if (!counted(partners[a], ka)) continue;
          const std::string& kA = A.vsKeyword[ka];
          const std::vector<size_t>& atA = Occurrences(kA);
          if (atA.empty()) continue;
          // The occurrences of kB taken from the left, each at or after the end of the one before.
          size_t nextFrom = 0;
          for (size_t pB : atB) {
            if (pB < nextFrom) continue;
            nextFrom = pB + kB.size();
            const size_t endB = pB + kB.size();
            // The first kA starting at or after the end of kB.
            const auto after = std::lower_bound(atA.begin(), atA.end(), endB);
            if (after != atA.end() && static_cast<long long>(*after - endB) <= n) bNear = true;
            // The last kA starting at or before the start of kB.
            const auto upTo = std::upper_bound(atA.begin(), atA.end(), pB);
            if (upTo != atA.begin() &&
                static_cast<long long>(pB) - static_cast<long long>(*(upTo - 1) + kA.size()) <= n)
              bNear = true;
            if (bNear) break;
          }
        }
      }
      if (!bNear) return false;
    }
  }
  return true;
}

bool CTextParser::fn_bDoRule(int r) {
  const _stRule& rule = m_tables.vstRules[r];
  const std::vector<int>& subs = rule.viSubRule;
  auto holds = [&](size_t i) { return m_vstSubRuleResult[subs[i]].bSuccess; };
  auto allHold = [&]() {
    for (size_t i = 0; i < subs.size(); ++i)
      if (!holds(i)) return false;
    return true;
  };
  switch (m_viRuleRelation[r]) {
    case kAnd: return allHold();
    case kOr:
      for (size_t i = 0; i < subs.size(); ++i)
        if (holds(i)) return true;
      return false;
    case kNot:
      if (subs.size() == 1) return !holds(0);
      if (subs.size() == 2) return holds(0) && !holds(1);
      return false;
    case kYes: return subs.size() == 1 && holds(0);
    case kNear: return subs.size() >= 2 && allHold() && IsNear(rule, m_viNearDistance[r]);
    default: return false;
  }
}

const char* CTextParser::fn_bClassify(const _stDoc& d, int iType) {
  fn_bResetResult();
  if (!m_pDat) return m_sClassifyResult.c_str();
  m_pDoc = &d;
  // Title and content are scanned apart, so no keyword is found across their boundary.
  CountHits(d.sTitle, true);
  CountHits(d.sContent, false);

  for (size_t s = 0; s < m_tables.vstSubRules.size(); ++s) {
    switch (static_cast<Field>(m_viField[s])) {
      case kAuthor: DoTagSubRule(static_cast<int>(s), d.sAuthor, "作者:"); break;
      case kBoard: DoTagSubRule(static_cast<int>(s), d.sBoard, "频道:"); break;
      case kDatatype: DoTagSubRule(static_cast<int>(s), d.sDatatype, "通道:"); break;
      default: fn_bDoSubRule(static_cast<int>(s)); break;
    }
  }

  const float fThreshold = m_tables.fCertainty;
  std::map<std::string, _stResult> classes;
  for (size_t r = 0; r < m_tables.vstRules.size(); ++r) {
    const _stRule& rule = m_tables.vstRules[r];
    const bool bHolds = fn_bDoRule(static_cast<int>(r));
    // A rule that does not hold scores 0: it is entered only under a threshold of exactly 0. In
    // the short-list mode (a negative threshold) it would put a class on the list of a document
    // that satisfies no rule, so it is not entered there either.
    if (!bHolds && fThreshold != 0) continue;
    m_vstRuleResult[r].fVSMSim = 0;  // no similarity is computed, so the similarity term is 0
    float fCertainty = bHolds ? rule.fEffecValue : 0.0f;
    if (!(fCertainty >= fThreshold)) continue;
    fCertainty = std::min(fCertainty, 1.0f);
    _stResult& entry = classes.emplace(rule.sClass, _stResult{rule.sClass, fCertainty, 0}).first->second;
    entry.fWeight = std::max(entry.fWeight, fCertainty);
    if (bHolds) entry.dEvidence += static_cast<double>(rule.fEffecValue) * RuleHits(static_cast<int>(r));
    m_vstRuleResult[r].bSuccess = true;
  }
  fn_vGetClassification(classes, iType);
  m_pDoc = nullptr;
  return m_sClassifyResult.c_str();
}

// The hits behind a holding rule: the keyword hits of its sub-rules that hold by finding keywords
// (NOT sub-rules hold by their absence and add nothing), one for a matching tag.
double CTextParser::RuleHits(int r) const {
  double dHits = 0;
  for (int s : m_tables.vstRules[r].viSubRule) {
    if (m_viSubRelation[s] == kNot || !m_vstSubRuleResult[s].bSuccess) continue;
    const Field f = static_cast<Field>(m_viField[s]);
    if (f == kAuthor || f == kBoard || f == kDatatype) {
      dHits += 1;
      continue;
    }
    for (size_t k = 0; k < m_tables.vstSubRules[s].vsKeyword.size(); ++k) dHits += CountOf(s, k);
  }
  return dHits;
}

void CTextParser::fn_vGetClassification(const std::map<std::string, _stResult>& classes, int iType) {
  std::vector<_stResult> list;
  for (const auto& entry : classes) list.push_back(entry.second);
  std::stable_sort(list.begin(), list.end(), CClasLess());
  if (m_tables.fCertainty < 0 && list.size() > 1) {
    size_t nKeep = 1;
    for (size_t i = 1; i < list.size() && i < 3; ++i) {
      const float fDrop = list[i - 1].fWeight - list[i].fWeight;
      if ((fDrop > 0.15f && list[i].fWeight < 0.8f) || list[i].fWeight < 0.5f) break;
      nKeep = i + 1;
    }
    list.resize(nKeep);
  }
  m_sClassifyResult.clear();
  if (iType != 0 && iType != 1) return;
  char sWeight[32];
  for (const _stResult& r : list) {
    m_sClassifyResult += r.sClassName;
    if (iType == 1) {
      std::snprintf(sWeight, sizeof sWeight, " %.4f", static_cast<double>(r.fWeight));
      m_sClassifyResult += sWeight;
    }
    m_sClassifyResult += '\t';
  }
}

const char* CTextParser::fn_vGetDetail(const char* classname) {
  m_sDetail.clear();
  if (classname == nullptr || !m_pDat) return m_sDetail.c_str();
  for (size_t r = 0; r < m_tables.vstRules.size(); ++r) {
    const _stRule& rule = m_tables.vstRules[r];
    if (rule.sClass != classname || !m_vstRuleResult[r].bSuccess) continue;
    m_sDetail += "RULE" + std::to_string(r) + ":\n";
    for (size_t j = 0; j < rule.viSubRule.size(); ++j) {
      const int s = rule.viSubRule[j];
      const Field f = static_cast<Field>(m_viField[s]);
      // Tag sub-rules keep their hit text; keyword sub-rules' texts come from the counts.
      if (f != kAuthor && f != kBoard && f != kDatatype) m_vstSubRuleResult[s].sHitWord = HitText(s);
      m_sDetail += "SUBRULE" + std::to_string(j + 1) + ": " + m_vstSubRuleResult[s].sHitWord + "\n";
    }
  }
  return m_sDetail.c_str();
}
