// The rule classification engine: the rules of one or more rule files, a byte-mode keyword
// dictionary compiled from their keywords, and the results of the last classification.
//
// Not thread-safe: a classification changes the engine's counts and results, and the returned
// texts belong to the engine.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVClassifier.h"
#include "RuleRecords.h"

class CPDAT;
class CXMLParamReader;

class CTextParser {
 public:
  CTextParser();
  virtual ~CTextParser();
  CTextParser(const CTextParser&) = delete;
  CTextParser& operator=(const CTextParser&) = delete;

  // Adds the rules of a rule file to those held and rebuilds the keyword dictionary from all
  // keywords. A file that cannot be read or holds a fault changes nothing: the rules held before
  // stay in force. The last-error text is "Cannot open  file <conf>" for a file that cannot be
  // read, and "Rule file refused: <conf>: line <n>: <message>" for a fault (the line left out
  // when the fault has none). A file whose keywords are in another encoding (UTF-8 or GBK) than
  // the rules held is refused.
  bool fn_bInit(const char* conf);
  // The same for a rule text in memory; conf only names it in messages.
  bool InitFromText(const char* sText, size_t nLength, const char* conf);

  // Classifies a document; the class list stays in the engine until the next classification or
  // fn_vClear. iType 0: "class\t" per class; 1: "class certainty\t" ("%.4f"); other values: "".
  // Classes come by certainty, and classes of equal certainty by the strength of their evidence
  // (the effect value times the keyword hits, summed over the class's holding rules).
  const char* fn_bClassify(const _stDoc& d, int iType);
  // "RULE<i>:\n" and "SUBRULE<j>: <hit text>\n" per sub-rule, for each rule of the class whose
  // result is true after the last classification.
  const char* fn_vGetDetail(const char* classname);
  // Sets the perfect similarity of every rule held when fSim > 0 (it weighs in no certainty).
  void SetSimThresh(float fSim);
  // Forgets every rule, the dictionary and the results.
  void fn_vClear();

  bool IsLoaded() const { return m_pDat != nullptr; }
  const _stRuleTables& GetTables() const { return m_tables; }

 private:
  // One listing of a keyword in a sub-rule: the sub-rule and the slot of the pair's hit count.
  struct Listing {
    int nSubRule;
    int nSlot;
  };

  bool LoadRules(CXMLParamReader& reader, const char* conf);
  bool Fail(const char* conf, const _stLoadFault& fault);
  // Makes the tables the engine's: builds the dictionary, the listings and the result tables.
  void Commit(_stRuleTables&& tables);
  void fn_bResetResult();
  // Counts the keyword hits of one field (the title when bTitle, else the content).
  void CountHits(const std::string& sText, bool bTitle);
  void CountHit(int nHandle, bool bTitle);
  int CountOf(int s, size_t k) const;  // hit count of keyword k of sub-rule s
  bool fn_bDoSubRule(int s);
  std::string HitText(int s) const;
  void DoTagSubRule(int s, const std::string& sValue, const char* sPrefixUtf8);
  bool fn_bDoRule(int r);
  bool IsNear(const _stRule& rule, int nDistance);
  // The occurrences of a keyword in the distance text, found once per classification.
  const std::vector<size_t>& Occurrences(const std::string& kw);
  double RuleHits(int r) const;
  void fn_vGetClassification(const std::map<std::string, _stResult>& classes, int iType);

  _stRuleTables m_tables;
  std::unique_ptr<CPDAT> m_pDat;  // keyword dictionary in byte mode; null until a load succeeded

  // Hit counts, one per (keyword, sub-rule) pair that a TITLE, CONTENT or TEXT sub-rule lists.
  std::vector<std::vector<Listing>> m_vvListing;  // by dictionary handle, one entry per listing
  std::vector<std::vector<int>> m_vviSlot;        // by sub-rule: the slot of each of its keywords
  std::vector<int> m_viCount;                     // by slot
  std::vector<int> m_viField;                     // by sub-rule: its field as a code
  std::vector<int> m_viSubRelation;               // by sub-rule: its relation as a code
  std::vector<int> m_viRuleRelation;              // by rule: its relation as a code
  std::vector<int> m_viNearDistance;              // by rule: the distance of a NEAR relation

  std::vector<_stSubRuleResult> m_vstSubRuleResult;
  std::vector<_stRuleResult> m_vstRuleResult;
  std::string m_sClassifyResult;
  std::string m_sDetail;

  // The document under classification and, once a NEAR rule needs it, its distance text: title,
  // 20 blanks, content, each line feed as 10 blanks, with the character starts of its bytes.
  const _stDoc* m_pDoc = nullptr;
  std::string m_sText;
  std::vector<char> m_vbTextStart;
  bool m_bTextReady = false;
  std::map<std::string, std::vector<size_t>> m_occurrences;  // by keyword, in the distance text

  // GetWords' buffers, kept between scans.
  unsigned int* m_pHandles = nullptr;
  unsigned int* m_pEnds = nullptr;
  unsigned int m_nWordsCapacity = 0;
};
