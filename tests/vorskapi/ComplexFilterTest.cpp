/*
 * Takes a rule filter through its whole life: lines such as "a+b-c" are parsed into keyword
 * groups, turned into ids, matched against keyword hits, and saved to and loaded from one binary
 * file. The order of calls matters: ImportLine gathers rules as text, Org2Data then looks their
 * words up in a keyword and a class dictionary, and Filter and Save follow. Export goes the other
 * way and gives a loaded filter its words back. Matching is held against a hand-written table and
 * a plain evaluator fed with random rules, the file against exact bytes, truncations and random
 * damage.
 */
#include "ComplexFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "base/Globals.h"
#include "ScannerTestUtil.h"
#include "dict/WordList.h"

using scannertest::TempDir;
using testutil::G;

namespace {

// A dictionary and its word list over the given words, ids in order.
struct Dict {
  CPDAT dict{0};
  // The list is given the dictionary's address, so dict has to stay declared above it: members are
  // built in declaration order and destroyed in reverse.
  CWordList list{true, &dict};
  explicit Dict(const std::vector<std::string>& words) {
    dict.AddWordInit();
    for (const std::string& w : words) dict.AddWord(w.c_str());
    dict.AddWordComplete();
    list.AddWordInit();
    // Each entry takes its id from the finished dictionary, which is why the dictionary is
    // completed before the list is filled.
    for (const std::string& w : words) list.AddWord(w.c_str(), dict.Find(w.c_str()));
    list.AddWordComplete();
  }
};

// Builds the hits a text scan would hand to Filter, setting just the keyword id in each. A word
// given twice yields two hits, which the truth table uses to show that repeats do not raise the
// count.
std::vector<_stTermPosition> Hits(const Dict& keys, const std::vector<std::string>& words) {
  std::vector<_stTermPosition> hits;
  for (const std::string& w : words) {
    _stTermPosition hit;
    hit.nHandle = keys.dict.Find(w.c_str());
    hits.push_back(hit);
  }
  return hits;
}

// Prints a parsed rule as one string, so a table row can state the expected parse as text:
// required groups in order, then the excluded words after "!", as in "(a|b)(c)!(d|e)". The bar is
// left out after a word equal to the group's last one, so the words within a group should differ.
std::string Groups(const _tComplexFilterOrig& rule) {
  std::string s;
  for (const OrKeyListOrg& group : rule.vecAndConditions) {
    s += "(";
    for (const std::string& w : group) s += w + (w == group.back() ? "" : "|");
    s += ")";
  }
  if (!rule.NotCondition.empty()) {
    s += "!(";
    for (const std::string& w : rule.NotCondition) s += w + (w == rule.NotCondition.back() ? "" : "|");
    s += ")";
  }
  return s;
}

}  // namespace

TEST(ComplexFilter, ParsesRuleSyntax) {
  struct Case {
    std::string line;
    bool isRule;
    std::string groups;
  } cases[] = {
      {"a+b", true, "(a)(b)"},
      {"a;b+c", true, "(a|b)(c)"},
      {"{a;b}+c-d;e", true, "(a|b)(c)!(d|e)"},
      {"-a+b", true, "(b)!(a)"},  // a leading "-" excludes the first segment: b without a
      {"a+-b", true, "(a)(b)"},   // the first separator of a run decides
      {"a-+b", true, "(a)!(b)"},
      {" a +\tb\r", true, "(a)(b)"},
      {"a++;+b", true, "(a)(b)"},  // an empty required segment adds no group
      {"a b+c", true, "(a|b)(c)"},
      {G("中国;美国+访问"), true, "(" + G("中国") + "|" + G("美国") + ")(" + G("访问") + ")"},
      // 0x7B ('{') and 0x7D ('}') as trail bytes of GBK characters do not cut a keyword.
      {"\x81\x7b\x81\x7d+b", true, "(\x81\x7b\x81\x7d)(b)"},
      {"+a+b", true, "(a)(b)"},   // a leading "+" changes nothing
      {"a-b", true, "(a)!(b)"},   // a without b, never the keyword "a-b"
      {"a;b", true, "(a|b)"},
      {"ab", false, ""},
  };
  for (const Case& c : cases) {
    CComplexFilter filter("x");
    EXPECT_EQ(filter.ImportLine(c.line.c_str(), "cls", 3), c.isRule) << c.line;
    if (!c.isRule) {
      // A line that is no rule must leave nothing behind, so the checks on the first rule below
      // are skipped for it.
      EXPECT_TRUE(filter.GetOrg().empty());
      continue;
    }
    ASSERT_EQ(filter.GetOrg().size(), 1u) << c.line;
    EXPECT_EQ(Groups(filter.GetOrg()[0]), c.groups) << c.line;
    // The rule text is kept as given, blanks and line end included: " a +\tb\r" parses to (a)(b)
    // but is stored unchanged.
    EXPECT_EQ(filter.GetOrg()[0].sRule, c.line);
  }
}

