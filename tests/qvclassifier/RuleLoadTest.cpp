// Loading rule files: what is accepted, the message of every refusal, the tables a load fills,
// and that a refused file changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "RuleTestUtil.h"
#include "TestUtil.h"
#include "TextParser.h"

namespace {

using ruletest::Rule;
using ruletest::RuleFile;
using testutil::G;

// Drives CTextParser, mostly through InitFromText, with rule files built as strings, then reads
// back its tables, the last error message and the log. The builders nest: Subs makes the sub-rule
// block, Rule0 adds the other elements of a rule, and OneRule puts the result behind the header
// below, while RuleFile supplies whole files from Rule descriptions. Each row of LoadCases goes to
// a fresh parser. Later tests keep one parser over several loads, where order matters, because
// accepted files add to the rules held until fn_vClear. The header announces one rule, so it fits
// only texts with a single rule.
const char* const kHead = "<certainty>0.8</certainty><rules><rulenum>1</rulenum></rules>\n";

// One rule 0 whose elements the case writes itself.
std::string OneRule(const std::string& sBody) { return std::string(kHead) + "<rule id=\"0\">" + sBody + "</rule>\n"; }

// Rule 0 of class 体育 with the given top relation, effect value and sub-rules.
std::string Rule0(const std::string& sTop, const std::string& sSubRules, const std::string& sEffect = "1") {
  // The imperfectvsmsim element is fixed at 0 here, so rows about that element, or about a missing
  // class or effect value, call OneRule instead.
  return OneRule("<classid>体育</classid>" + sTop + "<effectvalue>" + sEffect +
                 "</effectvalue><imperfectvsmsim>0</imperfectvsmsim>" + sSubRules);
}

// Builds the sub-rule block from pairs of operator and value. The count it writes matches the
// pairs given, so rows that need a wrong or missing count spell the block out themselves.
std::string Subs(const std::vector<std::pair<std::string, std::string>>& subs) {
  std::string s = "<subrules><subrulenum>" + std::to_string(subs.size()) + "</subrulenum>";
  // Sub-rule ids start at 1, unlike rule ids, which start at 0: two pairs give the ids 1 and 2.
  for (size_t i = 0; i < subs.size(); ++i)
    s += "<subrule id=\"" + std::to_string(i + 1) + "\"><operator>" + subs[i].first + "</operator><value>" +
         subs[i].second + "</value></subrule>";
  return s + "</subrules>";
}

// A valid block for rows whose fault lies elsewhere, so that the sub-rules cannot be the reason
// for a refusal.
const std::string kOneSub = Subs({{"OR/TITLE/1", "足球"}});

// One rule file and the outcome of loading it into an empty parser.
struct LoadCase {
  const char* sName;
  std::string sText;
  // "" when the file is accepted; otherwise the message after "Rule file refused: t.rules: "
  // (and the line, which this table does not check), UTF-8.
  std::string sMessage;
};

std::vector<LoadCase> LoadCases() {
  // Messages name a rule by the text of its opening tag, quotes included, so a fault in the class
  // id begins with Rule[rule id="0".classid].
  const std::string P = "rule id=\"0\"";
  // Neighbouring rows differ in one element. With effect value 1 a rule may leave out
  // perfectvsmsim; with 0.5 it must have one, and a written 33333 counts as missing. Given 0.5 and
  // 0.9, an imperfectvsmsim of 0 is refused too. The top relation limits the number of sub-rules:
  // NOT refuses three, YES two and NEAR one. For NEAR, AUTHOR and NOT sub-rules are no partners,
  // so a pair containing one is refused although two are written. A count of 0 is refused in an
  // operator, but -2 is accepted.
  return {
      {"Accepted", Rule0("<toprule>OR</toprule>", kOneSub), ""},
      {"MissingClassId", OneRule("<toprule>OR</toprule><effectvalue>1</effectvalue>" + kOneSub),
       "Rule[" + P + ".classid]不存在或其ClassID值不能为空."},
      {"EmptyClassId", OneRule("<classid> </classid><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim>" + kOneSub),
       "Rule[" + P + ".classid]不存在或其ClassID值不能为空."},
      {"MissingTopRuleIsAnd", Rule0("", kOneSub), ""},
      {"EmptyTopRule", Rule0("<toprule></toprule>", kOneSub), "Rule[" + P + ".toprule] 总的逻辑符号书写错误."},
      {"LowerCaseTopRule", Rule0("<toprule>and</toprule>", kOneSub), "Rule[" + P + ".toprule] 总的逻辑符号书写错误."},
      {"NearAlone", Rule0("<toprule>NEAR</toprule>", Subs({{"OR/TITLE/1", "a"}, {"OR/TITLE/1", "b"}})), ""},
      {"NearWithLetters", Rule0("<toprule>NEAR5xx</toprule>", Subs({{"OR/TITLE/1", "a"}, {"OR/TITLE/1", "b"}})), ""},
      {"TextBeforeNear", Rule0("<toprule>xNEAR</toprule>", Subs({{"OR/TITLE/1", "a"}, {"OR/TITLE/1", "b"}})),
       "Rule[" + P + ".toprule] 总的逻辑符号书写错误."},
      {"MissingEffectValue", OneRule("<classid>体育</classid><imperfectvsmsim>0</imperfectvsmsim>" + kOneSub),
       "Rule[" + P + ".effectvalue]EffectValue值未书写."},
      {"HalfEffectWithoutPerfectSim", Rule0("", kOneSub, "0.5"), "Rule[" + P + ".perfectvsmsim]PerfectVSMSim值未书写."},
      {"HalfEffectWithSentinelPerfectSim",
       OneRule("<classid>体育</classid><effectvalue>0.5</effectvalue><perfectvsmsim>33333</perfectvsmsim>"
               "<imperfectvsmsim>0</imperfectvsmsim>" + kOneSub),
       "Rule[" + P + ".perfectvsmsim]PerfectVSMSim值未书写."},
      {"HalfEffectWithPerfectSim",
       OneRule("<classid>体育</classid><effectvalue>0.5</effectvalue><perfectvsmsim>0.9</perfectvsmsim>"
               "<imperfectvsmsim>0</imperfectvsmsim>" + kOneSub),
       "Rule[" + P + ".imperfectvsmsim] ClassID类\"体育\"语料未训练."},
      {"MissingImperfectSim", OneRule("<classid>体育</classid><effectvalue>1</effectvalue>" + kOneSub),
       "Rule[" + P + ".imperfectvsmsim]ImPerfectVSMSim值未书写."},
      {"MissingSubRuleNum", Rule0("", "<subrules></subrules>"), "Rule[" + P + ".subrules.subrulenum]SubRuleNum值未书写."},
      {"SentinelSubRuleNum", Rule0("", "<subrules><subrulenum>33333</subrulenum></subrules>"),
       "Rule[" + P + ".subrules.subrulenum]SubRuleNum值未书写."},
      {"AndWithoutSubRules", Rule0("", "<subrules><subrulenum>0</subrulenum></subrules>"), ""},
      {"NotWithThree", Rule0("<toprule>NOT</toprule>", Subs({{"OR/TITLE/1", "a"}, {"OR/TITLE/1", "b"}, {"OR/TITLE/1", "c"}})),
       "Rule[" + P + ".subrules.subrulenum]SubRuleNum值对TopRule的NOT值不支持."},
      {"YesWithTwo", Rule0("<toprule>YES</toprule>", Subs({{"OR/TITLE/1", "a"}, {"OR/TITLE/1", "b"}})),
       "Rule[" + P + ".subrules.subrulenum]SubRuleNum值对TopRule的YES值不支持."},
      {"NearWithOne", Rule0("<toprule>NEAR5</toprule>", kOneSub),
       "Rule[" + P + ".subrules.subrulenum]SubRuleNum值对TopRule的NEAR值不支持."},
      {"NearWithAuthorPartner", Rule0("<toprule>NEAR5</toprule>", Subs({{"OR/TITLE/1", "a"}, {"OR/AUTHOR/1", "b"}})),
       "类名为体育的规则,其非NOT子规则个数对TopRule的NEAR值不支持."},
      {"NearWithNotPartner", Rule0("<toprule>NEAR5</toprule>", Subs({{"OR/TITLE/1", "a"}, {"NOT/TITLE/1", "b"}})),
       "类名为体育的规则,其非NOT子规则个数对TopRule的NEAR值不支持."},
      {"OperatorTwoPieces", Rule0("", Subs({{"OR/TITLE", "a"}})),
       P + ".subrules.subrule id=\"1\".operator未书写完整."},
      {"OperatorFourPieces", Rule0("", Subs({{"OR/TITLE/1/2", "a"}})),
       P + ".subrules.subrule id=\"1\".operator未书写完整."},
      {"OperatorEmptyPieceDropped", Rule0("", Subs({{"OR//TITLE/1", "a"}})), ""},
      {"OperatorLowerCaseRelation", Rule0("", Subs({{"or/TITLE/1", "a"}})),
       P + ".subrules.subrule id=\"1\".operator的逻辑符号书写错误."},
      {"OperatorMixedCaseField", Rule0("", Subs({{"OR/Title/1", "a"}})),
       P + ".subrules.subrule id=\"1\".operator的域符号书写错误."},
      {"OperatorCountNotNumber", Rule0("", Subs({{"OR/TITLE/x", "a"}})),
       P + ".subrules.subrule id=\"1\".operator的词频书写错误或不能为0."},
      {"OperatorCountZero", Rule0("", Subs({{"OR/TITLE/0", "a"}})),
       P + ".subrules.subrule id=\"1\".operator的词频书写错误或不能为0."},
      {"OperatorNegativeCount", Rule0("", Subs({{"OR/TITLE/-2", "a"}})), ""},
      {"NoKeywords", Rule0("", Subs({{"OR/TITLE/1", "   "}})), P + ".subrules.subrule id=\"1\".value的词个数为0."},
      // A rule file whose rule 0 counts more sub-rules than it has: the missing one is not taken
      // from rule 1.
      {"SubRuleCountBeyondOwnSubRules",
       "<certainty>0.8</certainty><rules><rulenum>2</rulenum></rules>"
       "<rule id=\"0\"><classid>a</classid><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim>"
       "<subrules><subrulenum>2</subrulenum><subrule id=\"1\"><operator>OR/TITLE/1</operator><value>x</value></subrule>"
       "</subrules></rule>"
       "<rule id=\"1\"><classid>b</classid><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim>"
       "<subrules><subrulenum>2</subrulenum><subrule id=\"1\"><operator>OR/TITLE/1</operator><value>y</value></subrule>"
       "<subrule id=\"2\"><operator>OR/TITLE/1</operator><value>z</value></subrule></subrules></rule>",
       P + ".subrules.subrule id=\"2\".operator未书写完整."},
      // Rule 0 lacks imperfectvsmsim and rule 1 has one: rule 0 is refused.
      {"ChildNotTakenFromLaterRule",
       "<certainty>0.8</certainty><rules><rulenum>2</rulenum></rules>"
       "<rule id=\"0\"><classid>a</classid><effectvalue>1</effectvalue>" + kOneSub + "</rule>"
       "<rule id=\"1\"><classid>b</classid><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim>" + kOneSub +
           "</rule>",
       "Rule[" + P + ".imperfectvsmsim]ImPerfectVSMSim值未书写."},
      {"MissingCertainty", "<rules><rulenum>1</rulenum></rules>", "Certainty值未书写."},
      {"MissingRuleNum", "<certainty>0.8</certainty>", "TotalNum值未书写."},
      {"ZeroRules", "<certainty>0.8</certainty><rules><rulenum>0</rulenum></rules>", ""},
      {"NegativeRules", "<certainty>0.8</certainty><rules><rulenum>-3</rulenum></rules>", ""},
      {"MissingRule", std::string(kHead), "Rule[" + P + ".classid]不存在或其ClassID值不能为空."},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoadCase. A failure then prints the row's name instead of the whole rule file.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.sName; }

class RuleLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RuleLoad, AcceptsOrNamesTheFault) {
  const LoadCase& c = GetParam();
  CTextParser parser;
  // A marker that shows whether the load touched the message: an accepted file must leave it as it
  // is.
  SetLastErrorMessage("before");
  const bool ok = parser.InitFromText(c.sText.data(), c.sText.size(), "t.rules");
  EXPECT_EQ(ok, c.sMessage.empty());
  // The parser is new, so IsLoaded can only be true through this load.
  EXPECT_EQ(parser.IsLoaded(), ok);
  const std::string sError = GetLastErrorMessage();
  if (ok) {
    EXPECT_EQ(sError, "before");
    return;
  }
  const std::string sPrefix = "Rule file refused: t.rules: ";
  ASSERT_EQ(sError.substr(0, sPrefix.size()), sPrefix);
  std::string sRest = sError.substr(sPrefix.size());
  if (sRest.compare(0, 5, "line ") == 0) sRest = sRest.substr(sRest.find(": ") + 2);
  EXPECT_EQ(sRest, G(c.sMessage));
  EXPECT_TRUE(parser.GetTables().vstRules.empty());
}

INSTANTIATE_TEST_SUITE_P(RuleFiles, RuleLoad, ::testing::ValuesIn(LoadCases()),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(RuleLoadTables, FillsRulesSubRulesAndTheKeywordIndex) {
  // The double blank in the first value must not produce an empty keyword, and the repeated word
  // must survive as a second entry.
  const std::string text = RuleFile("0.5", {Rule{"体育", "OR", {{"OR/TITLE/1", "足球  篮球 足球"}, {"AND/AUTHOR/1", "张三"}}},
                                            Rule{"财经", "", {{"NOT/TEXT/-2", "股票\t基金\n债券"}}}});
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  const _stRuleTables& t = parser.GetTables();
  EXPECT_EQ(t.fCertainty, 0.5f);
  ASSERT_EQ(t.vstRules.size(), 2u);
  EXPECT_EQ(t.vstRules[0].sClass, "体育");
  EXPECT_EQ(t.vstRules[0].sRelation, "OR");
  // Sub-rules are numbered through the whole file, not per rule: rule 0 holds 0 and 1, so rule 1
  // starts at 2.
  EXPECT_EQ(t.vstRules[0].viSubRule, (std::vector<int>{0, 1}));
  // The same number that LoadCases treats as a missing perfectvsmsim; the effect value used here
  // lets it pass.
  EXPECT_EQ(t.vstRules[0].fPerfectVSMSim, 33333.0f);
  // The second rule was given an empty top relation, which loads as AND.
  EXPECT_EQ(t.vstRules[1].sRelation, "AND");
  EXPECT_EQ(t.vstRules[1].viSubRule, (std::vector<int>{2}));
  // An ASSERT, because the checks below index up to element 2.
  ASSERT_EQ(t.vstSubRules.size(), 3u);
  EXPECT_EQ(t.vstSubRules[0].vsKeyword, (std::vector<std::string>{"足球", "篮球", "足球"}));
  EXPECT_EQ(t.vstSubRules[1].sField, "AUTHOR");
  EXPECT_EQ(t.vstSubRules[2].sRelation, "NOT");
  EXPECT_EQ(t.vstSubRules[2].iMinCount, -2);
  // Tabs and line feeds separate keywords like blanks.
  EXPECT_EQ(t.vstSubRules[2].vsKeyword, (std::vector<std::string>{"股票", "基金", "债券"}));
  // AUTHOR keywords are not indexed; a keyword listed twice is indexed twice.
  const std::map<std::string, std::vector<int>> expected = {
      {"足球", {0, 0}}, {"篮球", {0}}, {"股票", {2}}, {"基金", {2}}, {"债券", {2}}};
  // Comparing the whole map also catches keywords that should not be there, such as the AUTHOR
  // keyword of sub-rule 1.
  EXPECT_EQ(t.mslKeywords, expected);
}

// Rule files written from random descriptions load back into exactly those rules.
TEST(RuleLoadTables, RoundTripOfRandomRuleFiles) {
  // The fixed seed gives the same series of random numbers in each run, so a failure can be
  // repeated.
  std::mt19937 rng(17);
  // The modulo values below repeat the lengths of these arrays (6, 3, 6, 7 and 5). An entry added
  // here is not drawn until its modulo grows, and one removed would let an index run past the end.
  const char* const relations[] = {"AND", "OR", "NOT", "YES", "NEAR7", ""};
  const char* const subRelations[] = {"AND", "OR", "NOT"};
  const char* const fields[] = {"TITLE", "CONTENT", "TEXT", "AUTHOR", "BOARD", "DATATYPE"};
  const char* const words[] = {"足球", "篮球", "x1", "股票", "基金", "体育", "ab"};
  const int counts[] = {-2, -1, 1, 2, 3};
  for (int round = 0; round < 50; ++round) {
    std::vector<Rule> rules(1 + rng() % 5);
    for (size_t r = 0; r < rules.size(); ++r) {
      Rule& rule = rules[r];
      // The suffix is 0 or 1, so with three or more rules a class name can occur twice.
      rule.sClass = words[rng() % 7] + std::to_string(r % 2);
      rule.sTopRule = relations[rng() % 6];
      // Keeps the count within what the top relation accepts: exactly one for YES, none to three
      // for AND, and two for the rest, including the empty relation.
      const size_t nSubs = rule.sTopRule == "YES" ? 1 : rule.sTopRule == "AND" ? rng() % 4 : 2;
      for (size_t j = 0; j < nSubs; ++j) {
        // NEAR needs two partners: OR sub-rules over keyword fields.
        const bool bNear = rule.sTopRule == "NEAR7";
        // With NEAR the field index stays below 3, which leaves TITLE, CONTENT and TEXT, the first
        // three entries of fields.
        const std::string op = std::string(bNear ? "OR" : subRelations[rng() % 3]) + "/" +
                               fields[rng() % (bNear ? 3 : 6)] + "/" + std::to_string(counts[rng() % 5]);
        std::string value;
        // The limit is drawn anew at each step. At k = 0 the condition holds for any draw and at k
        // = 3 for none, so a value has one to three keywords, each followed by one blank or tab.
        for (size_t k = 0; k <= rng() % 3; ++k) value += std::string(words[rng() % 7]) + (rng() % 2 ? " " : "\t");
        rule.subs.push_back({op, value});
      }
    }
    const std::string text = RuleFile("0.25", rules);
    CTextParser parser;
    ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules")) << text << GetLastErrorMessage();
    const _stRuleTables& t = parser.GetTables();
    EXPECT_EQ(t.fCertainty, 0.25f);
    ASSERT_EQ(t.vstRules.size(), rules.size());
    // Runs on across the rules, because the table numbers its sub-rules through the whole file.
    int nSub = 0;
    for (size_t r = 0; r < rules.size(); ++r) {
      EXPECT_EQ(t.vstRules[r].sClass, rules[r].sClass);
      EXPECT_EQ(t.vstRules[r].sRelation, rules[r].sTopRule.empty() ? "AND" : rules[r].sTopRule);
      // The size must match before the loop below uses the index of one side on the other.
      ASSERT_EQ(t.vstRules[r].viSubRule.size(), rules[r].subs.size());
      for (size_t j = 0; j < rules[r].subs.size(); ++j, ++nSub) {
        ASSERT_EQ(t.vstRules[r].viSubRule[j], nSub);
        const _stSubRule& sub = t.vstSubRules[nSub];
        // Putting the three parsed parts together again must give the operator as written, sign of
        // the count included.
        EXPECT_EQ(sub.sRelation + "/" + sub.sField + "/" + std::to_string(sub.iMinCount), rules[r].subs[j].sOperator);
        std::string value;
        for (const std::string& kw : sub.vsKeyword) value += kw + " ";
        std::string expected = rules[r].subs[j].sValue;
        // Each keyword was written with one separator after it, so turning tabs into blanks makes
        // the written value equal to the joined keywords, trailing blank included.
        for (char& c : expected)
          if (c == '\t') c = ' ';
        EXPECT_EQ(value, expected);
      }
    }
  }
}

TEST(RuleLoadTables, FaultNamesTheLine) {
  const std::string text = RuleFile("0.8", {Rule{"a", "", {{"OR/TITLE/1", "x"}}}, Rule{"b", "", {{"OR/TITLE/1", "y"}}}});
  std::string broken = text;
  // Both rules use the same operator, so the search includes the y that only the second value has.
  // Just the first 10 characters, the operator, are replaced by a misspelt field of the same
  // length.
  broken.replace(broken.find("OR/TITLE/1</operator><value>y"), 10, "OR/TITEL/1");
  // Lines count from 1: the line feeds before the fault, plus one.
  const size_t nLine = 1 + std::count(broken.begin(), broken.begin() + broken.find("TITEL"), '\n');
  CTextParser parser;
  ASSERT_FALSE(parser.InitFromText(broken.data(), broken.size(), "t.rules"));
  // The second rule carries id 1, so the message must name both its line and that id.
  EXPECT_NE(GetLastErrorMessage().find(": line " + std::to_string(nLine) + ": rule id=\"1\""), std::string::npos)
      << GetLastErrorMessage();
}

TEST(RuleLoadTables, RefusedFileLeavesThePreviousRulesInForce) {
  const std::string first = RuleFile("0.8", {Rule{"a", "", {{"OR/TITLE/1", "x"}}}});
  std::string second = RuleFile("0.3", {Rule{"b", "", {{"OR/TITLE/1", "y"}}}, Rule{"c", "", {{"OR/TITLE/1", "z"}}}});
  // "<classid>c" and its replacement are both 10 characters long. The class id is now a blank,
  // which counts as empty, and the fault sits in the second rule, after b has been read.
  second.replace(second.find("<classid>c"), 10, "<classid> ");
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(first.data(), first.size(), "first.rules"));
  ASSERT_FALSE(parser.InitFromText(second.data(), second.size(), "second.rules"));
  // Neither rule b (accepted before the fault) nor the certainty of the refused file was taken.
  ASSERT_EQ(parser.GetTables().vstRules.size(), 1u);
  EXPECT_EQ(parser.GetTables().fCertainty, 0.8f);
  // The title holds the keywords of a and b, so a rule b left over from the refused file would
  // appear in the result.
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"x y", "", "", "", ""}, 0), "a\t");
}

