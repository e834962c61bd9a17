/*
 * Checks the table of counts per handle (CUnigram) along the ways counts enter it: AddFreq, a
 * merge, a text import through a dictionary, and a binary load. They are read back by handle, as a
 * list sorted by count, or from the written files. Handles run from 0 up to but not including the
 * bound, while the file holds one more count, for the bound itself. The total is kept separately
 * and need not equal the sum of the readable counts.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "base/Globals.h"
#include "LexTestUtil.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"

using lextest::BuildDict;
using lextest::I32;
using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
// A dictionary that reports a lower bound below its handle count, as a real double array can
// (two one-character words: lower bound 1, handles 0 and 1).
class LowBoundDict : public CPDAT {
 public:
  LowBoundDict() : CPDAT(0) {}
  int GetLowerBound() const override { return 1; }
};
}  // namespace

TEST(Unigram, SaveIsByteExactAndLoadsBack) {
  CUnigram table(3);
  EXPECT_EQ(5, table.AddFreq(0, 5));
  EXPECT_EQ(7, table.AddFreq(2, 7));
  ASSERT_TRUE(table.Save("t.unig"));
  // Item count, bound, total, then bound + 1 counts. The item count is 0 because AddFreq does not
  // change it, and the last 0 is the slot at the bound.
  EXPECT_EQ(I32({0, 3, 12, 5, 0, 7, 0}), Slurp("t.unig"));

  CUnigram loaded;
  ASSERT_TRUE(loaded.Load("t.unig"));
  EXPECT_EQ(3, loaded.GetBound());
  EXPECT_EQ(12, loaded.GetTotalFreq());
  EXPECT_EQ(7, loaded.GetFreq(2));
}

TEST(Unigram, CountAtBoundIsStoredButNeverReturned) {
  // With bound 2 the file holds three counts, and the 99 belongs to handle 2, the bound itself.
  // The file loads, but that count reads as 0.
  ASSERT_TRUE(WriteFile("t.unig", I32({4, 2, 9, 1, 2, 99})));
  CUnigram table;
  ASSERT_TRUE(table.Load("t.unig"));
  EXPECT_EQ(4, table.GetItemCount());
  EXPECT_EQ(2, table.GetFreq(1));
  EXPECT_EQ(0, table.GetFreq(2));
  EXPECT_EQ(0, table.GetFreq(-1));
}

TEST(Unigram, AddFreqOutOfRangeChangesNothing) {
  CUnigram table(2);
  EXPECT_EQ(0, table.AddFreq(2, 5));
  EXPECT_EQ(0, table.AddFreq(-1, 5));
  EXPECT_EQ(0, table.GetTotalFreq());
  CUnigram empty;
  EXPECT_EQ(0, empty.AddFreq(0, 1));
  std::vector<unigram_elem> freq;
  EXPECT_EQ(0u, table.OutputFreq(freq));
}

TEST(Unigram, MergeAddsCountsAndTotal) {
  CUnigram a(3), b(4);
  a.AddFreq(0, 1);
  a.AddFreq(1, 2);
  b.AddFreq(1, 10);
  b.AddFreq(2, 20);
  b.AddFreq(3, 30);  // beyond a's bound: its count is not added, its total is
  // The result is the total that was added, 10 + 20 + 30.
  EXPECT_EQ(60, a.AddFreq(&b));
  EXPECT_EQ(1, a.GetFreq(0));
  EXPECT_EQ(12, a.GetFreq(1));
  EXPECT_EQ(20, a.GetFreq(2));
  // 3 + 60, although the counts a can return sum to only 1 + 12 + 20 = 33.
  EXPECT_EQ(63, a.GetTotalFreq());
  EXPECT_EQ(0, a.AddFreq(static_cast<const CUnigram*>(nullptr)));
}

TEST(Unigram, OutputFreqSortsByCountDescending) {
  CUnigram table(4);
  table.AddFreq(0, 3);
  table.AddFreq(2, 9);
  table.AddFreq(3, 5);
  // The vector starts with seven elements to show that old contents are replaced. Handle 1 has
  // count 0 and is left out, so three remain.
  std::vector<unigram_elem> freq(7);
  ASSERT_EQ(3u, table.OutputFreq(freq));
  EXPECT_EQ(2, freq[0].handle);
  EXPECT_EQ(3, freq[1].handle);
  EXPECT_EQ(0, freq[2].handle);
}

TEST(Unigram, ImportRepeatModels) {
  ASSERT_TRUE(WriteFile("u.txt", G("甲 5\n甲 3\n")));
  struct Case {
    int model;
    int expected;
  };
  // For the counts 5 then 3 of one word, model 0 ends with the later 3, model 1 with 5 and model 2
  // with the sum 8. The unlisted model 7 behaves like 1. The total is 8 in each case.
  for (const Case& c : {Case{0, 3}, Case{1, 5}, Case{2, 8}, Case{7, 5}}) {
    CPDAT dict(0);
    BuildDict(dict, {G("乙"), G("甲")});
    CUnigram table;
    EXPECT_EQ(2, table.Import("u.txt", &dict, c.model)) << c.model;
    EXPECT_EQ(c.expected, table.GetFreq(1)) << c.model;
    EXPECT_EQ(8, table.GetTotalFreq()) << c.model;
    EXPECT_EQ(2, table.GetItemCount()) << c.model;
  }
}

TEST(Unigram, ImportBracketKeyAndCompanionFile) {
  // A bracketed key may contain blanks. It is looked up with its opening bracket but without the
  // closing one, and an underscore becomes a blank: [New_York] finds "[New York".
  ASSERT_TRUE(WriteFile("u.txt", "[New_York] 7\nzero 0\nmissing 4\n\n[Big Apple] 2\n"));
  CPDAT dict(0);
  BuildDict(dict, {"[New York", "zero", "[Big Apple"});
  CUnigram table;
  // The line with frequency 0 is counted because its word is known; "missing" is not.
  EXPECT_EQ(3, table.Import("u.txt", &dict, 2));
  EXPECT_EQ(7, table.GetFreq(0));
  EXPECT_EQ(0, table.GetFreq(1));
  EXPECT_EQ(2, table.GetFreq(2));
  EXPECT_EQ(9, table.GetTotalFreq());
  // Keys found with a frequency get their count; others run on into the next key.
  EXPECT_EQ("[[New York]\t7\nzero\tmissing\t[[Big Apple]\t2\n", Slurp("u.txt_unigram_export.txt"));
  EXPECT_EQ("", Slurp("u.txt.log"));
}

TEST(Unigram, ImportKeepsHandlesBeyondTheLowerBound) {
  ASSERT_TRUE(WriteFile("u.txt", "a 4\nb 6\n"));
  LowBoundDict dict;
  BuildDict(dict, {"a", "b"});
  CUnigram table;
  EXPECT_EQ(2, table.Import("u.txt", &dict, 2));
  EXPECT_EQ(6, table.GetFreq(1));
  // Sizing the table by the dictionary's lower bound of 1 would lose handle 1 and its count 6.
  EXPECT_GE(table.GetBound(), 2);
}

TEST(Unigram, ImportWithoutDictionaryOrFile) {
  CUnigram table;
  EXPECT_EQ(0, table.Import("missing.txt", nullptr, 2));
  CPDAT dict(0);
  BuildDict(dict, {"a"});
  EXPECT_EQ(0, table.Import("missing.txt", &dict, 2));
}

TEST(Unigram, ExportWritesWordsByCount) {
  CUnigram table(3);
  table.AddFreq(0, 1);
  table.AddFreq(1, 4);
  const char* words[] = {"x", "y", "z"};
  EXPECT_EQ(1, table.Export("e.txt", [&](int h) { return words[h]; }));
  // Handle 2 has no count, so z is not written.
  EXPECT_EQ("y\t4\nx\t1\n", Slurp("e.txt"));
  EXPECT_EQ(0, table.Export("no/such/dir/e.txt", nullptr));
}

TEST(Unigram, LoadRejectsCorruptFiles) {
  CUnigram table(2);
  table.AddFreq(1, 3);
  // Bound 2 calls for exactly three counts after the three header numbers; the first two files
  // have two and four.
  for (const std::string& bad : {I32({0, 2, 0, 1, 2}),                  // one count short
                                 I32({0, 2, 0, 1, 2, 3, 4}),            // one count too many
                                 I32({0, 0x7FFFFFFF, 0, 1}),            // huge bound, tiny file
                                 I32({0, -1, 0}), I32({-3, 0, 0, 0}),   // negative sizes
                                 I32({0, 2})}) {
    ASSERT_TRUE(WriteFile("bad.unig", bad));
    EXPECT_FALSE(table.Load("bad.unig"));
    // A rejected file leaves the earlier count in place.
    EXPECT_EQ(3, table.GetFreq(1));
  }
}

TEST(Unigram, FailedLoadNamesTheFileInTheLastError) {
  // The header promises bound 5, but no counts follow.
  ASSERT_TRUE(WriteFile("short.unig", I32({0, 5, 0})));
  CUnigram table;
  EXPECT_FALSE(table.Load("short.unig"));
  EXPECT_NE(std::string::npos, GetLastErrorMessage().find("short.unig"));
  EXPECT_FALSE(table.Load("absent.unig"));
  EXPECT_EQ("Fail read file absent.unig", GetLastErrorMessage());
}

TEST(Unigram, ImportKeepsGbkTrailBytesThatLookLikeUnderscores) {
  // 0x81 0x5F is one GBK character whose second byte is the code of '_'.
  ASSERT_TRUE(WriteFile("u.txt", "a\x81\x5F_b 3\n"));
  CPDAT dict(0);
  // Only the second underscore byte becomes a blank. Replacing byte by byte would also change the
  // second half of the two-byte character, and the word would not be found.
  BuildDict(dict, {"a\x81\x5F b"});
  CUnigram table;
  EXPECT_EQ(1, table.Import("u.txt", &dict, 2));
  EXPECT_EQ(3, table.GetFreq(0));
}
