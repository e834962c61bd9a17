// New-word discovery over hand-made word records, with the dictionaries of build/Data behind
// processor 0 (the rules ask whether the parts are dictionary words).
#include <gtest/gtest.h>

#include "analysis/KeyWordFinder.h"
#include "KeyWordTestUtil.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"

using kwtest::Doc;
using kwtest::HandleOf;
using kwtest::Tok;
using testutil::G;

namespace {

class NewWord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kwtest::LoadBuildData()) << "build/Data not generated";
  }
};

Tok N(const char* w) { return {G(w), "n", 0}; }
Tok V(const char* w) { return {G(w), "v", 2}; }
Tok Stop() { return {G("。"), "wfs", 81}; }

// "<left k> 数字 经济 <right k>。" for k < nTimes: the pair has varied neighbours on both sides.
std::vector<Tok> Repeated(int nTimes) {
  const char* left[] = {"发展", "推动", "建设", "促进", "支持", "研究"};
  const char* right[] = {"增长", "繁荣", "起步", "加速", "转型", "扩大"};
  std::vector<Tok> toks;
  for (int k = 0; k < nTimes; ++k) {
    toks.push_back(V(left[k]));
    toks.push_back(N("数字"));
    toks.push_back(N("经济"));
    toks.push_back(V(right[k]));
    toks.push_back(Stop());
  }
  return toks;
}

TEST_F(NewWord, AFrequentPairWithVariedNeighboursJoins) {
  ASSERT_LT(g_pCoreDict->Find(G("数字经济").c_str()), 0);
  ASSERT_GE(g_pCoreDict->Find(G("数字").c_str()), 0);
  CKeyWordFinder f(g_pUnigram, nullptr, 8);
  Doc d(Repeated(4));
  d.ScanInto(f);
  EXPECT_GE(f.GenerateNewWordList(), 1u);
  const int h = HandleOf(f, G("数字经济"));
  ASSERT_GE(h, 0);
  const _tWordAV& w = f.Words()[h];
  EXPECT_EQ(w.pos, "n_new");
  EXPECT_EQ(w.pos_id, 32);
  EXPECT_EQ(w.freq, 4);
  EXPECT_EQ(w.unit_count, 2);
  EXPECT_EQ(w.vecInvertList, (std::vector<int>{1, 6, 11, 16}));
  EXPECT_EQ(w.vecLV.size(), 4u);
  EXPECT_EQ(w.vecRV.size(), 4u);
  const std::string list = f.GetNewWordList(0, -1);
  EXPECT_EQ(list.substr(0, G("数字经济/n_new/").size()), G("数字经济/n_new/"));
  // A second list names the same words once each.
  EXPECT_EQ(f.NewWordInfo().size(), 1u);
  f.GetNewWordList(0, -1);
  EXPECT_EQ(f.NewWordInfo().size(), 1u);
}

TEST_F(NewWord, APairSeenOnceOrRarelyAgainstItsPartsIsNotJoined) {
  CKeyWordFinder once(g_pUnigram, nullptr, 8);
  Doc d1(Repeated(1));
  d1.ScanInto(once);
  once.GenerateNewWordList();
  EXPECT_EQ(HandleOf(once, G("数字经济")), -1);
  // Twice together, but 数字 and 经济 occur 6 times each: 2 < 0.4 x 6 for both parts.
  std::vector<Tok> toks = Repeated(2);
  for (int k = 0; k < 4; ++k) {
    for (const char* w : {"数字", "很", "多", "经济", "很", "好"}) toks.push_back(N(w));
    toks.push_back(Stop());
  }
  CKeyWordFinder rare(g_pUnigram, nullptr, 8);
  Doc d2(toks);
  d2.ScanInto(rare);
  rare.GenerateNewWordList();
  EXPECT_EQ(HandleOf(rare, G("数字经济")), -1);
}

