// Summaries: the length limit from bytes and rate, the character fallback and its comma cut,
// sentence weights, and the extraction run's keyword and summary lists.
#include <gtest/gtest.h>

#include <set>

#include "analysis/KeyWordFinder.h"
#include "KeyWordTestUtil.h"

using kwtest::Doc;
using kwtest::Tok;
using testutil::G;

namespace {

using Summary = kwtest::NoTables;

// 300 groups "一二三四，" (10 bytes each, 3000 bytes): one sentence of 3000 bytes and no other, so
// every limit below that falls back to the text's characters.
Doc CommaText() {
  std::vector<Tok> toks;
  for (int k = 0; k < 300; ++k) {
    for (const char* c : {"一", "二", "三", "四"}) toks.push_back({G(c), "n", 0});
    toks.push_back({G("，"), "wcm", 85});
  }
  return Doc(toks);
}

size_t SummaryBytes(int nLimit, double dRatio) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d = CommaText();
  d.ScanInto(f);
  return std::string(f.GetSummary(nLimit, dRatio, false)).size();
}

TEST_F(Summary, LengthLimitFromBytesAndRate) {
  // Characters are taken while offset + 2 < L; the summary then ends before the last comma.
  EXPECT_EQ(SummaryBytes(0, 0), 0u);           // no limit at all: "" (and a log line)
  EXPECT_EQ(SummaryBytes(500, 0.1), 288u);     // L = 3000 x 0.1 = 300: 298 bytes, cut at 288
  EXPECT_EQ(SummaryBytes(100, 0.1), 88u);      // L = 100
  EXPECT_EQ(SummaryBytes(0, 0.1), 288u);       // rate alone
  EXPECT_EQ(SummaryBytes(-1, 0), 2998u);       // no limit: the whole text up to its last comma
}

TEST_F(Summary, FallbackWithoutCommaKeepsEveryCharacterTaken) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  std::vector<Tok> toks;
  for (int k = 0; k < 50; ++k) toks.push_back({G("字"), "n", 0});
  Doc d(toks);
  d.ScanInto(f);
  EXPECT_EQ(std::string(f.GetSummary(21, 0, false)), G("字字字字字字字字字字"));
}

TEST_F(Summary, FirstSentenceWeighsTwoAndAHalfOrFiveTimes) {
  for (bool bDateline : {false, true}) {
    CKeyWordFinder f(nullptr, nullptr, 0);
    std::vector<Tok> toks;
    if (bDateline) {
      toks.push_back({G("讯"), "u", 11});
      toks.push_back({" ", "", 1});
    }
    for (int k = 0; k < 2; ++k) {
      for (const char* w : {"经济", "发展", "很", "快"}) toks.push_back({G(w), "n", 0});
      toks.push_back({G("。"), "wfs", 81});
    }
    Doc d(toks);
    d.ScanInto(f);
    f.GetKeyWordList(0, -1);
    ASSERT_EQ(f.ComputeSentWeight(1000), 0);
    ASSERT_EQ(f.Sentences().size(), 2u);
    double sum = 0;
    for (int h : f.Sentences()[1].vecWordID) sum += f.Words()[h].weight;
    const _tSentenceInfo& first = f.Sentences()[0];
    const _tSentenceInfo& second = f.Sentences()[1];
    EXPECT_EQ(first.vecWordID, second.vecWordID);
    EXPECT_NEAR(second.weight, sum + 1.0 / second.length, 1e-12);
    EXPECT_NEAR(first.weight, (sum + 1.0 / first.length) * (bDateline ? 5 : 2.5), 1e-12);
  }
}

Doc News() {
  std::vector<Tok> toks;
  const char* sents[][4] = {{"经济", "发展", "速度", "加快"}, {"农民", "收入", "大幅", "增加"},
                            {"粮食", "产量", "创造", "新高"}, {"经济", "发展", "农民", "收入"}};
  // With fewer than 21 ranked words only persons, places and times keep a weight for the
  // summary: a place word in two sentences.
  int k = 0;
  for (auto& s : sents) {
    if (k++ % 3 == 0) toks.push_back({G("安徽"), "ns", 29});
    for (const char* w : s) toks.push_back({G(w), "n", 0});
    toks.push_back({G("。"), "wfs", 81});
  }
  return Doc(toks);
}

TEST_F(Summary, SelectionStaysBelowTheLimitAndASecondSummaryWorks) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d = News();
  d.ScanInto(f);
  const std::string s1 = f.GetSummary(30, 0, false);
  EXPECT_FALSE(s1.empty());
  EXPECT_LT(s1.size(), 30u);
  EXPECT_EQ(s1.substr(0, 12), G("安徽经济发展"));
  const std::string s2 = f.GetSummary(30, 0, false);
  EXPECT_LT(s2.size(), 30u);
}

TEST_F(Summary, ExtractionRunFillsKeywordAndSummaryLists) {
  CKeyWordFinder twin(nullptr, nullptr, 0);
  Doc d = News();
  d.ScanInto(twin);
  const std::string top5 = twin.GetKeyWordList(0, 5);
  ASSERT_FALSE(top5.empty());

  CKeyWordFinder without(nullptr, nullptr, KWF_KEYWORD);
  d.ScanInto(without);
  without.Pellanor(true);
  EXPECT_EQ(std::string(without.GetExtractElement(3)), top5);
  EXPECT_STREQ(without.GetExtractElement(8), "");

  CKeyWordFinder with(nullptr, nullptr, KWF_KEYWORD | KWF_SUMMARY);
  d.ScanInto(with);
  with.Pellanor(true);
  const std::string summary = with.GetExtractElement(8);
  EXPECT_FALSE(summary.empty());
  EXPECT_LT(summary.size(), 400u);
}

}  // namespace