// The rule text is the key: a second import of the same line still returns true, but overwrites
// class and weight in place. The keywords must not double either, hence a, b and not a, b, a, b.
TEST(ComplexFilter, RepeatedRuleLineIsOneRuleAndTakesTheLaterClassAndWeight) {
  CComplexFilter filter("x");
  EXPECT_TRUE(filter.ImportLine("a+b", "old", 3));
  EXPECT_TRUE(filter.ImportLine("a+b", "new", 8));
  ASSERT_EQ(filter.GetOrg().size(), 1u);
  EXPECT_EQ(filter.GetOrg()[0].sClass, "new");
  EXPECT_EQ(filter.GetOrg()[0].weight, 8);
  EXPECT_EQ(filter.GetKeywords(), (std::vector<std::string>{"a", "b"}));
}

// A rule matches when each required group has at least one hit and no excluded word is hit.
// Classes and rule texts of the matching rules are joined in import order, each followed by "##",
// and the weight is the largest among them but not below 0: weights 3 and 8 give 8, while -5 alone
// gives 0.
TEST(ComplexFilter, MatchingTruthTable) {
  Dict keys({"a", "b", "c", "d", "e"});
  Dict classes({"one", "two"});
  struct Case {
    std::vector<std::pair<std::string, int>> rules;  // rule text, weight (class "one" for the first, "two" after)
    std::vector<std::string> hits;
    int count;
    int weight;
    std::string sClass;
    std::string sRule;
  } cases[] = {
      {{{"a+b", 4}}, {"a", "b"}, 1, 4, "one##", "a+b##"},
      {{{"a+b", 4}}, {"a"}, 0, 0, "", ""},
      {{{"a;b+c", 4}}, {"b", "c"}, 1, 4, "one##", "a;b+c##"},
      {{{"a+b-c", 4}}, {"a", "b", "c"}, 0, 0, "", ""},
      {{{"a+b-c", 4}}, {"a", "b"}, 1, 4, "one##", "a+b-c##"},
      {{{"-a+b", 4}}, {"b"}, 1, 4, "one##", "-a+b##"},
      {{{"-a+b", 4}}, {"a", "b"}, 0, 0, "", ""},
      {{{"a-b", 4}}, {"a"}, 1, 4, "one##", "a-b##"},
      {{{"a;b", 4}}, {"b"}, 1, 4, "one##", "a;b##"},
      {{{"a+-b", 4}}, {"a", "b"}, 1, 4, "one##", "a+-b##"},
      {{{"a+b", 3}, {"b+a", 8}}, {"b", "a"}, 2, 8, "one##two##", "a+b##b+a##"},
      {{{"a+b", -5}}, {"a", "b"}, 1, 0, "one##", "a+b##"},
      {{{"a+b", 2}}, {"a", "a", "a", "b"}, 1, 2, "one##", "a+b##"},
      {{{"a+x", 2}}, {"a"}, 0, 0, "", ""},  // x is no keyword: its group can never be met
  };
  for (const Case& c : cases) {
    CComplexFilter filter("x");
    for (size_t i = 0; i < c.rules.size(); ++i) {
      ASSERT_TRUE(filter.ImportLine(c.rules[i].first.c_str(), i == 0 ? "one" : "two", c.rules[i].second));
    }
    // Runs after the last import, since it converts the rules gathered so far. It returns true
    // even for the row whose word x is not in the dictionary; that rule simply cannot match.
    ASSERT_TRUE(filter.Org2Data(&keys.dict, &classes.dict));
    std::string sClass, sRule;
    // Starts at a value no row expects, so the rows with weight 0 prove that Filter writes the
    // weight even when nothing matches.
    int weight = -1;
    const int count = filter.Filter(Hits(keys, c.hits), &classes.list, sClass, sRule, weight);
    const std::string label = c.rules[0].first + " with " + std::to_string(c.hits.size()) + " hits";
    EXPECT_EQ(count, c.count) << label;
    EXPECT_EQ(weight, c.weight) << label;
    EXPECT_EQ(sClass, c.sClass) << label;
    EXPECT_EQ(sRule, c.sRule) << label;
  }
}