TEST_F(NewWord, ATwoUnitWordJoinsAgainUpToSevenUnits) {
  std::vector<Tok> toks;
  const char* left[] = {"发展", "推动", "建设", "促进"};
  const char* right[] = {"增长", "繁荣", "起步", "加速"};
  for (int k = 0; k < 4; ++k) {
    toks.push_back(V(left[k]));
    for (const char* w : {"数字", "经济", "平台"}) toks.push_back(N(w));
    toks.push_back(V(right[k]));
    toks.push_back(Stop());
  }
  CKeyWordFinder f(g_pUnigram, nullptr, 8);
  Doc d(toks);
  d.ScanInto(f);
  f.GenerateNewWordList();
  const int h = HandleOf(f, G("数字经济平台"));
  ASSERT_GE(h, 0);
  EXPECT_EQ(f.Words()[h].unit_count, 3);
  for (const _tWordAV& w : f.Words()) EXPECT_LE(w.unit_count, 7);
}

// Two words L and R, side by side twice, with the given tags.
struct Pair {
  CKeyWordFinder f{g_pUnigram, nullptr, 8};
  int l = -1;
  int r = -1;
  Pair(const Tok& L, const Tok& R) {
    Doc d({L, R, Stop(), L, R, Stop()});
    d.ScanInto(f);
    l = HandleOf(f, L.word);
    r = HandleOf(f, R.word);
  }
  // SetNewWord's result and whether the joined word was recorded.
  std::pair<int, bool> Join(const std::string& joined) {
    const size_t before = f.Words().size();
    const int rc = f.SetNewWord(l, r, 2);
    return {rc, f.Words().size() > before && HandleOf(f, joined) >= 0};
  }
};

TEST_F(NewWord, PairRulesAsATable) {
  struct Row {
    Tok L, R;
    std::string joined;
    int rc;
    bool recorded;
  } rows[] = {
      {N("数字"), N("经济"), G("数字经济"), 0, true},
      {{"data", "n", 0}, {"center", "n", 0}, "data center", 0, true},  // ASCII parts: one blank
      {N("人"), N("人"), G("人人"), 0, false},                        // the same character twice
      {N("数字"), {G("很好"), "a", 3}, G("数字很好"), 0, false},        // R an adjective
      {V("研究"), {G("非常"), "d", 5}, G("研究非常"), 0, false},        // v then d
      {{G("三"), "m", 18}, N("经济"), G("三经济"), 0, false},           // m then n
      {{G("三"), "m", 18}, {G("个"), "q", 20}, G("三个"), 0, false},    // m then q
      {{G("今年"), "t", 52}, {G("春节"), "t", 52}, G("今年春节"), 0, false},
      {N("数字"), {G("经济"), "", 0}, G("数字经济"), 0, false},         // empty tag
      {N("人民"), N("日报"), G("人民日报"), 0, false},                  // a core-dictionary word
      {{std::string(20, 'a'), "n", 0}, {std::string(20, 'b'), "n", 0}, "", -1, false},  // 41 bytes
  };
  for (const Row& row : rows) {
    Pair p(row.L, row.R);
    ASSERT_GE(p.l, 0);
    const auto got = p.Join(row.joined);
    EXPECT_EQ(got.first, row.rc) << testutil::Iconv(row.joined, "CP936", "UTF-8");
    EXPECT_EQ(got.second, row.recorded) << testutil::Iconv(row.joined, "CP936", "UTF-8");
  }
  ASSERT_GE(g_pCoreDict->Find(G("人民日报").c_str()), 0);
}

TEST_F(NewWord, BlacklistedJoinsAreRefused) {
  CPDAT black(0);
  black.AddWordInit();
  black.AddWord(G("数字经济").c_str());
  black.AddWordComplete();
  g_pKeyBlackList = &black;
  Pair p(N("数字"), N("经济"));
  const auto got = p.Join(G("数字经济"));
  g_pKeyBlackList = nullptr;
  EXPECT_EQ(got.first, -1);
  EXPECT_FALSE(got.second);
}

}  // namespace
