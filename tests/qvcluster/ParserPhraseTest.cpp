// Steps of the phrase discovery: seed threshold, accessor variety, weights, occurrence growth and
// the order in which candidates are offered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ClusterData.h"
#include "ParserCore.h"
#include "TestUtil.h"

using testutil::G;

namespace {

// ids: 0 天气, 1 晴, 2 的 (stop), 3 了 (weak end), 4 比赛, 5 会议 (boosted), 6 今天 (no seed),
// 7 运动员, 8 天气预报; the filter lists 天气晴.
void Start(CParserCore& core) {
  mkdir("data", 0755);
  const std::vector<std::pair<const char*, int>> words = {{"天气", 0}, {"晴", 0},   {"的", 1},
                                                          {"了", 3},   {"比赛", 0}, {"会议", 5},
                                                          {"今天", 2}, {"运动员", 0}, {"天气预报", 0}};
  std::vector<ClusterWordEntry> entries;
  for (auto [w, c] : words) entries.push_back({G(w), c});
  ASSERT_TRUE(BuildClusterData(entries, {G("记者"), G("天气晴")}, "data"));
  ASSERT_TRUE(core.fn_bInit("data", nullptr));
}

// Call it after text has been added: the core has no indexer before that. Document frequencies and
// posting lists are read from the merged, static index.
void Freeze(CParserCore& core) {
  ASSERT_TRUE(core.GetIndexer()->MergeIndex());
  core.GetIndexer()->GetIndexer()->Dynamic2Static();
}

TEST(ParserPhrase, CombineMatchesBruteForce) {
  // A fixed seed makes the 200 rounds the same in each run, so a failure can be repeated.
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    std::vector<tINDEX_STRUCTURE> before, after;
    // Rising p gives both lists in position order with at most one posting a position.
    for (int p = 0; p < 40; ++p) {
      if (rng() % 3 == 0) before.push_back({p, static_cast<int>(rng() % 5)});
      if (rng() % 3 == 0) after.push_back({p, static_cast<int>(rng() % 5)});
    }
    std::vector<tINDEX_STRUCTURE> want;
    // A pair joins when the second part stands directly behind the first. The posting kept is that
    // of the second part, so the result again describes the phrase by its last word.
    for (const auto& b : before)
      for (const auto& a : after)
        if (a.doc_id == b.doc_id + 1) want.push_back(a);
    const int cap = static_cast<int>(rng() % 20);
    if (static_cast<int>(want.size()) > cap) want.resize(static_cast<size_t>(cap));
    // In: the most postings wanted. Out: the number found, cut at that cap. With a cap of 0 the
    // result is null.
    int n = cap;
    tINDEX_STRUCTURE* got = CParserCore::COMBINE(before.data(), static_cast<int>(before.size()), after.data(),
                                                 static_cast<int>(after.size()), n);
    ASSERT_EQ(n, static_cast<int>(want.size()));
    EXPECT_EQ(got == nullptr, want.empty());
    for (int k = 0; k < n; ++k) EXPECT_EQ(got[k], want[static_cast<size_t>(k)]) << round << " " << k;
    // The caller owns the array, which comes from the C allocator; free accepts the null of an
    // empty result.
    std::free(got);
  }
}

TEST(ParserPhrase, SortOrderIsHeavierFirstThenLaterCandidate) {
  // Near 32 neighbouring floats lie about 0.0000038 apart, so items 3, 4 and 5 differ by one step
  // each and the order must not treat close weights as equal. Items 0 and 2 tie at 1.5, and the
  // later one, 2, goes first.
  std::vector<_st_sort_item> items = {{0, 1.5f}, {1, 2.0f}, {2, 1.5f}, {3, 32.0f}, {4, 32.000004f}, {5, 32.000008f}};
  std::sort(items.begin(), items.end(), CParserCore::CClasLess());
  std::vector<int> order;
  for (const auto& it : items) order.push_back(it.iPosition);
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 1, 2, 0}));
}

TEST(ParserPhrase, SeedThreshold) {
  CParserCore core;
  Start(core);
  ASSERT_TRUE(core.fn_bAddContent(G("天气晴").c_str(), "a", true));
  Freeze(core);
  EXPECT_EQ(core.ComputAvgDF(), 1) << "small corpus: at least 1";
  std::string many;
  for (int i = 0; i < 10000; ++i) many += G("比赛");
  CParserCore large;
  Start(large);
  ASSERT_TRUE(large.fn_bAddContent(many.c_str(), "b", true));
  Freeze(large);
  EXPECT_EQ(large.ComputAvgDF(), 1000) << "one id with 10000 postings: 10000 / 10";
}

