#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lexicon/Bigram.h"
#include "LexTestUtil.h"
#include "TestUtil.h"

using lextest::BuildDict;
using lextest::I32;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
// Handles: a 0, b 1, c 2, d 3.
void FourWords(CPDAT& dict) { BuildDict(dict, {"a", "b", "c", "d"}); }
}  // namespace

TEST(Bigram, ImportLookupsAndByteExactSave) {
  ASSERT_TRUE(WriteFile("b.txt", "a c 5\nb a 1\na b 2\nb zz 9\nzz a 4\na d 7\n"));
  CPDAT dict(0);
  FourWords(dict);
  CBigram table(true, 0);
  ASSERT_EQ(5, table.Import("b.txt", &dict, false));
  struct Case {
    int h1, h2, freq;
  };
  for (const Case& c : {Case{0, 1, 2}, Case{0, 2, 5}, Case{0, 3, 7},  // first, middle, last cell
                        Case{1, 0, 1}, Case{0, 0, 0}, Case{2, 0, 0},  // absent pair, no range
                        Case{1, -1, 0},                                // unknown second word: never found
                        Case{-1, 0, 0}, Case{4, 0, 0}}) {              // handle1 out of range
    EXPECT_EQ(c.freq, table.GetFreq(c.h1, c.h2)) << c.h1 << "," << c.h2;
  }
  EXPECT_EQ(0, table.GetFreq(table.GetBound(), 0));
  ASSERT_TRUE(table.Save("t.big"));
  // Cells sorted by (handle1, handle2): (0,1) (0,2) (0,3) (1,-1) (1,0); ranges of 0..3.
  EXPECT_EQ(I32({5, 4, 1, 2, 2, 5, 3, 7, -1, 9, 0, 1, 0, 2, 3, 4, -1, -1, -1, -1}), Slurp("t.big"));

  CBigram loaded(true, 0);
  ASSERT_TRUE(loaded.Load("t.big"));
  EXPECT_EQ(7, loaded.GetFreq(0, 3));
  EXPECT_EQ(1, loaded.GetFreq(1, 0));
}

TEST(Bigram, ImportSumsEqualPairsAndReadsLinkedForm) {
  ASSERT_TRUE(WriteFile("b.txt", "a@b 2\nb@c 1\na@b 3\nnolink 4\n@a 1\n"));
  CPDAT dict(0);
  FourWords(dict);
  CBigram table(true, 0);
  EXPECT_EQ(2, table.Import("b.txt", &dict, true));
  EXPECT_EQ(5, table.GetFreq(0, 1));
  EXPECT_EQ(1, table.GetFreq(1, 2));
  EXPECT_EQ(0, table.Import("missing.txt", &dict, true));
  EXPECT_EQ(0, table.Import("b.txt", nullptr, true));
}

TEST(Bigram, TrainingKeepsListsSortedAndSaveDropsRarePairs) {
  CBigram table(false, 3);
  EXPECT_EQ(0, table.AddItem(0, 2, 1));
  EXPECT_EQ(0, table.AddItem(0, 1, 2));  // inserted before handle 2
  EXPECT_EQ(1, table.AddItem(0, 2, 2));  // existing cell, now 3
  EXPECT_EQ(0, table.AddItem(2, 0, 4));
  EXPECT_EQ(-1, table.AddItem(3, 0, 1));
  EXPECT_EQ(-1, table.AddItem(-1, 0, 1));
  ASSERT_TRUE(table.Save("t.big"));
  // (0,1) with 2 is dropped; every first handle gets a range, empty ones end before they start.
  EXPECT_EQ(I32({2, 3, 2, 3, 0, 4, 0, 0, 1, 0, 1, 1}), Slurp("t.big"));
  CBigram loaded(true, 0);
  ASSERT_TRUE(loaded.Load("t.big"));
  EXPECT_EQ(3, loaded.GetFreq(0, 2));
  EXPECT_EQ(0, loaded.GetFreq(0, 1));
  EXPECT_EQ(0, loaded.GetFreq(1, 0));
  EXPECT_EQ(0, CBigram(true, 3).AddItem(0, 1, 1));
}

