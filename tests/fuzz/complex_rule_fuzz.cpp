// Complex rules: lines of rule text are parsed, compiled against a dictionary of their own
// keywords and matched against hits taken from the input; the compiled rules must agree with a
// plain evaluation of the parsed text form, and exporting them must give the rules back.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ComplexFilter.h"
#include "Globals.h"
#include "WordList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::replace(input.begin(), input.end(), '\0', ' ');
  CComplexFilter rules("");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= input.size() && lines.size() < 64) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : lines) rules.ImportLine(line.c_str(), "c", static_cast<int>(line.size()) - 8);
  CPDAT keys(0), classes(0);
  keys.AddWordInit();
  for (const std::string& w : rules.GetKeywords()) keys.AddWord(w.c_str());
  keys.AddWordComplete();
  classes.AddWordInit();
  classes.AddWord("c");
  classes.AddWordComplete();
  CWordList keyList(false, &keys), classList(false, &classes);
  keyList.AddWordInit();
  for (const std::string& w : rules.GetKeywords()) keyList.AddWord(w.c_str(), keys.Find(w.c_str()));
  keyList.AddWordComplete();
  classList.AddWordInit();
  classList.AddWord("c", 0);
  classList.AddWordComplete();
  const std::vector<_tComplexFilterOrig> org = rules.GetOrg();
  rules.Org2Data(&keys, &classes);

  // Hits: every second keyword met.
  std::vector<_stTermPosition> hits;
  std::set<int> hitIds;
  for (size_t i = 0; i < rules.GetKeywords().size(); i += 2) {
    _stTermPosition hit;
    hit.nHandle = keys.Find(rules.GetKeywords()[i].c_str());
    if (hit.nHandle < 0) continue;
    hits.push_back(hit);
    hitIds.insert(hit.nHandle);
  }
  int expected = 0;
  for (const _tComplexFilterOrig& rule : org) {
    auto met = [&](const OrKeyListOrg& list) {
      return std::any_of(list.begin(), list.end(), [&](const std::string& w) { return hitIds.count(keys.Find(w.c_str())) > 0; });
    };
    bool ok = true;
    for (const OrKeyListOrg& group : rule.vecAndConditions) ok = ok && met(group);
    ok = ok && !met(rule.NotCondition);
    // A rule without groups is reached through its excluded keywords only, and then fails.
    if (ok && !rule.vecAndConditions.empty()) ++expected;
  }
  std::string sClass, sRule;
  int weight = 0;
  if (rules.Filter(hits, &classList, sClass, sRule, weight) != expected) __builtin_trap();
  if (rules.Export(&keyList, &classList) != org.size()) __builtin_trap();
  for (size_t i = 0; i < org.size(); ++i) {
    if (rules.GetOrg()[i].sRule != org[i].sRule) __builtin_trap();
  }
  return 0;
}
