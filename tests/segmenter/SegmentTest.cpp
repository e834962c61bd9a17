// Best path through word graphs: against an exhaustive search over every path of small random
// graphs, and the shape of the result.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Bigram.h"
#include "LexTestUtil.h"
#include "PDAT.h"
#include "Segment.h"
#include "TestUtil.h"
#include "Unigram.h"

namespace {

constexpr int kWords = 12;  // handles 0..11: "w0".."w11"; 10 is the start, 11 the end marker

struct Model {
  CPDAT dict;
  CUnigram unigram;
  CBigram bigram{true, 0};
};

// Random unigram and bigram counts over kWords words (through the text imports).
void BuildModel(Model& m, std::mt19937& rng) {
  std::vector<std::string> words;
  for (int i = 0; i < kWords; i++) words.push_back("w" + std::to_string(i));
  lextest::BuildDict(m.dict, words);
  std::string sUni, sBig;
  for (int i = 0; i < kWords; i++) {
    if (rng() % 4 != 0) sUni += words[i] + " " + std::to_string(1 + rng() % 50) + "\n";
    for (int j = 0; j < kWords; j++) {
      if (rng() % 3 == 0) sBig += words[i] + " " + words[j] + " " + std::to_string(1 + rng() % 20) + "\n";
    }
  }
  sUni += "w0 1\n";  // at least one item
  ASSERT_TRUE(testutil::WriteFile("uni.txt", sUni));
  ASSERT_TRUE(testutil::WriteFile("big.txt", sBig));
  ASSERT_GT(m.unigram.Import("uni.txt", &m.dict, 2), 0);
  m.bigram.Import("big.txt", &m.dict, false);
}

// A graph over n one-byte atoms: cell 0 the start marker, cell i+1 the atom at i followed by
// random longer words, the last cell the end marker.
struct Graph {
  std::vector<std::vector<word_t>> cells;
  std::vector<word_t*> ptrs;
  std::vector<int> counts;
  void Finish() {
    ptrs.clear();
    counts.clear();
    for (auto& c : cells) {
      ptrs.push_back(c.empty() ? nullptr : c.data());
      counts.push_back(static_cast<int>(c.size()));
    }
  }
};

word_t Word(int handle, int start, int end) {
  word_t w;
  w.handle = handle;
  w.start = start;
  w.end = end;
  w.type = 14;
  return w;
}

Graph RandomGraph(int n, std::mt19937& rng) {
  Graph g;
  g.cells.resize(static_cast<size_t>(n) + 2);
  g.cells[0].push_back(Word(10, 0, 0));
  for (int i = 0; i < n; i++) {
    g.cells[i + 1].push_back(Word(static_cast<int>(rng() % 10), i, i + 1));
    for (int e = i + 2; e <= n; e++) {
      if (rng() % 3 == 0) g.cells[i + 1].push_back(Word(static_cast<int>(rng() % 10), i, e));
    }
  }
  g.cells[n + 1].push_back(Word(11, n, n));
  g.Finish();
  return g;
}

// Score of the pair (j, k) by the model's formula.
double Pair(const Model& m, int j, int k) {
  const double items = m.unigram.GetItemCount(), total = m.unigram.GetTotalFreq();
  const double a = m.unigram.GetFreq(j), b = m.bigram.GetFreq(j, k), fk = m.unigram.GetFreq(k);
  const double lambda = 0.5;  // the bigram weight
  return std::log((0.5 + fk) * (1 - lambda) / (0.5 * items + total) + (0.00001 + b) * lambda / (0.00001 * items + a));
}

// Best score over every path from word (cell, idx) to the end marker, and the path (the first of
// equals in cell order, as the search breaks ties).
double Best(const Model& m, const Graph& g, int cell, int idx, std::vector<std::pair<int, int>>& path) {
  const word_t& w = g.cells[cell][idx];
  path = {{cell, idx}};
  if (cell == static_cast<int>(g.cells.size()) - 1) return 0;
  const int next = w.end + 1;
  double best = -INFINITY;
  std::vector<std::pair<int, int>> bestPath;
  for (int k = 0; k < static_cast<int>(g.cells[next].size()); k++) {
    std::vector<std::pair<int, int>> sub;
    const double s = Best(m, g, next, k, sub) + Pair(m, w.handle, g.cells[next][k].handle);
    if (bestPath.empty() || s > best) {
      best = s;
      bestPath = sub;
    }
  }
  path.insert(path.end(), bestPath.begin(), bestPath.end());
  return best;
}

TEST(Segment, BestPathEqualsExhaustiveSearch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; round++) {
    Model m;
    BuildModel(m, rng);
    CSegment seg(&m.dict, &m.unigram, &m.bigram);
    const int n = 1 + static_cast<int>(rng() % 7);
    Graph g = RandomGraph(n, rng);
    std::vector<std::pair<int, int>> expected;
    Best(m, g, 0, 0, expected);
    const int count = seg.BiSegment(g.ptrs.data(), n + 2, g.counts.data(), n + 2);
    ASSERT_EQ(static_cast<int>(expected.size()), count) << round;
    for (int i = 0; i < count; i++) {
      const word_t& want = g.cells[expected[i].first][expected[i].second];
      EXPECT_EQ(want.start, seg.m_pWords[i].start) << round << " " << i;
      EXPECT_EQ(want.end, seg.m_pWords[i].end) << round << " " << i;
      EXPECT_EQ(want.handle, seg.m_pWords[i].handle) << round << " " << i;
      // Each path word carries its unigram count.
      EXPECT_EQ(m.unigram.GetFreq(want.handle), seg.m_pWords[i].value);
    }
    EXPECT_EQ(count, seg.m_nWordCount);
  }
}

TEST(Segment, OneWordPerCellGivesTheAtoms) {
  std::mt19937 rng(3);
  Model m;
  BuildModel(m, rng);
  CSegment seg(&m.dict, &m.unigram, &m.bigram);
  Graph g;
  g.cells.resize(6);
  g.cells[0].push_back(Word(10, 0, 0));
  for (int i = 0; i < 4; i++) g.cells[i + 1].push_back(Word(i, i, i + 1));
  g.cells[5].push_back(Word(11, 4, 4));
  g.Finish();
  ASSERT_EQ(6, seg.BiSegment(g.ptrs.data(), 6, g.counts.data(), 6));
  for (int i = 0; i < 6; i++) EXPECT_EQ(g.cells[i][0].handle, seg.m_pWords[i].handle);
}

TEST(Segment, EmptyModelKeepsTheAtoms) {
  // No items and no counts: the formula would divide by zero; the atoms come out unchanged.
  CUnigram unigram;
  CBigram bigram(true, 0);
  CSegment seg(nullptr, &unigram, &bigram);
  Graph g;
  g.cells.resize(5);
  g.cells[0].push_back(Word(10, 0, 0));
  g.cells[1].push_back(Word(1, 0, 1));
  g.cells[1].push_back(Word(2, 0, 3));
  g.cells[2].push_back(Word(3, 1, 2));
  g.cells[3].push_back(Word(4, 2, 3));
  g.cells[4].push_back(Word(11, 3, 3));
  g.Finish();
  ASSERT_EQ(5, seg.BiSegment(g.ptrs.data(), 5, g.counts.data(), 5));
  EXPECT_EQ(1, seg.m_pWords[1].handle);
  EXPECT_EQ(3, seg.m_pWords[2].handle);
  // A graph without the end marker's cell gives no path.
  g.counts[4] = 0;
  EXPECT_EQ(0, seg.BiSegment(g.ptrs.data(), 5, g.counts.data(), 5));
}

}  // namespace
