// The records of the rule classifier: rules and sub-rules as the rule file defines them, their
// results after a classification, and a class with its certainty.
#pragma once

#include <map>
#include <string>
#include <vector>

// One sub-rule: keywords sought in one field of the document.
struct _stSubRule {
  std::string sField;                 // TITLE, CONTENT, TEXT, AUTHOR, BOARD or DATATYPE
  std::string sRelation;              // AND, OR or NOT
  int iMinCount = 0;                  // minimum hit count, never 0
  std::vector<std::string> vsKeyword; // in file order, duplicates kept
};

// One rule: a class and a relation over its sub-rules.
struct _stRule {
  std::string sClass;
  std::string sRelation;        // AND, OR, NOT, YES, or NEAR followed by a distance in bytes
  std::vector<int> viSubRule;   // global sub-rule indexes, in sub-rule number order
  float fEffecValue = 0;        // effect value E
  float fPerfectVSMSim = 33333; // perfect similarity P; 33333 when not given
  float fImPerfectVSMSim = 0;
};

struct _stSubRuleResult {
  bool bSuccess = false;
  std::string sHitWord;  // "keyword count\t" per keyword found, or "作者:" + author etc.
};

struct _stRuleResult {
  bool bSuccess = false;
  float fVSMSim = 0;  // vector-space similarity: always 0, no trained corpus exists here
};

struct _stResult {
  std::string sClassName;
  float fWeight = 0;     // certainty, capped at 1
  double dEvidence = 0;  // strength of the class's evidence: the sum over its holding rules of the
                         // effect value times the rule's keyword hits (a tag match counts one)
};

// Orders results by certainty, greater first, and equal certainties by the strength of their
// evidence, greater first.
struct CClasLess {
  bool operator()(const _stResult& a, const _stResult& b) const {
    if (a.fWeight != b.fWeight) return a.fWeight > b.fWeight;
    return a.dEvidence > b.dEvidence;
  }
};

// The encoding of the rules' texts, known from the bytes of the rule files: keywords are found
// only where a character of that encoding starts and ends. Rule files in ASCII alone, or whose
// bytes could be either encoding, leave it unknown; texts are then read as UTF-8 when they are
// valid UTF-8 and as GBK otherwise.
enum class RuleEncoding { kUnknown, kUtf8, kGbk };

// Everything rule files have added to the engine: the threshold of the last file, the rules and
// sub-rules in load order, and the keyword index (keyword -> one global sub-rule index per listing
// of the keyword in a TITLE, CONTENT or TEXT sub-rule).
struct _stRuleTables {
  float fCertainty = 0.8f;
  RuleEncoding encoding = RuleEncoding::kUnknown;
  std::vector<_stRule> vstRules;
  std::vector<_stSubRule> vstSubRules;
  std::map<std::string, std::vector<int>> mslKeywords;
};

// Why a rule file was refused: the message (GBK), the line of the rule file it concerns (0 when
// none), and whether the message goes to the log only (the missing top-level values).
struct _stLoadFault {
  std::string sMessage;
  int nLine = 0;
  bool bLogOnly = false;
};