TEST(RuleLoadTables, SecondLoadAppendsAndClearStartsClean) {
  const std::string first = RuleFile("0.8", {Rule{"a", "", {{"OR/TITLE/1", "x"}}}});
  const std::string second = RuleFile("0.8", {Rule{"b", "", {{"OR/TITLE/1", "y"}}}});
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(first.data(), first.size(), "first.rules"));
  ASSERT_TRUE(parser.InitFromText(second.data(), second.size(), "second.rules"));
  ASSERT_EQ(parser.GetTables().vstRules.size(), 2u);
  // The sub-rule number continues from the first file: a has sub-rule 0, so b gets 1 although it
  // is the first in its own file.
  EXPECT_EQ(parser.GetTables().vstRules[1].viSubRule, (std::vector<int>{1}));
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"x y", "", "", "", ""}, 0), "a\tb\t");
  // After the clear, the same document gives no class, and loading only the second file then gives
  // b alone, so nothing of a survives.
  parser.fn_vClear();
  EXPECT_FALSE(parser.IsLoaded());
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"x y", "", "", "", ""}, 0), "");
  ASSERT_TRUE(parser.InitFromText(second.data(), second.size(), "second.rules"));
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"x y", "", "", "", ""}, 0), "b\t");
}

// Every log line written so far (all the day files in the test's folder).
std::string AllLogLines() {
  std::string s;
  // Directory order is unspecified, so the result suits a search for a line but not a check of the
  // order of lines.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().extension() == ".log") s += testutil::Slurp(entry.path().string());
  return s;
}

