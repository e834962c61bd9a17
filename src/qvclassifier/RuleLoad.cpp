/*
 * Checks the rules that the reader looks up by path and appends them to flat tables. LoadRuleText
 * takes the threshold and the rule count, LoadRule checks one rule's values, and LoadSubRule one
 * sub-rule. The sub-rules of all rules share one vector, into which rules and the keyword index
 * point by position, so entries must not be reordered or removed alone. The first fault fills the
 * shared fault record, and the false returned with it ends the load.
 */
#include "RuleLoad.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "RuleText.h"
#include "base/StringSplit.h"
#include "XMLParamReader.h"

namespace {

const char* const OperatorStr[] = {"AND", "OR", "NOT"};
const char* const FieldStr[] = {"TITLE", "CONTENT", "TEXT", "AUTHOR", "BOARD", "DATATYPE"};

template <size_t N>
bool IsOneOf(const std::string& s, const char* const (&table)[N]) {
  for (const char* t : table)
    if (s == t) return true;
  return false;
}

// Only the start is tested: "NEAR50" passes, and so does "NEAR", whose distance
// CTextParser::Commit then reads as 0.
bool BeginsWithNear(const std::string& s) { return s.compare(0, 4, "NEAR") == 0; }

// These fields are searched for keywords; the other three are compared whole with a document's
// tag, so their values stay out of the keyword index.
bool IsKeywordField(const std::string& sField) {
  return sField == "TITLE" || sField == "CONTENT" || sField == "TEXT";
}

bool Fail(_stLoadFault& fault, std::string sMessage, int nLine) {
  fault.sMessage = std::move(sMessage);
  fault.nLine = nLine;
  fault.bLogOnly = false;
  return false;
}

// Reads sub-rule M of a rule into the tables; counts a distance partner into nPartners.
bool LoadSubRule(CXMLParamReader& reader, const std::string& sRulePath, int M, _stRule& rule,
                 _stRuleTables& tables, int& nPartners, _stLoadFault& fault) {
  const std::string sSubPath = sRulePath + ".subrules.subrule id=\"" + std::to_string(M) + "\"";
  const std::string sOperatorPath = sSubPath + ".operator";
  const std::string sValuePath = sSubPath + ".value";
  std::string sOperator, sValue;
  reader.getParamString(sOperatorPath.c_str(), sOperator);
  // The position is saved between the two lookups, so that a fault found after both can still give
  // the operator's line.
  const size_t nOperatorAt = reader.GetLastOffset();
  reader.getParamString(sValuePath.c_str(), sValue);
  const size_t nValueAt = reader.GetLastOffset();

  std::vector<std::string> pieces;
  gfn_bSplit(sOperator.c_str(), pieces, "/");
  // "AND/TITLE/2" gives relation AND, field TITLE and minimum count 2.
  if (pieces.size() != 3) return Fail(fault, sOperatorPath + Gbk("未书写完整."), reader.LineOf(nOperatorAt));
  _stSubRule sub;
  sub.sRelation = pieces[0];
  if (!IsOneOf(sub.sRelation, OperatorStr))
    return Fail(fault, sOperatorPath + Gbk("的逻辑符号书写错误."), reader.LineOf(nOperatorAt));
  sub.sField = pieces[1];
  if (!IsOneOf(sub.sField, FieldStr)) return Fail(fault, sOperatorPath + Gbk("的域符号书写错误."), reader.LineOf(nOperatorAt));
  // Counts the sub-rules whose keywords should have a place in the text; CTextParser::IsNear picks
  // its partners by the same test.
  if (sub.sRelation != "NOT" && IsKeywordField(sub.sField)) ++nPartners;
  sub.iMinCount = std::atoi(pieces[2].c_str());
  // atoi gives 0 for text without a number, so this one test refuses both "x" and "0".
  if (sub.iMinCount == 0) return Fail(fault, sOperatorPath + Gbk("的词频书写错误或不能为0."), reader.LineOf(nOperatorAt));
  gfn_bSplit(sValue.c_str(), sub.vsKeyword, " ");
  if (sub.vsKeyword.empty()) return Fail(fault, sValuePath + Gbk("的词个数为0."), reader.LineOf(nValueAt));

  // The position the sub-rule will get: with 5 held already it is 5. It is taken after the checks,
  // so a refused sub-rule leaves no index behind.
  const int nIndex = static_cast<int>(tables.vstSubRules.size());
  rule.viSubRule.push_back(nIndex);
  if (IsKeywordField(sub.sField))
    for (const std::string& kw : sub.vsKeyword) tables.mslKeywords[kw].push_back(nIndex);
  tables.vstSubRules.push_back(std::move(sub));
  return true;
}

// Reads rule N into the tables.
bool LoadRule(CXMLParamReader& reader, int N, _stRuleTables& tables, _stLoadFault& fault) {
  const std::string sRulePath = "rule id=\"" + std::to_string(N) + "\"";
  std::string sIgnored;
  // Looked up only for its position, which the distance fault at the end reports.
  reader.getParamString(sRulePath.c_str(), sIgnored);
  const size_t nRuleAt = reader.GetLastOffset();
  _stRule rule;

  std::string path = sRulePath + ".classid";
  if (!reader.getParamString(path.c_str(), rule.sClass) || rule.sClass.empty())
    return Fail(fault, "Rule[" + path + Gbk("]不存在或其ClassID值不能为空.\n"), reader.GetLastLine());

  path = sRulePath + ".toprule";
  if (!reader.getParamString(path.c_str(), rule.sRelation)) rule.sRelation = "AND";
  const std::string& rel = rule.sRelation;
  if (!IsOneOf(rel, OperatorStr) && rel != "YES" && !BeginsWithNear(rel))
    return Fail(fault, "Rule[" + path + "] " + Gbk("总的逻辑符号书写错误."), reader.GetLastLine());

  path = sRulePath + ".effectvalue";
  if (!reader.getParamFloat(path.c_str(), rule.fEffecValue))
    return Fail(fault, "Rule[" + path + Gbk("]EffectValue值未书写."), reader.GetLastLine());

  path = sRulePath + ".perfectvsmsim";
  rule.fPerfectVSMSim = 33333;
  reader.getParamFloat(path.c_str(), rule.fPerfectVSMSim);
  // P may be left out only with an effect value of 1 or more; it then stays 33333.
  if (rule.fPerfectVSMSim == 33333 && rule.fEffecValue < 1)
    return Fail(fault, "Rule[" + path + Gbk("]PerfectVSMSim值未书写."), reader.GetLastLine());

  path = sRulePath + ".imperfectvsmsim";
  if (!reader.getParamFloat(path.c_str(), rule.fImPerfectVSMSim))
    return Fail(fault, "Rule[" + path + Gbk("]ImPerfectVSMSim值未书写."), reader.GetLastLine());
  // A rule weighing in vector-space similarity needs a trained corpus of its class; there is none.
  if (rule.fEffecValue < 1)
    return Fail(fault, "Rule[" + path + Gbk("] ClassID类") + "\"" + GbkName(rule.sClass) + "\"" + Gbk("语料未训练."),
                reader.GetLastLine());

  path = sRulePath + ".subrules.subrulenum";
  int nSubRules = 33333;
  reader.getParamInt(path.c_str(), nSubRules);
  const size_t nCountAt = reader.GetLastOffset();
  if (nSubRules == 33333) return Fail(fault, "Rule[" + path + Gbk("]SubRuleNum值未书写."), reader.LineOf(nCountAt));
  // CTextParser::fn_bDoRule negates a single sub-rule, or wants the first to hold without the
  // second; it has no reading for other counts.
  if (rel == "NOT" && nSubRules != 1 && nSubRules != 2)
    return Fail(fault, "Rule[" + path + Gbk("]SubRuleNum值对TopRule的NOT值不支持."), reader.LineOf(nCountAt));
  if (rel == "YES" && nSubRules != 1)
    return Fail(fault, "Rule[" + path + Gbk("]SubRuleNum值对TopRule的YES值不支持."), reader.LineOf(nCountAt));
  if (BeginsWithNear(rel) && nSubRules < 2)
    return Fail(fault, "Rule[" + path + Gbk("]SubRuleNum值对TopRule的NEAR值不支持."), reader.LineOf(nCountAt));

  int nPartners = 0;
  for (int M = 1; M <= nSubRules; ++M)
    if (!LoadSubRule(reader, sRulePath, M, rule, tables, nPartners, fault)) return false;
  // Two sub-rules are not enough if one is a NOT or a tag: AND/TITLE/1 with NOT/TEXT/1 passes the
  // count check above but gives 1 partner.
  if (BeginsWithNear(rel) && nPartners < 2)
    return Fail(fault, Gbk("类名为") + GbkName(rule.sClass) + Gbk("的规则,其非NOT子规则个数对TopRule的NEAR值不支持."),
                reader.LineOf(nRuleAt));
  tables.vstRules.push_back(std::move(rule));
  return true;
}

}  // namespace

bool LoadRuleText(CXMLParamReader& reader, _stRuleTables& tables, _stLoadFault& fault, bool& bSuccessLine) {
  bSuccessLine = true;
  if (!reader.getParamFloat("certainty", tables.fCertainty)) {
    fault = _stLoadFault{Gbk("Certainty值未书写."), 0, true};
    return false;
  }
  int nRules = 0;
  if (!reader.getParamInt("rules.rulenum", nRules)) {
    fault = _stLoadFault{Gbk("TotalNum值未书写."), 0, true};
    return false;
  }
  // The threshold just read still takes effect, as true lets the caller commit the tables.
  if (nRules == 0) {
    bSuccessLine = false;
    return true;
  }
  for (int N = 0; N < nRules; ++N)
    if (!LoadRule(reader, N, tables, fault)) return false;
  return true;
}
