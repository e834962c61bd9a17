// Rule files for the tests, written from a compact description.
#pragma once

#include <string>
#include <vector>

namespace ruletest {

struct SubRule {
  std::string sOperator;  // "REL/FIELD/MINCOUNT"
  std::string sValue;     // keywords separated by blanks
};

struct Rule {
  std::string sClass;
  std::string sTopRule;  // "" leaves the element out
  std::vector<SubRule> subs;
};

// A rule file: certainty, rule count and every rule with effect value 1.
inline std::string RuleFile(const std::string& sCertainty, const std::vector<Rule>& rules) {
  std::string s = "<certainty>" + sCertainty + "</certainty>\n<rules><rulenum>" + std::to_string(rules.size()) +
                  "</rulenum></rules>\n";
  for (size_t i = 0; i < rules.size(); ++i) {
    const Rule& r = rules[i];
    s += "<rule id=\"" + std::to_string(i) + "\">\n  <classid>" + r.sClass + "</classid>\n";
    if (!r.sTopRule.empty()) s += "  <toprule>" + r.sTopRule + "</toprule>\n";
    s += "  <effectvalue>1</effectvalue>\n  <imperfectvsmsim>0</imperfectvsmsim>\n";
    s += "  <subrules><subrulenum>" + std::to_string(r.subs.size()) + "</subrulenum>\n";
    for (size_t j = 0; j < r.subs.size(); ++j) {
      s += "    <subrule id=\"" + std::to_string(j + 1) + "\"><operator>" + r.subs[j].sOperator +
           "</operator><value>" + r.subs[j].sValue + "</value></subrule>\n";
    }
    s += "  </subrules>\n</rule>\n";
  }
  return s;
}

}  // namespace ruletest