// Random rule sets and hit sets against a plain evaluation of the same rules.
TEST(ComplexFilter, MatchesANaiveEvaluator) {
  const std::vector<std::string> words = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
  Dict keys(words);
  Dict classes({"c0", "c1", "c2"});
  // The fixed seed makes a failing round repeatable; the round number is printed with the failure.
  std::mt19937 rng(103);
  for (int round = 0; round < 300; ++round) {
    CComplexFilter filter("x");
    struct Naive {
      std::vector<std::set<std::string>> groups;
      std::set<std::string> excluded;
      int weight;
    };
    std::vector<Naive> naive;
    std::set<std::string> texts;
    const int ruleCount = 1 + static_cast<int>(rng() % 12);
    for (int r = 0; r < ruleCount; ++r) {
      Naive n;
      std::string text;
      const int groups = 1 + static_cast<int>(rng() % 3);
      for (int g = 0; g < groups; ++g) {
        // A set drops words drawn twice, so a group may end up with fewer than k alternatives.
        std::set<std::string> alts;
        const int k = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < k; ++i) alts.insert(words[rng() % words.size()]);
        // The opening brace is random and never closed, and every word is followed by ";", so the
        // parser also meets loose braces and empty alternatives. Two groups and an exclusion may
        // give "{a1;a4;+a2;-a7", which has to read as (a1|a4)(a2)!(a7).
        text += (g ? "+" : "") + std::string(rng() % 2 ? "{" : "");
        for (const std::string& w : alts) text += w + ";";
        n.groups.push_back(alts);
      }
      if (rng() % 2) {
        const std::string w = words[rng() % words.size()];
        text += "-" + w;
        n.excluded.insert(w);
      }
      // The added plus opens an empty segment, which creates no group, so the evaluator's copy
      // rightly keeps a single one.
      if (groups == 1) text += "+";  // a rule needs a "+"
      // Weights run from -5 to 15, so some rules match without raising the total weight above 0.
      n.weight = static_cast<int>(rng() % 21) - 5;
      // A repeated line would be merged into the earlier rule and replace its weight, while the
      // evaluator would count it twice. Skipping it before the import keeps both sides equal.
      if (!texts.insert(text).second) continue;
      ASSERT_TRUE(filter.ImportLine(text.c_str(), classes.list.GetWord(r % 3), n.weight));
      naive.push_back(n);
    }
    filter.Org2Data(&keys.dict, &classes.dict);
    // The evaluator needs only to know which words occur, so it uses a set; the filter gets the
    // list with its repeats. The list may also be empty.
    std::set<std::string> hitSet;
    std::vector<std::string> hitWords;
    const int hitCount = static_cast<int>(rng() % 8);
    for (int i = 0; i < hitCount; ++i) {
      hitWords.push_back(words[rng() % words.size()]);
      hitSet.insert(hitWords.back());
    }
    // Starting the maximum at 0 gives the same floor for negative weights as the filter has.
    int expectCount = 0, expectWeight = 0;
    for (const Naive& n : naive) {
      bool ok = true;
      for (const auto& g : n.groups) {
        ok = ok && std::any_of(g.begin(), g.end(), [&](const std::string& w) { return hitSet.count(w) > 0; });
      }
      for (const std::string& w : n.excluded) ok = ok && hitSet.count(w) == 0;
      if (ok) {
        ++expectCount;
        expectWeight = std::max(expectWeight, n.weight);
      }
    }
    std::string sClass, sRule;
    int weight = 0;
    EXPECT_EQ(filter.Filter(Hits(keys, hitWords), &classes.list, sClass, sRule, weight), expectCount) << round;
    EXPECT_EQ(weight, expectWeight) << round;
  }
}