// Both files load without a rule, yet only the count 0 leaves out the success line; -1 still gets
// one.
TEST(RuleLoadFiles, SuccessLineUnlessTheFileHoldsNoRules) {
  const std::string zero = "<certainty>0.8</certainty><rules><rulenum>0</rulenum></rules>";
  const std::string negative = "<certainty>0.8</certainty><rules><rulenum>-1</rulenum></rules>";
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(zero.data(), zero.size(), "zero.rules"));
  ASSERT_TRUE(parser.InitFromText(negative.data(), negative.size(), "negative.rules"));
  // The logs also hold lines of other loads in this folder, so the two file names must not be used
  // by another test here.
  const std::string log = AllLogLines();
  EXPECT_EQ(log.find(G("加载zero.rules成功.")), std::string::npos);
  EXPECT_NE(log.find(G("加载negative.rules成功.")), std::string::npos);
}

// Loading writes nothing to the standard output, and a file in another encoding than the rules
// held is refused with that reason.
TEST(RuleLoadFiles, QuietAndOneEncoding) {
  // 球 alone (3 bytes of UTF-8) cannot pair up as GBK: the first file is UTF-8 for sure.
  const std::string utf8 = RuleFile("0.8", {Rule{"体育", "", {{"OR/TEXT/1", "球"}}}});
  const std::string gbk = G(RuleFile("0.8", {Rule{"财经", "", {{"OR/TEXT/1", "股票"}}}}));
  const std::string ascii = RuleFile("0.8", {Rule{"sport", "", {{"OR/TEXT/1", "ball"}}}});
  CTextParser parser;
  // Only this one load is captured. The ASSERT on its result waits until the capture has ended,
  // since returning earlier would leave the standard output redirected.
  testing::internal::CaptureStdout();
  const bool ok = parser.InitFromText(utf8.data(), utf8.size(), "u.rules");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(ok);
  // Plain ASCII has the same bytes in both encodings, so this file fits beside the UTF-8 rules,
  // and the check below shows the parser still at UTF-8.
  EXPECT_TRUE(parser.InitFromText(ascii.data(), ascii.size(), "a.rules"));
  EXPECT_FALSE(parser.InitFromText(gbk.data(), gbk.size(), "g.rules"));
  EXPECT_EQ(GetLastErrorMessage(), "Rule file refused: g.rules: the file is in GBK, the rules held are in UTF-8");
  // The rules of the UTF-8 and the ASCII file; the refused GBK file adds none.
  EXPECT_EQ(parser.GetTables().vstRules.size(), 2u);
  EXPECT_EQ(parser.GetTables().encoding, RuleEncoding::kUtf8);
}

