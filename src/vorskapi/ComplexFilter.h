// Complex rules: boolean rules over keywords. Every required group must be met by one of its
// keywords, and none of the excluded keywords may occur. Rules are read as text while a keyword
// dictionary is built, compiled into sorted keyword-id lists with an inverted index from keyword id
// to rules, stored in "<prefix>ComplexFilter.dat", turned back into text for the next rebuild, and
// matched against the keyword hits of a text.
//
// Rule syntax: the text is cut into segments at "+" and "-". The first segment and every segment
// after "+" is a required group; every segment after "-" adds to the one excluded list (so does a
// first segment after a leading "-": "-a+b" is b without a); of several separators in a row the
// first decides, and separators and blanks before a segment are skipped. Inside a segment the
// alternatives are separated by ";", "{", "}" and blanks.
//
// "ComplexFilter.dat" (little-endian, no header): int32 N; per rule int32 G, G x (int32 start,
// int32 end), int32 start and end of the excluded list, uint8 class id, int32 weight, int32 offset
// of the rule text; int32 K; K x (int32 start, int32 end) rule ranges per keyword id; int32 M and
// M int32 values of the int pool; uint64 B and B bytes of NUL-terminated rule texts.
//
// Matching only reads the compiled form, so many threads may match at once; building, loading and
// exporting must not run meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IntArray.h"
#include "dict/PDAT.h"
#include "StaticStr.h"

class CStagedFiles;
class CWordList;

using OrKeyListOrg = std::vector<std::string>;

// A rule as text.
struct _tComplexFilterOrig {
  std::vector<OrKeyListOrg> vecAndConditions;  // required groups of alternatives
  OrKeyListOrg NotCondition;                   // excluded keywords
  std::string sClass;
  std::string sRule;
  int weight = 0;
};

// A rule that the hits of a text satisfy: its text, class, weight and the hit keywords of its
// required groups (ascending ids).
struct _tRuleHit {
  int nRule = 0;
  uint8_t class_id = 0;
  int32_t weight = 0;
  const char* sRule = "";
  std::vector<int> vecKeys;
};

// A compiled rule: ranges of ascending keyword ids in the int pool.
struct _tComplexFilterData {
  std::vector<_tIntArray> pAndConditions;
  _tIntArray NotCondition;
  uint8_t class_id = 0;
  int32_t weight = 0;
  int32_t rulestr_id = 0;
};

class CComplexFilter {
 public:
  // An empty rule set stored in sDataPath + "ComplexFilter.dat".
  explicit CComplexFilter(const char* sDataPath);
  CComplexFilter(const CComplexFilter&) = delete;
  CComplexFilter& operator=(const CComplexFilter&) = delete;

  // Reads one rule into the text form; false when the line holds no "+", "-" or ";" (not a rule). A line equal
  // to a rule already read updates that rule's class and weight and adds nothing else.
  bool ImportLine(const char* sLine, const char* sClass, int weight);
  // Adds rules in text form (those of an earlier build), with the same rule for repeated texts.
  void AddOrg(const std::vector<_tComplexFilterOrig>& vecRules);
  // Compiles the text form against the keyword and class dictionaries (replacing any compiled
  // rules); keywords missing from the keyword dictionary are left out of their lists. Always true.
  bool Org2Data(const CPDAT* pKeyDict, const CPDAT* pClassDict);
  // Looks the keywords up, sorts the ids found and appends them as one list; returns its length.
  int GenerateIntList(const OrKeyListOrg& vecKey, _tIntArray& result, const CPDAT* pDict);

  // Number of rules the hits satisfy; their class names and rule texts, each followed by "##", and
  // the largest weight of them (never below 0).
  int Filter(const std::vector<_stTermPosition>& vecHits, const CWordList* pClassWordList, std::string& sClass,
             std::string& sRule, int& weight) const;
  // Every rule the hits satisfy (a rule needs one required group at least), in rule order. The
  // rule texts stay valid while the rules are neither rebuilt nor loaded again.
  void Match(const std::vector<_stTermPosition>& vecHits, std::vector<_tRuleHit>& vecRuleHits) const;
  // pIDList ascending: every group shares an id with it and the excluded list does not.
  bool IsMatchRule(const int* pIDList, int nCount, const _tComplexFilterData& rule) const;

  // Rebuilds the text form from the compiled rules; returns the number of rules.
  size_t Export(const CWordList* pKeyWordList, const CWordList* pClassWordList);

  // Writes the compiled rules through a temporary file renamed over the file. False with the
  // last-error text "Failed open file " + name when it cannot be written.
  bool Save() const;
  // Stages the file in a set that the caller commits.
  bool Save(CStagedFiles& files) const;
  // Reads the file, checking every count, range, offset and rule id against the file; false (the
  // rules held before kept) with a last-error text when it is missing or corrupt.
  bool Load();

  const std::string& GetFilename() const { return m_sFilename; }
  const std::vector<std::string>& GetKeywords() const { return m_vecKeywords; }
  const std::vector<_tComplexFilterOrig>& GetOrg() const { return m_vecComplexFilterOrg; }
  size_t GetRuleCount() const { return m_vecComplexFilterData.size(); }
  int GetIDCount() const { return static_cast<int>(m_vecIndex.size()); }

 private:
  bool WriteTo(const std::string& sFilename) const;

  std::vector<std::string> m_vecKeywords;
  std::vector<_tComplexFilterOrig> m_vecComplexFilterOrg;
  std::vector<_tComplexFilterData> m_vecComplexFilterData;
  std::vector<_tIntArray> m_vecIndex;
  CIntArray m_IntArray;
  std::string m_sFilename;
  CStaticStr m_RuleStr;
};