TEST(ComplexFilter, SaveLoadExportRoundTrip) {
  TempDir dir;
  const std::string prefix = dir.Path() + "/F1_";
  Dict keys({"a", "b", "c", "d", "e"});
  Dict classes({"one", "two"});
  CComplexFilter filter(prefix.c_str());
  ASSERT_TRUE(filter.ImportLine("{a;b}+c-d;e", "two", 7));
  ASSERT_TRUE(filter.ImportLine("e+a", "one", 2));
  // The file holds ids rather than keywords, so the conversion has to come before Save.
  filter.Org2Data(&keys.dict, &classes.dict);
  ASSERT_TRUE(filter.Save());
  CComplexFilter loaded(prefix.c_str());
  ASSERT_TRUE(loaded.Load());
  EXPECT_EQ(loaded.GetRuleCount(), 2u);
  // The four hit sets cover the first rule matching, the same rule blocked by d, the second rule
  // matching, and no match.
  for (const auto& hits : std::vector<std::vector<std::string>>{{"a", "c"}, {"a", "c", "d"}, {"e", "a"}, {"b"}}) {
    std::string c1, r1, c2, r2;
    int w1 = 0, w2 = 0;
    EXPECT_EQ(filter.Filter(Hits(keys, hits), &classes.list, c1, r1, w1),
              loaded.Filter(Hits(keys, hits), &classes.list, c2, r2, w2));
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(w1, w2);
  }
  // Ids become words again through the lists, so these must number the words as the dictionaries
  // used before saving did.
  ASSERT_EQ(loaded.Export(&keys.list, &classes.list), 2u);
  const _tComplexFilterOrig& r0 = loaded.GetOrg()[0];
  EXPECT_EQ(Groups(r0), "(a|b)(c)!(d|e)");
  EXPECT_EQ(r0.sClass, "two");
  EXPECT_EQ(r0.weight, 7);
  EXPECT_EQ(r0.sRule, "{a;b}+c-d;e");
  // Keywords come per rule, excluded ones first.
  EXPECT_EQ(loaded.GetKeywords(), (std::vector<std::string>{"d", "e", "a", "b", "c", "e", "a"}));
}

