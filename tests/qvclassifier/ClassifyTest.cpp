// Classification: sub-rule and rule relations, fields, counting, certainty and the short list,
// the detail, NEAR at its distance limits and against a brute-force checker.
#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "RuleTestUtil.h"
#include "TestUtil.h"
#include "TextParser.h"

namespace {

using ruletest::Rule;
using ruletest::RuleFile;
using testutil::G;

struct ClassifyCase {
  const char* sName;
  std::string sCertainty;
  std::vector<Rule> rules;
  _stDoc doc;
  std::string sExpected;  // result of iType 1
};

_stDoc Doc(const std::string& t, const std::string& c) { return _stDoc{t, c, "", "", ""}; }

std::vector<ClassifyCase> ClassifyCases() {
  const std::vector<Rule> sport = {Rule{"体育", "OR", {{"OR/TITLE/1", "足球 篮球"}}}};
  return {
      {"OrTitleHit", "0.8", sport, Doc("足球比赛", "今天"), "体育 1.0000\t"},
      {"OrTitleMissInContent", "0.8", sport, Doc("比赛", "足球"), ""},
      {"ContentField", "0.8", {Rule{"a", "", {{"OR/CONTENT/1", "足球"}}}}, Doc("足球", "篮球"), ""},
      {"AndNeedsEveryKeyword", "0.8", {Rule{"a", "", {{"AND/TEXT/1", "甲 乙 丙"}}}}, Doc("甲丙", "乙"), "a 1.0000\t"},
      {"AndMissingKeyword", "0.8", {Rule{"a", "", {{"AND/TEXT/1", "甲 乙 丙"}}}}, Doc("甲丙", ""), ""},
      {"AndMinCountOverSmallest", "0.8", {Rule{"a", "", {{"AND/TEXT/2", "甲 乙"}}}}, Doc("甲甲乙", ""), ""},
      {"AndMinCountReached", "0.8", {Rule{"a", "", {{"AND/TEXT/2", "甲 乙"}}}}, Doc("甲甲乙", "乙"), "a 1.0000\t"},
      {"OrMinCountSums", "0.8", {Rule{"a", "", {{"OR/TEXT/3", "甲 乙"}}}}, Doc("甲", "乙甲"), "a 1.0000\t"},
      {"TitleOnlyCountsTitle", "0.8", {Rule{"a", "", {{"OR/TITLE/2", "足球"}}}}, Doc("足球", "足球"), ""},
      {"TextSumsTitleAndContent", "0.8", {Rule{"a", "", {{"OR/TEXT/2", "足球"}}}}, Doc("足球", "足球"), "a 1.0000\t"},
      // One occurrence of a keyword listed twice counts 2 per listing, 4 in all.
      {"DuplicateKeywordCountsFour", "0.8", {Rule{"a", "", {{"OR/TITLE/4", "足球 足球"}}}}, Doc("足球", ""), "a 1.0000\t"},
      {"DuplicateKeywordNotFive", "0.8", {Rule{"a", "", {{"OR/TITLE/5", "足球 足球"}}}}, Doc("足球", ""), ""},
      {"NotSubRuleMinTwoOneHit", "0.8", {Rule{"a", "YES", {{"NOT/TITLE/2", "足球"}}}}, Doc("足球", ""), "a 1.0000\t"},
      {"NotSubRuleMinTwoTwoHits", "0.8", {Rule{"a", "YES", {{"NOT/TITLE/2", "足球"}}}}, Doc("足球足球", ""), ""},
      {"NotRuleOneSubRule", "0.8", {Rule{"a", "NOT", {{"OR/TEXT/1", "足球"}}}}, Doc("篮球", ""), "a 1.0000\t"},
      {"NotRuleFirstWithoutSecond", "0.8", {Rule{"a", "NOT", {{"OR/TEXT/1", "足球"}, {"OR/TEXT/1", "篮球"}}}},
       Doc("足球", ""), "a 1.0000\t"},
      {"NotRuleBoth", "0.8", {Rule{"a", "NOT", {{"OR/TEXT/1", "足球"}, {"OR/TEXT/1", "篮球"}}}}, Doc("足球", "篮球"), ""},
      {"AndRuleWithoutSubRules", "0.8", {Rule{"a", "AND", {}}}, Doc("", ""), "a 1.0000\t"},
      {"OrRuleOneOfTwo", "0.8", {Rule{"a", "OR", {{"OR/TEXT/1", "甲"}, {"OR/TEXT/1", "乙"}}}}, Doc("乙", ""), "a 1.0000\t"},
      {"AuthorNeverHoldsWithoutAuthor", "0.8", {Rule{"a", "", {{"OR/AUTHOR/1", "张三"}}}}, Doc("张三", "张三"), ""},
      {"AuthorEqualsTag", "0.8", {Rule{"a", "", {{"OR/AUTHOR/1", "李四 张三"}}}}, _stDoc{"", "", "张三", "", ""},
       "a 1.0000\t"},
      {"AuthorMustEqualWhole", "0.8", {Rule{"a", "", {{"OR/AUTHOR/1", "张"}}}}, _stDoc{"", "", "张三", "", ""}, ""},
      {"BoardAndDatatype", "0.8",
       {Rule{"a", "", {{"OR/BOARD/1", "体育"}, {"OR/DATATYPE/1", "新闻"}}}}, _stDoc{"", "", "", "体育", "新闻"},
       "a 1.0000\t"},
      // Classes in order of certainty, equal ones by the strength of their evidence (effect value
      // times hits, summed over the holding rules), equal strengths by name; one class per name.
      {"StrongerEvidenceFirst", "0.8",
       {Rule{"甲", "", {{"OR/TEXT/1", "x"}}}, Rule{"乙", "", {{"OR/TEXT/1", "y z"}}}}, Doc("x y", "y z y"),
       "乙 1.0000\t甲 1.0000\t"},
      {"EvidenceSumsHoldingRules", "0.8",
       {Rule{"b", "", {{"OR/TEXT/1", "x"}}}, Rule{"a", "", {{"OR/TEXT/1", "y"}}}, Rule{"b", "", {{"OR/TEXT/1", "z"}}}},
       Doc("x y", "z"), "b 1.0000\ta 1.0000\t"},
      {"NotSubRuleAddsNoEvidence", "0.8",
       {Rule{"a", "AND", {{"OR/TEXT/1", "x"}, {"NOT/TEXT/2", "q"}}}, Rule{"b", "", {{"OR/TEXT/1", "y"}}}},
       Doc("x y q", "y"), "b 1.0000\ta 1.0000\t"},
      {"TiesByName", "0.8",
       {Rule{"乙", "", {{"OR/TEXT/1", "x"}}}, Rule{"甲", "", {{"OR/TEXT/1", "x"}}}, Rule{"乙", "", {{"OR/TEXT/1", "y"}}}},
       Doc("x y", ""), "乙 1.0000\t甲 1.0000\t"},
      // Threshold 0: every class is listed, one whose rules all fail at 0.
      {"ThresholdZeroListsEveryClass", "0",
       {Rule{"b", "", {{"OR/TEXT/1", "x"}}}, Rule{"a", "", {{"OR/TEXT/1", "y"}}}}, Doc("x", ""),
       "b 1.0000\ta 0.0000\t"},
      // Short list: at most three classes.
      {"ShortListKeepsThree", "-1",
       {Rule{"a", "", {{"OR/TEXT/1", "x"}}}, Rule{"b", "", {{"OR/TEXT/1", "x"}}}, Rule{"c", "", {{"OR/TEXT/1", "x"}}},
        Rule{"d", "", {{"OR/TEXT/1", "x"}}}},
       Doc("x", ""), "a 1.0000\tb 1.0000\tc 1.0000\t"},
      {"ShortListOfOne", "-1", {Rule{"a", "", {{"OR/TEXT/1", "x"}}}, Rule{"b", "", {{"OR/TEXT/1", "y"}}}}, Doc("x", ""),
       "a 1.0000\t"},
      // A document that satisfies no rule gets no class in the short list either.
      {"ShortListWithoutHolding", "-1", {Rule{"a", "", {{"OR/TEXT/1", "x"}}}}, Doc("y", ""), ""},
      // Keywords that are parts of the old title/content marker word are ordinary keywords.
      {"MarkerPartIsNoHit", "0.8", {Rule{"a", "", {{"OR/TEXT/1", "分割 符号"}}}}, Doc("标题", "内容"), ""},
      {"MarkerInTitleKeepsTitleHits", "0.8", {Rule{"a", "", {{"OR/TITLE/1", "足球"}}}}, Doc("分割符号足球", "x"),
       "a 1.0000\t"},
      // ASCII keywords only count as whole runs of letters or digits.
      {"AsciiInsideWordIsNoHit", "0.8", {Rule{"a", "", {{"OR/TEXT/1", "ab 12"}}}}, Doc("cab", "312"), ""},
      {"AsciiAtRunEdges", "0.8", {Rule{"a", "", {{"OR/TEXT/2", "ab 12"}}}}, Doc("ab中", "x 12"), "a 1.0000\t"},
      // GBK: a keyword whose bytes stand across two characters is not found there.
      {"GbkTrailByteIsNoStart", "0.8", {Rule{"a", "", {{"OR/TITLE/1", G("泄")}}}}, Doc(G("中国"), ""), ""},
      {"GbkWholeCharacter", "0.8", {Rule{"a", "", {{"OR/TITLE/1", G("国")}}}}, Doc(G("中国"), ""), "a 1.0000\t"},
      // At one start both the shortest and the longest keyword count.
      {"ShortestAndLongestAtAStart", "0.8",
       {Rule{"a", "", {{"AND/TEXT/1", "中国 中国人民"}}}}, Doc("中国人民", ""), "a 1.0000\t"},
      // NEAR across the title/content boundary (20 bytes wide).
      {"NearFiveAcrossBoundary", "0.8", {Rule{"a", "NEAR5", {{"OR/TITLE/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("丙甲", "乙丙"), ""},
      {"NearTwentyAcrossBoundary", "0.8", {Rule{"a", "NEAR20", {{"OR/TITLE/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("丙甲", "乙丙"), "a 1.0000\t"},
      {"NearNineteenAcrossBoundary", "0.8", {Rule{"a", "NEAR19", {{"OR/TITLE/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("丙甲", "乙丙"), ""},
      // A line feed counts 10 bytes.
      {"NearTenOverLineFeed", "0.8", {Rule{"a", "NEAR10", {{"OR/CONTENT/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("", "甲\n乙"), "a 1.0000\t"},
      {"NearNineOverLineFeed", "0.8", {Rule{"a", "NEAR9", {{"OR/CONTENT/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("", "甲\n乙"), ""},
      // Overlapping occurrences are near at any distance.
      {"NearOverlap", "0.8", {Rule{"a", "NEAR", {{"OR/CONTENT/1", "甲乙"}, {"OR/CONTENT/1", "乙丙"}}}},
       Doc("", "甲乙丙"), "a 1.0000\t"},
      // The second partner before the first is near as well.
      {"NearEitherOrder", "0.8", {Rule{"a", "NEAR3", {{"OR/CONTENT/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("", "乙丙甲"), "a 1.0000\t"},
      {"NearNeedsAllSubRules", "0.8",
       {Rule{"a", "NEAR100", {{"OR/CONTENT/1", "甲"}, {"OR/CONTENT/1", "乙"}, {"NOT/CONTENT/1", "丙"}}}},
       Doc("", "甲乙丙"), ""},
      // "NEAR" is removed wherever it stands before the distance is read.
      {"NearNearDistance", "0.8", {Rule{"a", "NEARNEAR3", {{"OR/CONTENT/1", "甲"}, {"OR/CONTENT/1", "乙"}}}},
       Doc("", "甲丙乙"), "a 1.0000\t"},
  };
}

void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.sName; }

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, GivesTheClassList) {
  const ClassifyCase& c = GetParam();
  const std::string text = RuleFile(c.sCertainty, c.rules);
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  EXPECT_EQ(parser.fn_bClassify(c.doc, 1), c.sExpected);
}

INSTANTIATE_TEST_SUITE_P(Rules, Classify, ::testing::ValuesIn(ClassifyCases()),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(ClassifyOutput, FormatsAndDetail) {
  const std::string text =
      RuleFile("0", {Rule{"体育", "NOT", {{"OR/TEXT/1", "足球 篮球"}, {"AND/TEXT/1", "甲 乙 丙"}}},
                     Rule{"体育", "", {{"OR/AUTHOR/1", "张三"}}}, Rule{"财经", "", {{"OR/TEXT/1", "股票"}}}});
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  const _stDoc doc{"足球甲", "足球丙", "张三", "", ""};
  EXPECT_STREQ(parser.fn_bClassify(doc, 0), "体育\t财经\t");
  EXPECT_STREQ(parser.fn_bClassify(doc, 2), "");
  EXPECT_STREQ(parser.fn_bClassify(doc, 1), "体育 1.0000\t财经 0.0000\t");
  // The AND sub-rule's hit text stops at its first missing keyword.
  EXPECT_EQ(std::string(parser.fn_vGetDetail("体育")),
            "RULE0:\nSUBRULE1: 足球 2\t\nSUBRULE2: 甲 1\t\nRULE1:\nSUBRULE1: " + G("作者:") + "张三\n");
  // Under threshold 0 a class none of whose rules holds still lists its rules.
  EXPECT_STREQ(parser.fn_vGetDetail("财经"), "RULE2:\nSUBRULE1: \n");
  EXPECT_STREQ(parser.fn_vGetDetail("none"), "");
  EXPECT_STREQ(parser.fn_vGetDetail(nullptr), "");
  // The similarity threshold changes no result.
  parser.SetSimThresh(0.5f);
  parser.SetSimThresh(-1);
  EXPECT_STREQ(parser.fn_bClassify(doc, 1), "体育 1.0000\t财经 0.0000\t");
  EXPECT_EQ(parser.GetTables().vstRules[0].fPerfectVSMSim, 0.5f);
}

TEST(ClassifyOutput, DetailUnderPositiveThresholdListsOnlyHoldingRules) {
  const std::string text = RuleFile("0.8", {Rule{"a", "", {{"OR/TEXT/1", "x"}}}, Rule{"a", "", {{"OR/TEXT/1", "y"}}}});
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"y", "", "", "", ""}, 0), "a\t");
  EXPECT_STREQ(parser.fn_vGetDetail("a"), "RULE1:\nSUBRULE1: y 1\t\n");
}

TEST(ClassifyOutput, NothingBeforeALoad) {
  CTextParser parser;
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"x", "y", "", "", ""}, 1), "");
  EXPECT_STREQ(parser.fn_vGetDetail("a"), "");
}

// NEAR against a brute-force checker: every pair of occurrences, over random texts of three
// characters, blanks and line feeds.
std::string DistanceText(const std::string& t, const std::string& c) {
  std::string s = t + std::string(20, ' ') + c, out;
  for (char ch : s) {
    if (ch == '\n') out.append(10, ' ');
    else out.push_back(ch);
  }
  return out;
}

std::vector<size_t> Occurrences(const std::string& text, const std::string& kw) {
  std::vector<size_t> v;
  for (size_t p = text.find(kw); p != std::string::npos; p = text.find(kw, p + 1)) v.push_back(p);
  return v;
}

bool Contains(const std::string& t, const std::string& c, const std::string& kw) {
  return t.find(kw) != std::string::npos || c.find(kw) != std::string::npos;
}

// Whether some occurrence of a keyword of A and some of a keyword of B (both present in the
// document) lie at most n bytes apart, in either order, or overlap.
bool BruteNear(const std::string& t, const std::string& c, const std::vector<std::string>& A,
               const std::vector<std::string>& B, long long n) {
  const std::string d = DistanceText(t, c);
  for (const std::string& kA : A) {
    if (!Contains(t, c, kA)) continue;
    for (const std::string& kB : B) {
      if (!Contains(t, c, kB)) continue;
      // Occurrences of kB as a left-to-right search that skips over each one found.
      std::vector<size_t> bs;
      for (size_t p = d.find(kB); p != std::string::npos; p = d.find(kB, p + kB.size())) bs.push_back(p);
      for (size_t pb : bs) {
        for (size_t pa : Occurrences(d, kA)) {
          const long long a = static_cast<long long>(pa), b = static_cast<long long>(pb);
          const long long la = static_cast<long long>(kA.size()), lb = static_cast<long long>(kB.size());
          if (a >= b + lb && a - (b + lb) <= n) return true;
          if (a <= b && b - (a + la) <= n) return true;
        }
      }
    }
  }
  return false;
}

// A NEAR rule over a text of 1 MB whose keywords occur thousands of times each, but never within
// the distance until the very end: the work is linear in the text, so this stays well inside
// the test's time.
TEST(ClassifyNear, LongTextWithManyOccurrences) {
  const std::string text =
      RuleFile("0.8", {Rule{"a", "NEAR10", {{"OR/CONTENT/1", "水利"}, {"OR/CONTENT/1", "工程"}}}});
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  std::string far;
  const std::string gap(60, 'x');
  while (far.size() < (size_t{1} << 20)) far += "水利" + gap + "工程" + gap;
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"", far, "", "", ""}, 0), "");
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"", far + "水利工程", "", "", ""}, 0), "a\t");
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"", "工程" + gap + far, "", "", ""}, 0), "");
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"", "工程" + far, "", "", ""}, 0), "a\t");
  // One keyword all over the text and the other once at its end: a search from every occurrence
  // of the first would cross the whole text each time.
  std::string one;
  while (one.size() < (size_t{1} << 20)) one += "工程" + gap;
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"", one + "水利", "", "", ""}, 0), "");
  EXPECT_STREQ(parser.fn_bClassify(_stDoc{"", one + "工程水利", "", "", ""}, 0), "a\t");
}

// The encoding is the rule file's: a GBK text whose bytes happen to be valid UTF-8 (唷班啊 in GBK
// is E0A1 B0E0 B0A1) still has its keyword 班 (B0E0) found where GBK characters start.
TEST(ClassifyEncoding, GbkTextThatIsValidUtf8) {
  const std::string text = G(RuleFile("0.8", {Rule{"班级", "", {{"OR/TEXT/1", "班"}}}}));
  CTextParser parser;
  ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
  EXPECT_EQ(parser.GetTables().encoding, RuleEncoding::kGbk);
  EXPECT_EQ(parser.fn_bClassify(Doc("", G("唷班啊")), 0), G("班级") + "\t");
  // In a UTF-8 rule file the same keyword is sought in UTF-8 characters.
  const std::string utf8 = RuleFile("0.8", {Rule{"班级", "", {{"OR/TEXT/1", "班"}}}});
  CTextParser parser8;
  ASSERT_TRUE(parser8.InitFromText(utf8.data(), utf8.size(), "u.rules"));
  EXPECT_EQ(parser8.GetTables().encoding, RuleEncoding::kUtf8);
  EXPECT_STREQ(parser8.fn_bClassify(Doc("", "唷班啊"), 0), "班级\t");
  EXPECT_STREQ(parser8.fn_bClassify(Doc("", G("唷班啊")), 0), "");
}

TEST(ClassifyNear, AgreesWithBruteForceOverRandomTexts) {
  const std::vector<std::string> A = {"甲乙", "丙"};
  const std::vector<std::string> B = {"乙", "丙甲"};
  const char* const pieces[] = {"甲", "乙", "丙", " ", "\n"};
  std::mt19937 rng(20261217);
  int nHolding = 0, nNotNear = 0;
  for (int distance : {0, 3, 7, 25}) {
    const std::string text = RuleFile(
        "0.8", {Rule{"a", "NEAR" + std::to_string(distance), {{"OR/TEXT/1", "甲乙 丙"}, {"OR/TEXT/1", "乙 丙甲"}}}});
    CTextParser parser;
    ASSERT_TRUE(parser.InitFromText(text.data(), text.size(), "t.rules"));
    for (int round = 0; round < 400; ++round) {
      std::string t, c;
      const int nt = static_cast<int>(rng() % 6), nc = static_cast<int>(rng() % 12);
      for (int i = 0; i < nt; ++i) t += pieces[rng() % 5];
      for (int i = 0; i < nc; ++i) c += pieces[rng() % 5];
      bool bBoth = false;
      for (const auto* side : {&A, &B}) {
        bBoth = false;
        for (const std::string& k : *side) bBoth = bBoth || Contains(t, c, k);
        if (!bBoth) break;
      }
      const bool bExpected = bBoth && BruteNear(t, c, A, B, distance);
      nHolding += bExpected;
      nNotNear += bBoth && !bExpected;
      EXPECT_EQ(std::string(parser.fn_bClassify(_stDoc{t, c, "", "", ""}, 0)) == "a\t", bExpected)
          << "NEAR" << distance << " title [" << t << "] content [" << c << "]";
    }
  }
  // The random texts reach both outcomes of the distance test.
  EXPECT_GT(nHolding, 50);
  EXPECT_GT(nNotNear, 50);
}

}  // namespace