TEST(Bigram, SelectWithThresholdRebuildsRanges) {
  ASSERT_TRUE(WriteFile("b.txt", "a a 1\na b 5\nb a 2\nb c 6\nc d 1\n"));
  CPDAT dict(0);
  FourWords(dict);
  CBigram table(true, 0);
  ASSERT_EQ(5, table.Import("b.txt", &dict, false));
  table.SelectWithThreshold(3);
  EXPECT_EQ(2, table.GetCellCount());
  EXPECT_EQ(5, table.GetFreq(0, 1));
  EXPECT_EQ(6, table.GetFreq(1, 2));
  EXPECT_EQ(0, table.GetFreq(2, 3));
  ASSERT_TRUE(table.Save("t.big"));
  CBigram loaded(true, 0);
  ASSERT_TRUE(loaded.Load("t.big"));
  EXPECT_EQ(6, loaded.GetFreq(1, 2));
}

TEST(Bigram, ExportWritesEveryCell) {
  ASSERT_TRUE(WriteFile("b.txt", "a b 2\na zz 1\n"));
  CPDAT dict(0);
  FourWords(dict);
  CBigram table(true, 0);
  table.Import("b.txt", &dict, false);
  const char* words[] = {"a", "b", "c", "d"};
  ASSERT_TRUE(table.Export("e.txt", [&](int h) { return h >= 0 && h < 4 ? words[h] : "?"; }));
  EXPECT_EQ("a\t?\t1\na\tb\t2\n", Slurp("e.txt"));
}

TEST(Bigram, LoadRejectsCorruptFiles) {
  CBigram table(true, 0);
  for (const std::string& bad : {I32({1, 1, 0, 5, 0, 1}),            // range end past the cells
                                 I32({2, 1, 3, 1, 2, 1, 0, 1}),       // cells out of order
                                 I32({1, 1, 0, 5, -2, 0}),            // negative start
                                 I32({1, 1, 0, 5, 0}),                // cut short
                                 I32({0x10000000, 0}), I32({-1, 0}), I32({0})}) {
    ASSERT_TRUE(WriteFile("bad.big", bad));
    EXPECT_FALSE(table.Load("bad.big"));
  }
  EXPECT_EQ(0, table.GetFreq(0, 0));
}

namespace {
// A bigram file of nBound first handles: each row its (handle2, freq) cells, in the given order.
std::string BigramFile(const std::vector<std::vector<std::pair<int, int>>>& rows) {
  std::vector<int32_t> cells, ranges;
  for (const auto& row : rows) {
    ranges.push_back(row.empty() ? -1 : static_cast<int32_t>(cells.size() / 2));
    for (const auto& cell : row) {
      cells.push_back(cell.first);
      cells.push_back(cell.second);
    }
    ranges.push_back(row.empty() ? -1 : static_cast<int32_t>(cells.size() / 2) - 1);
  }
  std::vector<int32_t> all = {static_cast<int32_t>(cells.size() / 2), static_cast<int32_t>(rows.size())};
  all.insert(all.end(), cells.begin(), cells.end());
  all.insert(all.end(), ranges.begin(), ranges.end());
  std::string s;
  for (int32_t v : all) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  return s;
}

// Rows of nBound first handles with about nPairs random sorted pairs, counts below nMaxFreq.
std::vector<std::vector<std::pair<int, int>>> RandomRows(std::mt19937& rng, int nBound, int nPairs, int nMaxFreq) {
  std::map<std::pair<int, int>, int> pairs;
  for (int i = 0; i < nPairs; i++) {
    pairs[{static_cast<int>(rng() % nBound), static_cast<int>(rng() % (nBound + 1))}] =
        static_cast<int>(rng() % static_cast<unsigned>(nMaxFreq));
  }
  std::vector<std::vector<std::pair<int, int>>> rows(static_cast<size_t>(nBound));
  for (const auto& p : pairs) rows[static_cast<size_t>(p.first.first)].push_back({p.first.second, p.second});
  return rows;
}
}  // namespace

