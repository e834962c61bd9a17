#include "Sentiment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Globals.h"
#include "TestUtil.h"
#include "../core/CoreTestUtil.h"

namespace {

using Strings = std::vector<std::string>;

std::string InEncoding(const std::string& utf8, int encode) {
  if (encode == 1) return utf8;
  return testutil::Iconv(utf8, "UTF-8", encode == 2 ? "BIG5" : "CP936");
}

// The same cases give the same sentences for GBK (0), UTF-8 (1) and BIG5 (2) callers.
TEST(SentimentCut, SentencesInEveryEncoding) {
  const struct { const char* text; Strings sentences; } cases[] = {
      {"A。B！C", {"A", "B", "C"}},
      {"A。B。", {"A", "B"}},
      {"。。", {}},
      {"", {}},
      {"“好”的‘字’", {"好的字"}},
      {"好3.5元", {"好3", "5元"}},
      {"A…B？C；D!E?F;G", {"A", "B", "C", "D", "E", "F", "G"}},
      {"中文人民", {"中文人民"}},
  };
  for (int encode : {0, 1, 2}) {
    Sentiment s("", encode);
    for (const auto& c : cases) {
      Strings expected;
      for (const std::string& e : c.sentences) expected.push_back(InEncoding(e, encode));
      EXPECT_EQ(expected, s.CutContentToSentences(InEncoding(c.text, encode))) << c.text << " encode " << encode;
    }
  }
  // Encodings answered in UTF-8 use the UTF-8 delimiters.
  for (int encode : {-1, 4, 5}) {
    EXPECT_EQ((Strings{"A", "B"}), Sentiment("", encode).CutContentToSentences("A\xE3\x80\x82" "B")) << encode;
  }
}

// Delimiter and quote bytes that straddle two double-byte characters are not delimiters.
TEST(SentimentCut, MatchesOnlyWholeCharacters) {
  const struct { int encode; const char* text; } cases[] = {
      {0, "\xB0\xA1\xB0\xB4"},        // 啊按 holds the bytes of “
      {0, "\xB0\xA1\xA3\xC1"},        // 啊Ａ holds the bytes of 。
      {0, "\xB0\xA3\xA1\xA2"},        // 埃、 holds the bytes of ！
      {2, "\xA4\xA1" "C"},            // BIG5 丑C holds the bytes of 。
  };
  for (const auto& c : cases) {
    Sentiment s("", c.encode);
    EXPECT_EQ(Strings{c.text}, s.CutContentToSentences(c.text)) << c.text;
    EXPECT_EQ((Strings{c.text, "x"}), s.CutContentToSentences(std::string(c.text) + ".x"));
  }
}

TEST(SentimentScore, TokensOfOneSentence) {
  const struct {
    const char* segmented;
    bool all;
    const char* str;
    double pos, neg;
    Strings objects;
  } cases[] = {
      {"服务/n 好/2", true, "服务<pos value=\"2\">好</pos>", 2, 0, {}},
      {"不/Neg 好/2", true, "<neg_word>不</neg_word><neg value=\"-2\">好</neg>", 0, -2, {}},
      {"差/-1.5", true, "<neg value=\"-1.5\">差</neg>", 0, -1.5, {}},
      {"一般/0 好/0.25", true, "<neg value=\"0\">一般</neg><pos value=\"0.25\">好</pos>", 0.25, 0, {}},
      {"棒/1234567", true, "<pos value=\"1.23457e+06\">棒</pos>", 1234567, 0, {}},
      {"好/3a", true, "<pos value=\"3\">好</pos>", 3, 0, {}},
      // Two negators negate once; a negator without a value changes nothing.
      {"不/Neg 没/Neg 好/2 好/2", true,
       "<neg_word>不</neg_word><neg_word>没</neg_word><neg value=\"-2\">好</neg><pos value=\"2\">好</pos>", 2, -2, {}},
      {"不/Neg 差/-1", true, "<neg_word>不</neg_word><pos value=\"1\">差</pos>", 1, 0, {}},
      {"不/Neg 是/v", true, "<neg_word>不</neg_word>是", 0, 0, {}},
      {"但是/Tran 词/RemWord 字/-n", true, "但是词字", 0, 0, {}},
      {"a/b/c  /w 好/2", true, "a/b/c/w<pos value=\"2\">好</pos>", 2, 0, {}},
      // Objects make the sentence wanted. A RemSent word anywhere drops the sentence from the object
      // results (no object, no value); a text scored whole keeps it as a plain word.
      {"手机/Object 好/2", false, "<object>手机</object><pos value=\"2\">好</pos>", 2, 0, {"手机"}},
      {"手机/Object 好/2 广告/RemSent", false, "", 0, 0, {}},
      {"手机/Object 好/2 广告/RemSent", true, "<object>手机</object><pos value=\"2\">好</pos>广告", 2, 0, {"手机"}},
      {"广告/RemSent 手机/Object", false, "", 0, 0, {}},
      {"好/2 差/-1", false, "", 2, -1, {}},
      {"b/Object a/Object b/Object", true, "<object>b</object><object>a</object><object>b</object>", 0, 0, {"a", "b"}},
      {"", true, "", 0, 0, {}},
  };
  for (const auto& c : cases) {
    Sentiment s("", 1);
    const std::string segmented = c.segmented;
    s.SetSegmenter([segmented](const std::string&) { return segmented; });
    const ProcSentResult r = s.ProcessSentence("text", c.all);
    EXPECT_EQ(c.str, r.str) << c.segmented;
    EXPECT_DOUBLE_EQ(c.pos, r.posPoint) << c.segmented;
    EXPECT_DOUBLE_EQ(c.neg, r.negPoint) << c.segmented;
    EXPECT_EQ(c.objects, Strings(r.objects.begin(), r.objects.end())) << c.segmented;
  }
  // An empty sentence is not segmented at all.
  Sentiment s("", 1);
  s.SetSegmenter([](const std::string&) { return std::string("好/2"); });
  EXPECT_EQ("", s.ProcessSentence("", true).str);
}

// A negation turns a value of its own clause only: clause ends (，,、；;：:) end it, and so does a
// content word without a value more than 3 words after the negator.
TEST(SentimentScore, NegationStaysInItsClause) {
  const struct {
    const char* segmented;
    double pos, neg;
  } cases[] = {
      {"房间/n 不/Neg 大/a ，/w 但是/c 很/d 干净/2", 2, 0},
      {"公交/n 指示/n 不/Neg 对/v ,/w 如果/c 是/v 这样/r 的话/u ,/w 会/v 非常/d 麻烦/-2", 0, -2},
      {"不/Neg 好/2 、/w 好/2", 2, -2},
      {"不/Neg ；/w 好/2", 2, 0},
      {"不/Neg ;/w 好/2", 2, 0},
      {"不/Neg ：/w 好/2", 2, 0},
      {"不/Neg :/w 好/2", 2, 0},
      // Within reach: words without content, and content words up to the third word.
      {"服务/n 不/Neg 是/v 很/d 好/2", 0, -2},
      {"没有/Neg 想象/v 中/f 那么/r 好/2", 0, -2},
      {"不/Neg 太/d 了/u 的/u 很/d 好/2", 0, -2},
      // Beyond reach: a content word as the fourth word or later ends it.
      {"不/Neg 知道/v 为什么/r 这家/r 酒店/n 的/u 房间/n 好/2", 2, 0},
      {"不/Neg 知道/v 为什么/r 这家/r 好/2", 0, -2},
      // One negation turns one value; a value ends it.
      {"不/Neg 好/2 干净/2", 2, -2},
  };
  for (const auto& c : cases) {
    Sentiment s("", 1);
    const std::string segmented = c.segmented;
    s.SetSegmenter([segmented](const std::string&) { return segmented; });
    const ProcSentResult r = s.ProcessSentence("text", true);
    EXPECT_DOUBLE_EQ(c.pos, r.posPoint) << c.segmented;
    EXPECT_DOUBLE_EQ(c.neg, r.negPoint) << c.segmented;
  }
  // The clause ends of a GBK and a BIG5 caller are theirs.
  for (int encode : {0, 2}) {
    Sentiment s("", encode);
    const std::string segmented = InEncoding("不/Neg 大/a ，/w 好/2", encode);
    s.SetSegmenter([segmented](const std::string&) { return segmented; });
    EXPECT_DOUBLE_EQ(2, s.ProcessSentence("text", true).posPoint) << encode;
  }
}

TEST(SentimentStrings, SplitReplaceConvert) {
  const struct { const char* s; const char* delim; bool keep; Strings pieces; } splits[] = {
      {"a b  c", " ", false, {"a", "b", "c"}}, {"a b  c", " ", true, {"a", "b", "", "c"}},
      {"a--b--", "--", true, {"a", "b", ""}}, {"abc", "", false, {"abc"}}, {"", ",", false, {}},
  };
  for (const auto& c : splits) EXPECT_EQ(c.pieces, Split(c.s, c.delim, c.keep)) << c.s;
  std::string s = "aaab";
  EXPECT_EQ("b", ReplaceAll(s, "a", ""));
  s = "xaay";
  EXPECT_EQ("x<a><a>y", ReplaceAllDistinct(s, "a", "<a>"));
  EXPECT_DOUBLE_EQ(-1.5, ConvertFromString<double>("-1.5x"));
  EXPECT_DOUBLE_EQ(0, ConvertFromString<double>("x"));
  EXPECT_EQ(42, ConvertFromString<int>("42"));
}

// Scoring through the real core with a field dictionary of numeric and "Neg" tags.
TEST(SentimentCore, ImportedLexiconScoresSentences) {
  const std::string root = coretest::MakeDataDir("senti", {{"FieldDict", "on"}});
  ASSERT_EQ(1, Sentiment::Init(root, 0)) << GetLastErrorMessage();
  Sentiment s(root.c_str(), 0);
  ASSERT_TRUE(testutil::WriteFile("lexicon.txt", testutil::G("好评 2\n差评 -1.5\n绝不 Neg\n")));
  ASSERT_GT(Sentiment::ImportUserDict("lexicon.txt", true), 0);
  const ProcSentResult good = s.ProcessSentence(testutil::G("这是好评"), true);
  EXPECT_NE(std::string::npos, good.str.find(testutil::G("<pos value=\"2\">好评</pos>"))) << good.str;
  EXPECT_DOUBLE_EQ(2, good.posPoint);
  const ProcSentResult bad = s.ProcessSentence(testutil::G("绝不差评"), false);
  EXPECT_EQ("", bad.str);
  EXPECT_DOUBLE_EQ(1.5, bad.posPoint);
}

TEST(SentimentCore, InitFailureNamesTheDirectory) {
  EXPECT_EQ(0, Sentiment::Init("no-such-root", 0));
  EXPECT_NE(std::string::npos,
            GetLastErrorMessage().find(" TAVRO Segment init failed! In Data Path=no-such-root"));
}

}  // namespace
