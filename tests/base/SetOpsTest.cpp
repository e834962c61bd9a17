/*
 * Checks matching and removal on sorted integer lists, ordering of lines by an embedded number,
 * and the choice of a run of neighbouring lengths to merge. Most cases are worked by hand; removal
 * is also compared with std::set_difference on seeded random lists. The last test reads the day's
 * log from the working directory, so the log has to be written there.
 */
#include "base/SetOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TestUtil.h"
#include "base/TimeUtil.h"

TEST(Intersection, Table) {
  // An element p of prev is kept if p + dist occurs in next: with distance 2, 7 is kept because of
  // 9, but 10 would need 12 and finds only 13.
  struct Case {
    std::vector<int> prev, next;
    int dist;
    std::vector<int> expect;
  } cases[] = {
      {{3, 7, 10}, {5, 9, 12}, 2, {3, 7, 10}},
      {{3, 7, 10}, {5, 9, 13}, 2, {3, 7}},
      {{1, 1, 2}, {2}, 1, {1}},  // each element of the second list matches once
      {{1, 1, 2}, {2, 2}, 1, {1, 1}},
      {{}, {1}, 0, {}},
      {{5}, {4}, -1, {5}},
      {{2147483647}, {-2147483647 - 1}, 1, {}},  // no overflow in p + dist
  };
  for (auto& c : cases) {
    // Results are appended behind what out already holds, and the returned count includes that
    // first entry.
    std::vector<int> out = {99};
    EXPECT_EQ(Intersection(c.prev, c.next, c.dist, out), c.expect.size() + 1);
    out.erase(out.begin());
    EXPECT_EQ(out, c.expect);
  }
}

TEST(Not, AgainstMultisetOracle) {
  std::vector<int> a = {1, 2, 3};
  EXPECT_TRUE(Not(a, {2}));
  EXPECT_EQ(a, (std::vector<int>{1, 3}));
  EXPECT_FALSE(Not(a, {0, 2, 4}));
  EXPECT_EQ(a, (std::vector<int>{1, 3}));

  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<int> x(rng() % 10);
    std::vector<int> y(rng() % 10);
    for (int& v : x) v = static_cast<int>(rng() % 6);
    for (int& v : y) v = static_cast<int>(rng() % 6);
    // Both lists must be sorted. Duplicates are removed one for one: {1, 1, 2} without {1} leaves
    // {1, 2}.
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    std::vector<int> expect;
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(expect));
    const bool removedExpected = expect.size() != x.size();
    // Not changes x in place, so the expected result had to be worked out before this call.
    EXPECT_EQ(Not(x, y), removedExpected);
    EXPECT_EQ(x, expect);
  }
}

TEST(SortByNumber, SortsByNumberAfterPrefix) {
  // Text order would put "id=10" before "id=2". The line without the prefix goes to the front.
  std::vector<std::string> lines = {"id=10 c", "id=2 a", "id=33 d", "id", "id=7 b"};
  SortByNumber(lines, "id=");
  EXPECT_EQ(lines, (std::vector<std::string>{"id", "id=2 a", "id=7 b", "id=10 c", "id=33 d"}));
  std::vector<std::string> none;
  SortByNumber(none, "");
  EXPECT_TRUE(none.empty());
}

TEST(MergeSelect, Table) {
  constexpr size_t MB = 1024 * 1024;
  // start is an index and size a count: 1 and 2 stand for the second and third lengths.
  struct Case {
    std::vector<size_t> lengths;
    bool balanced;
    int start;
    int size;
  } cases[] = {
      {{1, 2, 3}, false, 0, 3},
      {{5}, false, 0, 0},
      {{}, true, 0, 0},
      {{0x3FFFFFFF, 1, 2}, false, 1, 2},        // the total may not pass 0x3FFFFFFF
      {{0x40000000, 0x40000000, 1}, false, 2, 1},  // too big alone: empty runs
      {{1, 2, 500 * MB, 30 * MB, 1}, true, 0, 2},  // 500 MB is not balanced against 1..3 bytes
      {{1, 2, 500 * MB, 30 * MB, 1}, false, 0, 5},
      {{500 * MB, 1, 2}, true, 0, 3},  // small lengths always join
      {{30 * MB, 40 * MB, 25 * MB}, true, 0, 3},
  };
  for (auto& c : cases) {
    int size = -1;
    EXPECT_EQ(MergeSelect(c.lengths, size, c.balanced), c.start);
    EXPECT_EQ(size, c.size);
  }
}

TEST(BalancedValue, WithinAFactorOfTen) {
  EXPECT_TRUE(IsBalancedValue(10, 100));
  EXPECT_TRUE(IsBalancedValue(1000, 100));
  EXPECT_FALSE(IsBalancedValue(9, 100));
  EXPECT_FALSE(IsBalancedValue(1001, 100));
  // A ratio cannot be formed with 0, but in whole numbers 9 / 10 is 0 as well.
  EXPECT_TRUE(IsBalancedValue(0, 9));
}

TEST(MergeSelect, LogsLengthsAndChoice) {
  int size = 0;
  MergeSelect({1, 2, 3}, size, false);
  MergeSelect({7}, size, false);  // fewer than two lengths: nothing logged
  const std::string log = testutil::Slurp(getCurDateString() + ".log");
  EXPECT_NE(log.find("\tMerge Select size=3 [1 ] result nStart=0 nSize=3 \n"), std::string::npos) << log;
  // The whole file is searched, so any earlier entry with "size=1" in it, even "size=10", would
  // fail this. "nSize=1" does not match because of its capital S.
  EXPECT_EQ(log.find("size=1"), std::string::npos) << log;
}