// The hash answers every pair, present or not, as the search in the ranges does, one at a time
// and in batches; tables it cannot hold exactly keep the search.
TEST(Bigram, HashAgreesWithRangeSearch) {
  std::mt19937 rng(17);
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<int, int>>> rows;
    bool bHash;
  };
  std::vector<Case> cases = {
      {"one pair", {{{0, 3}}}, true},
      {"second handle -1 and the bound", {{{-1, 4}, {0, 1}, {2, 9}}, {{1, 5}}}, true},
      {"zero counts", {{{0, 0}, {1, 0}}, {}, {{2, 0}}}, true},
      {"pair held twice", {{{1, 2}, {1, 3}}, {{0, 1}}}, false},
      {"only unreachable pairs", {{{-1, 4}}, {}}, false},
  };
  // Many small tables, so that some fill the hash's last slots and wrap around to its front.
  for (int nBound : {1, 2, 3, 7, 20, 64, 300}) {
    for (int nRound = 0; nRound < 8; nRound++) {
      cases.push_back({"random", RandomRows(rng, nBound, (1 + nRound) * nBound / 2 + 1, 1000), true});
    }
  }
  CBigram table(true, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", bound " + std::to_string(c.rows.size()));
    ASSERT_TRUE(WriteFile("h.big", BigramFile(c.rows)));
    ASSERT_TRUE(table.Load("h.big"));
    EXPECT_EQ(c.bHash, table.HasHash());
    const int nBound = table.GetBound();
    std::vector<int> first, second, expected;
    for (int h1 = -1; h1 <= nBound; h1++) {
      for (int h2 = -1; h2 <= nBound + 1; h2++) {
        first.push_back(h1);
        second.push_back(h2);
        expected.push_back(table.SearchFreq(h1, h2));
        ASSERT_EQ(expected.back(), table.GetFreq(h1, h2)) << h1 << "," << h2;
      }
    }
    std::vector<int> batch(first.size(), -7);
    table.GetFreqs(first.data(), second.data(), batch.data(), batch.size());
    EXPECT_EQ(expected, batch);
  }
  // A count that does not fit beside a key of two 18-bit handles.
  std::vector<std::vector<std::pair<int, int>>> rows(1 << 17);
  rows[5] = {{3, 1 << 29}, {9, 2}};
  ASSERT_TRUE(WriteFile("h.big", BigramFile(rows)));
  ASSERT_TRUE(table.Load("h.big"));
  EXPECT_FALSE(table.HasHash());
  EXPECT_EQ(1 << 29, table.GetFreq(5, 3));
  EXPECT_EQ(2, table.GetFreq(5, 9));
  rows[5][0].second = 1 << 27;  // fits
  ASSERT_TRUE(WriteFile("h.big", BigramFile(rows)));
  ASSERT_TRUE(table.Load("h.big"));
  EXPECT_TRUE(table.HasHash());
  EXPECT_EQ(1 << 27, table.GetFreq(5, 3));
  EXPECT_EQ(0, table.GetFreq(3, 5));
  // Overlapping ranges (the same cells for two first handles) are searched as well.
  ASSERT_TRUE(WriteFile("h.big", I32({2, 2, 0, 5, 1, 6, 0, 1, 0, 1})));
  ASSERT_TRUE(table.Load("h.big"));
  EXPECT_FALSE(table.HasHash());
  EXPECT_EQ(6, table.GetFreq(1, 1));
  // Dropping rare cells rebuilds the hash from what stays.
  ASSERT_TRUE(WriteFile("h.big", BigramFile({{{0, 1}, {1, 5}}, {{0, 7}}})));
  ASSERT_TRUE(table.Load("h.big"));
  table.SelectWithThreshold(5);
  EXPECT_TRUE(table.HasHash());
  EXPECT_EQ(0, table.GetFreq(0, 0));
  EXPECT_EQ(5, table.GetFreq(0, 1));
  EXPECT_EQ(7, table.GetFreq(1, 0));
}