TEST(ComplexFilter, FileLayoutOfOneRule) {
  TempDir dir;
  const std::string prefix = dir.Path() + "/";
  Dict keys({"a", "b"});
  Dict classes({"one"});
  CComplexFilter filter(prefix.c_str());
  ASSERT_TRUE(filter.ImportLine("a+b", "one", 5));
  filter.Org2Data(&keys.dict, &classes.dict);
  ASSERT_TRUE(filter.Save());
  // The pool holds the group members first and the rule lists of the keywords after them: a and b
  // as ids 0 and 1, then rule 0 for each, giving 0, 1, 0, 0. The closing text needs a literal of
  // its own, since "a" would otherwise be read as another hex digit of the escape before it.
  static const char kExpected[] =
      "\x01\x00\x00\x00"                                  // one rule
      "\x02\x00\x00\x00"                                  // two groups
      "\x00\x00\x00\x00\x01\x00\x00\x00"                  // a: pool [0, 1)
      "\x01\x00\x00\x00\x02\x00\x00\x00"                  // b: pool [1, 2)
      "\x00\x00\x00\x00\x00\x00\x00\x00"                  // no excluded keyword: [0, 0)
      "\x00"                                              // class id 0
      "\x05\x00\x00\x00"                                  // weight
      "\x00\x00\x00\x00"                                  // rule text at 0
      "\x02\x00\x00\x00"                                  // index of two keyword ids
      "\x02\x00\x00\x00\x03\x00\x00\x00"                  // a: rules at pool [2, 3)
      "\x03\x00\x00\x00\x04\x00\x00\x00"                  // b: rules at pool [3, 4)
      "\x04\x00\x00\x00"                                  // int pool of four values
      "\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x04\x00\x00\x00\x00\x00\x00\x00"                  // four bytes of rule texts
      "a+b";
  // The size is passed because the data is full of zero bytes. It counts the literal's own
  // terminator, which serves as the fourth byte of the rule texts.
  EXPECT_EQ(testutil::Slurp(prefix + "ComplexFilter.dat"), std::string(kExpected, sizeof kExpected));
}

TEST(ComplexFilter, MissingUnwritableAndCorruptFiles) {
  TempDir dir;
  const std::string prefix = dir.Path() + "/";
  CComplexFilter missing(prefix.c_str());
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(GetLastErrorMessage(), "Failed open file " + prefix + "ComplexFilter.dat");

  // Save does not create missing directories, so a prefix below one that does not exist makes it
  // fail and name the file.
  CComplexFilter unwritable((dir.Path() + "/no/such/").c_str());
  EXPECT_FALSE(unwritable.Save());
  EXPECT_EQ(GetLastErrorMessage(), "Failed open file " + dir.Path() + "/no/such/ComplexFilter.dat");

  Dict keys({"a", "b", "c"});
  Dict classes({"one"});
  CComplexFilter filter(prefix.c_str());
  ASSERT_TRUE(filter.ImportLine("a;b+c", "one", 5));
  ASSERT_TRUE(filter.ImportLine("c+a-b", "one", 2));
  filter.Org2Data(&keys.dict, &classes.dict);
  ASSERT_TRUE(filter.Save());
  const std::string file = prefix + "ComplexFilter.dat";
  const std::string whole = testutil::Slurp(file);
  // Every truncation is refused and keeps the rules held before.
  CComplexFilter loaded(prefix.c_str());
  // This load of the intact file gives the filter two rules, so the count checked after each
  // refused load shows that they were kept.
  ASSERT_TRUE(loaded.Load());
  // The cuts run from an empty file to one byte short of the whole, so the intact file is not
  // among them.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    ASSERT_TRUE(testutil::WriteFile(file, whole.substr(0, cut)));
    EXPECT_FALSE(loaded.Load()) << cut;
    EXPECT_EQ(loaded.GetRuleCount(), 2u);
  }
  // Damaged bytes either fail the load or give rules that can be matched and exported safely.
  std::mt19937 rng(5);
  for (int round = 0; round < 500; ++round) {
    std::string bad = whole;
    // The same position may be drawn twice, or a byte replaced by its own value, so a round can
    // change fewer than three bytes or none.
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
    ASSERT_TRUE(testutil::WriteFile(file, bad));
    CComplexFilter damaged(prefix.c_str());
    // Being refused is a valid outcome. When the load succeeds, the results are not compared, as
    // the damage may have changed the rules; matching and exporting just have to get through.
    if (!damaged.Load()) continue;
    std::string c, r;
    int w = 0;
    damaged.Filter(Hits(keys, {"a", "b", "c"}), &classes.list, c, r, w);
    damaged.Export(&keys.list, &classes.list);
  }
}
