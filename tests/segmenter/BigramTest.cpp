/*
 * Checks a table of word pair counts through both ways of filling it, importing a text file or
 * adding pairs one by one while training. Words become dictionary handles first, then the pairs
 * are sorted, looked up, saved as 32-bit integers and loaded again. The saved bytes are compared
 * exactly, so a change of the file layout shows up here. The tests write small files under fixed
 * names in the working directory.
 */
#include <gtest/gtest.h>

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
  // Five of the six lines become cells. "zz" is not in the dictionary: as a second word it is kept
  // with handle -1, as a first word it has no range to go into and the line is dropped.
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
  // The bound itself is already out of range, as first handles run from 0 to bound - 1.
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
  // The two "a@b" lines make one cell of 2 + 3 = 5. "nolink" has no separator and "@a" no first
  // word, so two cells remain.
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
  // The 3 bounds the first handles to 0..2, which is why AddItem(3, 0, 1) below gives -1. AddItem
  // returns 0 for a new cell and 1 for one it adds to.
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
  // Ranges are indexes into the cells, so removing cells moves them: (1,2) stood at index 3 and is
  // now at index 1. Stale ranges would make the lookups below miss it.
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
  // The callback also gets -1 for the unknown second word, so it must check the handle before
  // indexing. That cell is written first because -1 sorts before handle 1.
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
  // After the failed loads the table must still answer lookups, as an empty one.
  EXPECT_EQ(0, table.GetFreq(0, 0));
}
