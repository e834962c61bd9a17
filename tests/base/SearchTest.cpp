/*
 * Checks lookups in sorted tables, prefix searches and small membership helpers, partly with
 * worked cases and partly with random rounds compared with a simpler calculation. The generators
 * have fixed seeds, so a failing round can be repeated. The tables for the binary and prefix
 * searches are already in the order the search relies on. Positions count from 0, and -1 stands
 * for no match.
 */
#include "base/Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "base/FilterData.h"

TEST(BinarySearch, IntsAgainstLinearOracle) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Sizes run from 0 to 19, so empty tables occur too. Values lie in 0..39, and the probes -1,
    // 40 and 41 fall outside on either side.
    std::vector<int> table(rng() % 20);
    for (int& v : table) {
      v = static_cast<int>(rng() % 40);
    }
    std::sort(table.begin(), table.end());
    for (int probe = -1; probe <= 41; ++probe) {
      const int idx = BinarySearch(probe, table.data(), static_cast<int>(table.size()));
      const bool present = std::binary_search(table.begin(), table.end(), probe);
      if (present) {
        ASSERT_GE(idx, 0);
        // The value is compared, not the position, because the table may hold duplicates and any
        // of the equal positions is right.
        EXPECT_EQ(table[idx], probe);
      } else {
        EXPECT_EQ(idx, -1);
      }
    }
  }
  EXPECT_EQ(BinarySearch(3, nullptr, 4), -1);
}

TEST(BinarySearch, DoublesAndCaseInsensitiveStrings) {
  const std::vector<double> d = {-1.5, 0.0, 2.25, 9.0};
  EXPECT_EQ(BinarySearch(2.25, d), 2);
  // Doubles must match exactly; a difference of 0.0000001 is already a miss.
  EXPECT_EQ(BinarySearch(2.2500001, d), -1);
  EXPECT_EQ(BinarySearch(1.0, std::vector<double>{}), -1);

  // Sorted without regard to case: by byte value "Bcd" would come before "abc".
  const char* table[] = {"abc", "Bcd", "cde"};
  EXPECT_EQ(BinarySearch("ABC", table, 3), 0);
  EXPECT_EQ(BinarySearch("bcd", table, 3), 1);
  EXPECT_EQ(BinarySearch("bce", table, 3), -1);
  EXPECT_EQ(BinarySearch("abc", table, 0), -1);
  const std::vector<std::string> vec = {"alpha", "Beta", "gamma"};
  EXPECT_EQ(BinarySearch("BETA", vec), 1);
  EXPECT_EQ(BinarySearch("delta", vec), -1);
  EXPECT_EQ(BinarySearch("x", std::vector<std::string>{}), -1);
}

TEST(BinaryPrefixSearch, ShortestOfMatchingRun) {
  const char* list[] = {"ab", "abc", "abd", "b", "ba", "bab"};
  // start and end are both included, so 0 to 5 covers all six entries. Only the first len
  // characters of word count: "bax" with length 2 looks for "ba" and gives 4, passing over the
  // shorter "b" at 3.
  struct Case {
    const char* word;
    size_t len;
    size_t start;
    size_t end;
    long expect;
  } cases[] = {
      {"abz", 2, 0, 5, 0},
      {"aa", 2, 0, 5, -1},  // sorts before the whole list
      {"abd", 3, 0, 5, 2},
      {"b", 1, 0, 5, 3},
      {"bax", 2, 0, 5, 4},
      {"ab", 2, 1, 5, 1},   // the range bounds the run
      {"zz", 1, 0, 5, -1},
      {"b", 1, 4, 3, -1},   // empty range
  };
  for (auto& c : cases) {
    EXPECT_EQ(BinaryPrefixSearch(c.word, c.len, list, c.start, c.end), c.expect) << c.word;
  }
  EXPECT_EQ(BinaryPrefixSearch("a", 1, nullptr, 0, 3), -1);
}

TEST(MaxMatching, LongestLeadingEntry) {
  const char* list[] = {"ab", "abc", "abcde"};
  long id = 99;
  EXPECT_EQ(MaxMatching("abcd", list, 3, &id), 3u);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(MaxMatching("abcdef", list, 3, &id), 5u);
  EXPECT_EQ(id, 2);
  // id still holds 2 from the previous match, so the -1 shows that a miss resets it.
  EXPECT_EQ(MaxMatching("a", list, 3, &id), 0u);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(MaxMatching("xyz", list, 3, &id), 0u);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(MaxMatching("abc", list, 0, &id), 0u);
  EXPECT_EQ(id, -1);
}

TEST(MaxMatching, AgainstBruteForce) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> words(1 + rng() % 8);
    for (std::string& w : words) {
      w.clear();
      // Short words over three letters are often prefixes of one another, which is the case of
      // interest.
      for (size_t n = 1 + rng() % 4; n > 0; --n) {
        w += static_cast<char>('a' + rng() % 3);
      }
    }
    // unique drops only adjacent duplicates, so the sort comes first. After this words must stay
    // unchanged, since list keeps pointers into its strings.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::vector<const char*> list;
    for (const std::string& w : words) {
      list.push_back(w.c_str());
    }
    std::string line;
    for (size_t n = 1 + rng() % 6; n > 0; --n) {
      line += static_cast<char>('a' + rng() % 3);
    }
    size_t best = 0;
    for (const std::string& w : words) {
      if (line.compare(0, w.size(), w) == 0) {
        best = std::max(best, w.size());
      }
    }
    long id = -2;
    ASSERT_EQ(MaxMatching(line.c_str(), list.data(), list.size(), &id), best) << line;
    if (best > 0) {
      EXPECT_EQ(words[static_cast<size_t>(id)].size(), best);
    }
  }
}

TEST(Membership, ExistsLocateMax) {
  const char* list[] = {"x", "yy", "z"};
  EXPECT_TRUE(IsExists("yy", list, 3));
  EXPECT_FALSE(IsExists("YY", list, 3));
  EXPECT_FALSE(IsExists("z", list, 2));
  EXPECT_TRUE(IsExists(4, std::vector<int>{1, 4, 2}));
  EXPECT_FALSE(IsExists(5, std::vector<int>{}));

  double cells[3];
  str2filter_data("10", &cells[0], 3);
  str2filter_data("20", &cells[1], 3);
  str2filter_data("30", &cells[2], 3);
  double probe;
  // The probe is built by the same conversion as the cells, so equal values have the same form.
  str2filter_data("20", &probe, 3);
  EXPECT_TRUE(IsExists(&probe, cells, 3, 3, 8));
  str2filter_data("25", &probe, 3);
  EXPECT_FALSE(IsExists(&probe, cells, 3, 3, 8));

  // Gives the first element not below the value: 6 lands on 9 at index 2, and 10 is beyond the
  // last.
  EXPECT_EQ(LocateIndex(5, {1, 5, 9}), 1);
  EXPECT_EQ(LocateIndex(6, {1, 5, 9}), 2);
  EXPECT_EQ(LocateIndex(10, {1, 5, 9}), -1);
  // Of equal maxima the first one wins.
  EXPECT_EQ(GetMaxIndex({1.f, 3.f, 3.f, 2.f}), 1);
  EXPECT_EQ(GetMaxIndex({}), -1);
}
