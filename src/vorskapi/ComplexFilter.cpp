/*
 * Compiles boolean keyword rules into ranges of one shared integer pool and finds which of them a
 * text's keyword hits satisfy. Import and export work on a text form; compiling turns that into id
 * lists plus an inverted index from keyword id to rule numbers, and matching, saving and loading
 * use only the compiled form. Ranges, text offsets and index entries mean something only together
 * with the pool, text store and rule list they were made with, so these are rebuilt or replaced as
 * a set. A rebuild runs export first, then imports, then compilation against the new dictionaries,
 * because export discards the text form.
 */
#include "ComplexFilter.h"

#include <algorithm>
#include <cstring>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/StagedFiles.h"
#include "base/TableIO.h"
#include "dict/WordList.h"

namespace {

bool IsSegmentCut(unsigned char c) { return c == '+' || c == '-'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// '+' and '-' are absent here because the loop over a segment stops at them before this test is
// reached.
bool IsAlternativeCut(unsigned char c) { return c == ';' || c == '{' || c == '}' || IsBlank(c); }

// Cuts a rule text into its required groups and excluded keywords. GBK characters are walked
// whole, so a trail byte that looks like a separator never cuts a keyword.
void ParseRule(const std::string& sRule, _tComplexFilterOrig& rule, std::vector<std::string>& vecKeywords) {
  // Bytes are read unsigned so that the test for 0x80 and above holds where plain char is signed.
  const auto* p = reinterpret_cast<const unsigned char*>(sRule.data());
  const size_t len = sRule.size();
  size_t i = 0;
  // Stays false for a text without a leading separator, so its first segment is required. Example:
  // "a;b+c-d" gives the groups {a,b} and {c} and the excluded list {d}.
  bool excluded = false;
  while (i < len) {
    // Separators and blanks before a segment; the first separator of a run decides its kind (a
    // rule that starts with "-" excludes its first segment).
    bool decided = false;
    while (i < len && (IsSegmentCut(p[i]) || IsBlank(p[i]))) {
      // Only the first separator of a run counts: in "a+-b" the '+' decides and b is required.
      if (IsSegmentCut(p[i]) && !decided) {
        excluded = p[i] == '-';
        decided = true;
      }
      ++i;
    }
    if (i >= len) break;
    OrKeyListOrg group;
    std::string word;
    auto endWord = [&]() {
      // Empty words are dropped, so "a;;b" gives two alternatives. The keyword list takes its copy
      // before the word is moved into the group.
      if (!word.empty()) {
        vecKeywords.push_back(word);
        group.push_back(std::move(word));
        word.clear();
      }
    };
    while (i < len && !IsSegmentCut(p[i])) {
      // '{' and '}' are also valid GBK trail bytes, which is why both bytes are taken together. A
      // lone high byte at the very end has no partner and is kept as a single byte below.
      if (p[i] >= 0x80 && i + 1 < len) {
        word.append(reinterpret_cast<const char*>(p + i), 2);
        i += 2;
      } else if (IsAlternativeCut(p[i])) {
        endWord();
        ++i;
      } else {
        word.push_back(static_cast<char>(p[i]));
        ++i;
      }
    }
    endWord();
    // Excluded segments all flow into one list: "a-b-c" excludes b and c. A segment without words,
    // such as ";", leaves no group behind; an empty required group could never be met and would
    // disable the rule.
    if (excluded) {
      rule.NotCondition.insert(rule.NotCondition.end(), group.begin(), group.end());
    } else if (!group.empty()) {
      rule.vecAndConditions.push_back(std::move(group));
    }
  }
}

}  // namespace

// The path is a plain prefix and no separator is added: "data/k_" gives
// "data/k_ComplexFilter.dat". Null counts as an empty prefix.
CComplexFilter::CComplexFilter(const char* sDataPath)
    : m_sFilename(std::string(sDataPath ? sDataPath : "") + "ComplexFilter.dat") {}

// Rules are the same only when their texts are equal byte for byte, so "a+b" and "b+a" are kept as
// two. Each call scans the rules held so far.
bool CComplexFilter::ImportLine(const char* sLine, const char* sClass, int weight) {
  if (sLine == nullptr || std::strpbrk(sLine, "+-;") == nullptr) return false;
  for (_tComplexFilterOrig& old : m_vecComplexFilterOrg) {
    if (old.sRule == sLine) {
      // The later line wins, so a rule imported again with a new class or weight takes them.
      old.sClass = sClass ? sClass : "";
      old.weight = weight;
      return true;
    }
  }
  _tComplexFilterOrig rule;
  ParseRule(sLine, rule, m_vecKeywords);
  rule.sRule = sLine;
  rule.sClass = sClass ? sClass : "";
  rule.weight = weight;
  m_vecComplexFilterOrg.push_back(std::move(rule));
  return true;
}

// For a text already held, the class and weight passed in replace the held ones, so whichever of
// this and ImportLine runs last decides them.
void CComplexFilter::AddOrg(const std::vector<_tComplexFilterOrig>& vecRules) {
  for (const _tComplexFilterOrig& rule : vecRules) {
    bool known = false;
    for (_tComplexFilterOrig& old : m_vecComplexFilterOrg) {
      if (old.sRule == rule.sRule) {
        old.sClass = rule.sClass;
        old.weight = rule.weight;
        known = true;
        break;
      }
    }
    if (known) continue;
    // The keywords of a new rule must reach the keyword list too: a dictionary built without them
    // would make Org2Data drop them from the rule.
    for (const std::string& w : rule.NotCondition) m_vecKeywords.push_back(w);
    for (const OrKeyListOrg& group : rule.vecAndConditions) {
      for (const std::string& w : group) m_vecKeywords.push_back(w);
    }
    m_vecComplexFilterOrg.push_back(rule);
  }
}

// A required group whose words are all unknown becomes an empty list, which shares no id with any
// text, so its rule cannot match. An unknown excluded word merely stops excluding.
int CComplexFilter::GenerateIntList(const OrKeyListOrg& vecKey, _tIntArray& result, const CPDAT* pDict) {
  std::vector<int> ids;
  for (const std::string& word : vecKey) {
    const int id = pDict != nullptr ? pDict->Find(word.c_str()) : -1;
    if (id >= 0) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return m_IntArray.GenerateIntList(ids, result);
}

// Pool, texts and compiled rules are reset together, since the ranges and offsets in the rules
// point into the other two. Without a keyword dictionary the index is empty and nothing can match.
bool CComplexFilter::Org2Data(const CPDAT* pKeyDict, const CPDAT* pClassDict) {
  m_vecComplexFilterData.clear();
  m_IntArray = CIntArray();
  m_RuleStr = CStaticStr();
  const int idCount = pKeyDict != nullptr ? static_cast<int>(pKeyDict->GetItemCount()) : 0;
  std::vector<std::vector<int>> rulesOf(static_cast<size_t>(idCount));
  for (const _tComplexFilterOrig& org : m_vecComplexFilterOrg) {
    const int ruleId = static_cast<int>(m_vecComplexFilterData.size());
    _tComplexFilterData data;
    data.rulestr_id = static_cast<int32_t>(m_RuleStr.AddString(org.sRule.c_str()));
    const int classId = pClassDict != nullptr ? pClassDict->Find(org.sClass.c_str()) : -1;
    // The class is stored in one byte: 0 to 254 are usable ids, and 255 marks a class that is
    // unknown or does not fit.
    data.class_id = static_cast<uint8_t>(classId >= 0 && classId < 255 ? classId : 255);
    data.weight = org.weight;
    // The excluded list must go into the pool before the groups: the loop below takes everything
    // from its start to the pool's end as the ids of this rule.
    GenerateIntList(org.NotCondition, data.NotCondition, pKeyDict);
    for (const OrKeyListOrg& group : org.vecAndConditions) {
      _tIntArray range;
      GenerateIntList(group, range, pKeyDict);
      data.pAndConditions.push_back(range);
    }
    // Indexes the rule under excluded ids as well as required ones. For "a-b" with a = 3 and b = 5
    // the pool gains 5, 3 and the rule is listed under both. A keyword used in two groups lists
    // the rule twice, which Match tolerates.
    for (int pos = data.NotCondition.start; pos < m_IntArray.GetSize(); ++pos) {
      const int id = m_IntArray.GetValue(pos);
      if (id >= 0 && id < idCount) rulesOf[static_cast<size_t>(id)].push_back(ruleId);
    }
    m_vecComplexFilterData.push_back(std::move(data));
  }
  // The index lists are appended only after the last rule, because rule lists are delimited by the
  // pool's end while rules are being compiled.
  m_vecIndex.assign(static_cast<size_t>(idCount), _tIntArray());
  for (int id = 0; id < idCount; ++id) m_IntArray.GenerateIntList(rulesOf[static_cast<size_t>(id)], m_vecIndex[static_cast<size_t>(id)]);
  return true;
}

// With hits {3, 8}, groups {3, 4} and {8} and excluded {5} the rule holds; a further hit 5 would
// reject it. A rule without groups passes the loop, so Match sorts those out beforehand.
bool CComplexFilter::IsMatchRule(const int* pIDList, int nCount, const _tComplexFilterData& rule) const {
  for (const _tIntArray& group : rule.pAndConditions) {
    if (!m_IntArray.Or(pIDList, nCount, group)) return false;
  }
  return !m_IntArray.Or(pIDList, nCount, rule.NotCondition);
}

int CComplexFilter::Filter(const std::vector<_stTermPosition>& vecHits, const CWordList* pClassWordList,
                           std::string& sClass, std::string& sRule, int& weight) const {
  sClass.clear();
  sRule.clear();
  weight = 0;
  std::vector<_tRuleHit> vecRuleHits;
  Match(vecHits, vecRuleHits);
  // Names are not merged: two hits of class A give "A##A##". As the weight starts at 0, weights -5
  // and 3 give 3, and -5 alone gives 0.
  for (const _tRuleHit& hit : vecRuleHits) {
    sClass += pClassWordList != nullptr ? pClassWordList->GetWord(hit.class_id) : "";
    sClass += "##";
    sRule += hit.sRule;
    sRule += "##";
    if (hit.weight > weight) weight = hit.weight;
  }
  return static_cast<int>(vecRuleHits.size());
}

void CComplexFilter::Match(const std::vector<_stTermPosition>& vecHits, std::vector<_tRuleHit>& vecRuleHits) const {
  vecRuleHits.clear();
  if (m_vecComplexFilterData.empty() || vecHits.empty()) return;
  std::vector<int> ids;
  ids.reserve(vecHits.size());
  for (const _stTermPosition& hit : vecHits) ids.push_back(hit.nHandle);
  // Sorted and unique ids are needed by IsMatchRule and by the binary searches below, and they
  // keep a repeated keyword from walking its index list again.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const int ruleCount = static_cast<int>(m_vecComplexFilterData.size());
  std::vector<char> seen(m_vecComplexFilterData.size(), 0);
  std::vector<int> values;
  for (const int id : ids) {
    if (id < 0 || id >= static_cast<int>(m_vecIndex.size())) continue;
    const _tIntArray& range = m_vecIndex[static_cast<size_t>(id)];
    for (int pos = range.start; pos < range.end; ++pos) {
      const int ruleId = m_IntArray.GetValue(pos);
      if (ruleId < 0 || ruleId >= ruleCount || seen[static_cast<size_t>(ruleId)]) continue;
      // Marked before the test, whatever its outcome: the rule is checked against all ids at once,
      // so reaching it through another keyword could not change the result.
      seen[static_cast<size_t>(ruleId)] = 1;
      const _tComplexFilterData& rule = m_vecComplexFilterData[static_cast<size_t>(ruleId)];
      if (rule.pAndConditions.empty() || !IsMatchRule(ids.data(), static_cast<int>(ids.size()), rule)) continue;
      _tRuleHit hit;
      hit.nRule = ruleId;
      hit.class_id = rule.class_id;
      hit.weight = rule.weight;
      hit.sRule = m_RuleStr.GetStr(rule.rulestr_id);
      // Collects the hit alternatives of every group, not just the first per group. A keyword
      // standing in two groups arrives twice, hence the sort and unique afterwards.
      for (const _tIntArray& group : rule.pAndConditions) {
        m_IntArray.GetVector(group, values);
        for (const int v : values) {
          if (std::binary_search(ids.begin(), ids.end(), v)) hit.vecKeys.push_back(v);
        }
      }
      std::sort(hit.vecKeys.begin(), hit.vecKeys.end());
      hit.vecKeys.erase(std::unique(hit.vecKeys.begin(), hit.vecKeys.end()), hit.vecKeys.end());
      vecRuleHits.push_back(std::move(hit));
    }
  }
  // Rules are found in keyword order, not rule order: if keyword 2 leads to rule 7 and keyword 5
  // to rule 1, they arrive as 7, 1.
  std::sort(vecRuleHits.begin(), vecRuleHits.end(),
            [](const _tRuleHit& a, const _tRuleHit& b) { return a.nRule < b.nRule; });
}

// Discards the text form first, so rules imported but not yet compiled are lost. The word lists
// must be those whose ids the rules were compiled with. Alternatives return in id order, and
// keywords dropped at compile time do not return, while the rule text stays as imported.
size_t CComplexFilter::Export(const CWordList* pKeyWordList, const CWordList* pClassWordList) {
  m_vecKeywords.clear();
  m_vecComplexFilterOrg.clear();
  auto textOf = [&](int id) -> std::string { return pKeyWordList != nullptr ? pKeyWordList->GetWord(id) : ""; };
  std::vector<int> values;
  for (const _tComplexFilterData& data : m_vecComplexFilterData) {
    _tComplexFilterOrig org;
    m_IntArray.GetVector(data.NotCondition, values);
    for (const int id : values) {
      org.NotCondition.push_back(textOf(id));
      m_vecKeywords.push_back(org.NotCondition.back());
    }
    for (const _tIntArray& range : data.pAndConditions) {
      OrKeyListOrg group;
      m_IntArray.GetVector(range, values);
      for (const int id : values) {
        group.push_back(textOf(id));
        m_vecKeywords.push_back(group.back());
      }
      // An emptied group is kept on purpose of meaning: dropping it would loosen the rule, whereas
      // an empty one still cannot be met.
      org.vecAndConditions.push_back(std::move(group));
    }
    org.sClass = pClassWordList != nullptr ? pClassWordList->GetWord(data.class_id) : "";
    org.weight = data.weight;
    org.sRule = m_RuleStr.GetStr(data.rulestr_id);
    m_vecComplexFilterOrg.push_back(std::move(org));
  }
  return m_vecComplexFilterOrg.size();
}

// The target may be a staged name, but errors name the final file. The order of the fields must
// stay in step with Load.
bool CComplexFilter::WriteTo(const std::string& sFilename) const {
  CTableWriter writer;
  if (!writer.Open(sFilename.c_str(), false)) {
    ReportError("Failed open file " + m_sFilename);
    return false;
  }
  bool ok = writer.WriteInt32(static_cast<int32_t>(m_vecComplexFilterData.size()));
  for (const _tComplexFilterData& rule : m_vecComplexFilterData) {
    ok = ok && writer.WriteInt32(static_cast<int32_t>(rule.pAndConditions.size()));
    for (const _tIntArray& range : rule.pAndConditions) ok = ok && writer.WriteInt32(range.start) && writer.WriteInt32(range.end);
    ok = ok && writer.WriteInt32(rule.NotCondition.start) && writer.WriteInt32(rule.NotCondition.end) &&
         writer.WriteUInt8(rule.class_id) && writer.WriteInt32(rule.weight) && writer.WriteInt32(rule.rulestr_id);
  }
  ok = ok && writer.WriteInt32(static_cast<int32_t>(m_vecIndex.size()));
  for (const _tIntArray& range : m_vecIndex) ok = ok && writer.WriteInt32(range.start) && writer.WriteInt32(range.end);
  ok = ok && m_IntArray.Write(writer) && m_RuleStr.Write(writer);
  // After the first failed write the later ones are skipped, and Commit is reached only when all
  // succeeded.
  if (!ok || !writer.Commit()) {
    ReportError("Failed open file " + m_sFilename);
    return false;
  }
  return true;
}

bool CComplexFilter::Save() const { return WriteTo(m_sFilename); }

bool CComplexFilter::Save(CStagedFiles& files) const { return WriteTo(files.Stage(m_sFilename)); }

// Everything is read into locals and checked before the members change, which is how a failed load
// leaves the held rules intact.
bool CComplexFilter::Load() {
  CTableReader reader;
  if (!reader.Open(m_sFilename.c_str())) {
    SetLastErrorMessage("Failed open file " + m_sFilename);
    WriteLog("Failed open file " + m_sFilename);
    return false;
  }
  auto readRange = [&](_tIntArray& range) { return reader.ReadInt32(range.start) && reader.ReadInt32(range.end); };
  // The 21 bytes are 4 for the group count, 8 for the excluded range, 1 for the class, 4 for the
  // weight and 4 for the text offset.
  int32_t ruleCount = 0;
  // The smallest rule takes 21 bytes: a rule count beyond that is a corrupt file.
  if (!reader.ReadInt32(ruleCount) || ruleCount < 0 || static_cast<size_t>(ruleCount) > reader.Remaining() / 21) {
    return reader.Corrupt("bad rule count");
  }
  std::vector<_tComplexFilterData> rules(static_cast<size_t>(ruleCount));
  for (_tComplexFilterData& rule : rules) {
    int32_t groups = 0;
    // Each range takes 8 bytes, so with 80 bytes left more than 10 groups are refused before any
    // memory is reserved for them.
    if (!reader.ReadInt32(groups) || groups < 0 || static_cast<size_t>(groups) > (reader.Remaining() - 0) / 8) {
      return reader.Corrupt("bad group count");
    }
    rule.pAndConditions.resize(static_cast<size_t>(groups));
    for (_tIntArray& range : rule.pAndConditions) {
      if (!readRange(range)) return reader.Corrupt("short rule");
    }
    if (!readRange(rule.NotCondition) || !reader.ReadUInt8(rule.class_id) || !reader.ReadInt32(rule.weight) ||
        !reader.ReadInt32(rule.rulestr_id)) {
      return reader.Corrupt("short rule");
    }
  }
  int32_t idCount = 0;
  if (!reader.ReadInt32(idCount) || idCount < 0 || static_cast<size_t>(idCount) > reader.Remaining() / 8) {
    return reader.Corrupt("bad index size");
  }
  std::vector<_tIntArray> index(static_cast<size_t>(idCount));
  for (_tIntArray& range : index) {
    if (!readRange(range)) return reader.Corrupt("short index");
  }
  CIntArray pool;
  CStaticStr texts;
  if (!pool.Read(reader) || !texts.Read(reader)) return false;
  if (reader.Remaining() != 0) return reader.Corrupt("trailing bytes");
  // Ranges and offsets can be checked only now, because the pool and the texts stand at the end of
  // the file.
  for (const _tComplexFilterData& rule : rules) {
    for (const _tIntArray& range : rule.pAndConditions) {
      if (!pool.IsAscending(range)) return reader.Corrupt("bad keyword list of a rule");
    }
    if (!pool.IsAscending(rule.NotCondition)) return reader.Corrupt("bad excluded list of a rule");
    if (!texts.IsValidOffset(rule.rulestr_id)) return reader.Corrupt("bad rule text offset");
  }
  for (const _tIntArray& range : index) {
    // Index lists are checked for their bounds but not for order, as a rule may stand in one
    // twice. The bounds must hold before the values are read.
    if (!pool.IsValidRange(range)) return reader.Corrupt("bad index range");
    for (int pos = range.start; pos < range.end; ++pos) {
      const int ruleId = pool.GetValue(pos);
      if (ruleId < 0 || ruleId >= ruleCount) return reader.Corrupt("bad rule id in the index");
    }
  }
  m_vecComplexFilterData.swap(rules);
  m_vecIndex.swap(index);
  m_IntArray = std::move(pool);
  m_RuleStr = std::move(texts);
  // The text form belonged to the earlier rules; it stays empty until Export rebuilds it or rules
  // are imported.
  m_vecKeywords.clear();
  m_vecComplexFilterOrg.clear();
  return true;
}