// Rule files of many rules: every rule is read, and a fault near the end names its line.
TEST(RuleLoadFiles, ManyRulesAndALateFault) {
  std::vector<Rule> rules(3000, Rule{"a", "", {{"OR/TEXT/1", "x"}}});
  // The 3000 rules share seven class names, c0 to c6, so the count checked below is of rules, not
  // classes.
  for (size_t i = 0; i < rules.size(); ++i) rules[i].sClass = "c" + std::to_string(i % 7);
  std::string text = RuleFile("0.8", rules);
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  EXPECT_EQ(parser.GetTables().vstRules.size(), 3000u);
  // The last occurrence belongs to the last rule, so all the rules before it are valid.
  const size_t at = text.rfind("OR/TEXT/1");
  text.replace(at, 9, "OR/TEXT/0");
  // A second parser, because the first already holds the 3000 rules.
  CTextParser refused;
  EXPECT_FALSE(refused.InitFromText(text.data(), text.size(), "t.rules"));
  // The replacement has the same 9 characters in length, so the offset found before it still
  // points at the fault.
  const int nLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  EXPECT_NE(GetLastErrorMessage().find(": line " + std::to_string(nLine) + ": "), std::string::npos)
      << GetLastErrorMessage();
}

// A null name is reported just like an empty one. The two blanks in the message are part of the
// text compared.
TEST(RuleLoadFiles, MissingAndEmptyNames) {
  CTextParser parser;
  EXPECT_FALSE(parser.fn_bInit("no-such.rules"));
  EXPECT_EQ(GetLastErrorMessage(), "Cannot open  file no-such.rules");
  EXPECT_FALSE(parser.fn_bInit(""));
  EXPECT_EQ(GetLastErrorMessage(), "Cannot open  file ");
  EXPECT_FALSE(parser.fn_bInit(nullptr));
  EXPECT_EQ(GetLastErrorMessage(), "Cannot open  file ");
}

TEST(RuleLoadFiles, HandMadeFilesInGbkAndUtf8) {
  for (const char* name : {"rules/news.utf8.rules", "rules/news.gbk.rules"}) {
    // A new parser for each file: one that holds rules in UTF-8 refuses a GBK file, as
    // QuietAndOneEncoding shows.
    CTextParser parser;
    ASSERT_TRUE(parser.fn_bInit(testutil::Fixture(name).c_str())) << name << ": " << GetLastErrorMessage();
    EXPECT_EQ(parser.GetTables().vstRules.size(), 4u) << name;
  }
}

}  // namespace