TEST(ParserPhrase, AccessorVarietyAndNeighbours) {
  CParserCore core;
  Start(core);
  ASSERT_TRUE(core.fn_bAddContent(G("天气晴").c_str(), "a", true));
  ASSERT_TRUE(core.fn_bAddContent(G("今天天气了").c_str(), "b", true));
  Freeze(core);
  _st_candicate_item seed;
  seed.pWordListID[0] = 0;
  seed.iGramNum = 1;
  // 天气 stands at positions 0 and 3: first at a text start and followed by 晴, then after 今天 and
  // followed by 了.
  seed.nDF = core.GetIndexer()->GetDF(0);
  seed.svIndex = core.GetIndexer()->GetPostList(0);
  ASSERT_EQ(seed.nDF, 2);
  // With the threshold 1 both followers qualify as neighbours, each having occurred once.
  ASSERT_TRUE(core.ComputAV(seed, 1));
  EXPECT_EQ(seed.nBeforeAV, 2) << "boundary and 今天: 1 + 2 - 1, root below 2";
  EXPECT_EQ(seed.nAfterAV, 2);
  ASSERT_EQ(seed.vstSelectedNeibor.size(), 2u);
  EXPECT_EQ(seed.vstSelectedNeibor[0].iID, 1);
  EXPECT_EQ(seed.vstSelectedNeibor[1].iID, 3);

  // Damping: 10 distinct following ids including -1, 5 of the occurrences -1 → 14 → 3.
  std::vector<tINDEX_STRUCTURE> posts;
  // Five -1 followers and nine distinct ids seen once: 5 + 10 - 1 = 14, whose root 3.7 is cut to
  // 3.
  for (int k = 0; k < 5; ++k) posts.push_back({k, -1});
  for (int k = 0; k < 9; ++k) posts.push_back({5 + k, 10 + k});
  _st_candicate_item crafted;
  crafted.iGramNum = 1;
  crafted.nDF = static_cast<int>(posts.size());
  crafted.svIndex = posts.data();
  core.ComputAV(crafted, 100);
  EXPECT_EQ(crafted.nAfterAV, 3);
  EXPECT_TRUE(crafted.vstSelectedNeibor.empty()) << "no id reaches the threshold";
}

TEST(ParserPhrase, WeightsSmallAndLargeCorpus) {
  CParserCore small;
  Start(small);
  ASSERT_TRUE(small.fn_bAddContent(G("天气").c_str(), "a", true));
  std::string many;
  for (int i = 0; i < 10000; ++i) many += G("晴");
  CParserCore large;
  Start(large);
  ASSERT_TRUE(large.fn_bAddContent(many.c_str(), "b", true));

  struct Case {
    bool small;
    std::vector<int> ids;
    int before, after;
    float weight;
  };
  // Small corpus: the base is the smaller variety, 4, and 1.5 times that for four characters or
  // more, so the five characters of {0, 1, 4} give 6. The filter compares the whole phrase, so 天气晴
  // inside a longer one does not count. Large corpus: 50 x 4 plus the number of words, so two
  // words give 202 and three give 203; two boosted words multiply that by 900.
  const Case cases[] = {
      {true, {1}, 4, 6, 0.0f},            // one character
      {true, {7}, 4, 6, 4.0f},            // three characters: min
      {true, {8}, 4, 6, 6.0f},            // four characters: 1.5 x min
      {true, {0}, 4, 6, 4.0f},            // two characters: min
      {true, {0, 4}, 1, 1, 0.8f},         // n >= 2, max <= 1
      {true, {0, 3}, 4, 6, 0.6f},         // weak ending
      {true, {0, 1}, 4, 6, 0.0f},         // listed in the filter
      {true, {0, 1, 4}, 4, 6, 6.0f},      // a longer phrase holding a filtered one
      {false, {0}, 4, 6, 0.0f},           // large corpus, one word
      {false, {0, 4}, 4, 6, 202.0f},      // 50 x min + n
      {false, {0, 4}, 4, 1, 0.0f},        // right variety <= 1
      {false, {0, 3}, 4, 6, 0.0f},        // weak ending
      {false, {5, 0, 5}, 4, 6, 203.0f * 900},  // two boosted words
      {false, {0, 0, 4}, 4, 6, 203.0f},   // one repeated pair
      {false, {0, 0, 0}, 4, 6, 0.0f},     // two repeated pairs
  };
  for (const Case& c : cases) {
    _st_candicate_item item;
    item.iGramNum = static_cast<int>(c.ids.size());
    std::copy(c.ids.begin(), c.ids.end(), item.pWordListID);
    item.nBeforeAV = c.before;
    item.nAfterAV = c.after;
    (c.small ? small : large).ComputWeight(item);
    EXPECT_FLOAT_EQ(item.fWeight, c.weight) << (c.small ? "small " : "large ") << c.ids.size() << " words, first "
                                            << c.ids[0];
  }
}

// The filter file filters alike whatever its line ends: LF, CR LF, a lone CR, a last line without
// one, blank lines.
TEST(ParserPhrase, FilterFileLineEnds) {
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : eol == "\r" ? "CR" : "CR LF");
    // The blank line disappears, the last line gets its missing end, and each form of line end
    // becomes CR LF.
    EXPECT_EQ(CParserCore::FilterLines("a" + eol + eol + "bc" + eol + "d"), "\r\na\r\nbc\r\nd\r\n");
    CParserCore core;
    Start(core);
    // Start wrote its own filter file and loaded it, so the file is replaced and the core started
    // again to read it.
    ASSERT_TRUE(testutil::WriteFile("data/userfilterword.txt", G("记者") + eol + G("天气晴") + eol));
    ASSERT_TRUE(core.fn_bInit("data", nullptr));
    ASSERT_TRUE(core.fn_bAddContent(G("天气").c_str(), "a", true));
    // Both phrases get the same varieties, so the filter makes the difference: 天气晴 is listed and
    // gets 0, 天气比赛 is not.
    for (const auto& [ids, filtered] : std::vector<std::pair<std::vector<int>, bool>>{{{0, 1}, true}, {{0, 4}, false}}) {
      _st_candicate_item item;
      item.iGramNum = static_cast<int>(ids.size());
      std::copy(ids.begin(), ids.end(), item.pWordListID);
      item.nBeforeAV = 4;
      item.nAfterAV = 6;
      core.ComputWeight(item);
      EXPECT_EQ(item.fWeight == 0, filtered) << ids[1];
    }
  }
}

}  // namespace
