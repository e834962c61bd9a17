/*
 * Checks CContextStat, a square table of how often one tag follows another, addressed by tag index
 * or, when names are set, by tag name. SetSymbol fixes the size first, Add then raises a pair
 * count together with its row sum and the total, and GetContextPossibility turns those three into
 * a smoothed probability. The later tests compare saved files byte for byte, with and without
 * stored names, and make sure a rejected file leaves the old counts alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lexicon/ContextStat.h"
#include "LexTestUtil.h"
#include "lexicon/POSmap.h"
#include "TestUtil.h"

using lextest::I32;
using testutil::Slurp;
using testutil::WriteFile;
using U8 = unsigned char;

namespace {
// Builds the fixed-width, zero-padded form in which a name is stored in the file. The name must
// fit in kNameField bytes, because memcpy copies its full length.
std::string NameField(const std::string& name) {
  std::string field(CContextStat::kNameField, '\0');
  memcpy(&field[0], name.data(), name.size());
  return field;
}
}  // namespace

TEST(ContextStat, TransitionFormulaExampleAndFloors) {
  // Tags p = 0, c = 1, o = 2: f(p) = 10, f(p, c) = 5, Total = 100.
  CContextStat table;
  table.SetSymbol(3);
  ASSERT_TRUE(table.Add(0, 1, 5));
  ASSERT_TRUE(table.Add(0, 2, 5));
  ASSERT_TRUE(table.Add(2, 2, 90));
  // The cast selects the overload by index: a bare 0 could equally convert to a null name pointer,
  // and the call would be ambiguous.
  EXPECT_EQ(10, table.GetFrequency(U8(0)));
  EXPECT_EQ(100, table.GetTotalFrequency());
  // The inner value is 0.9 * 5/10 + 0.1 * 10/100 = 0.46. Scaling it by 1 - 0.00001 and adding
  // 0.00001 gives 0.4600054.
  EXPECT_NEAR(0.4600054, table.GetContextPossibility(0, 1), 1e-12);
  struct Floor {
    int prev, cur;
  };
  for (const Floor& f : {Floor{1, 0},     // f(prev) = 0
                         Floor{0, 0},     // f(prev, cur) = 0: a flat floor, no back-off
                         Floor{3, 1}, Floor{0, 3}, Floor{255, 255}}) {
    // The result is compared exactly, since the floor is returned as a constant. The last three
    // pairs hold an index outside the three tags and must get the same floor.
    EXPECT_EQ(0.00001, table.GetContextPossibility(static_cast<unsigned char>(f.prev), static_cast<unsigned char>(f.cur)))
        << f.prev << "," << f.cur;
  }
  // The smoothing term uses f(prev), so a row of observed pairs does not sum to 1.
  double row = table.GetContextPossibility(0, 1) + table.GetContextPossibility(0, 2);
  // Both pairs have count 5 in a row of 10, so the row sums to about 0.92.
  EXPECT_GT(std::fabs(row - 1.0), 1e-3);
}

TEST(ContextStat, AddOutOfRangeChangesNothing) {
  CContextStat table;
  table.SetSymbol(2);
  // With two tags the valid indexes are 0 and 1, so 2 is refused on either side, and neither the
  // total nor a row sum may move.
  EXPECT_FALSE(table.Add(2, 0, 1));
  EXPECT_FALSE(table.Add(0, 2, 1));
  EXPECT_EQ(0, table.GetTotalFrequency());
  EXPECT_EQ(0, table.GetFrequency(U8(0)));
  EXPECT_EQ(0, table.GetFrequency(7));
  EXPECT_FALSE(table.Add("a", "b", 1));  // no names
}

TEST(ContextStat, NamedTableSortsNamesAndAddsByName) {
  char a[] = "v", b[] = "N", c[] = "adj";
  char* names[] = {a, b, c};
  CContextStat table;
  // The caller's own array is sorted in place, ignoring case. Plain byte order would put N before
  // adj. Indexes follow the sorted order, so N becomes 1, as the lookup by U8(1) below relies on.
  ASSERT_TRUE(table.SetSymbol(3, names));
  EXPECT_STREQ("adj", names[0]);
  EXPECT_STREQ("N", names[1]);
  EXPECT_STREQ("v", names[2]);
  EXPECT_TRUE(table.Add("n", "V", 4));
  EXPECT_FALSE(table.Add("n", "x", 1));
  EXPECT_EQ(4, table.GetFrequency("N"));
  EXPECT_EQ(4, table.GetFrequency(U8(1)));
  EXPECT_EQ(0, table.GetFrequency("x"));
  // The only pair has count 4, equal to its row sum and to the total, so both terms reach their
  // full weights and the result is 1.
  EXPECT_NEAR(0.9 + 0.1, table.GetContextPossibility("n", "v"), 1e-4);
  EXPECT_EQ(0.00001, table.GetContextPossibility("n", "x"));
  // The name has exactly kNameField characters, which is already one too many to be accepted.
  char longName[CContextStat::kNameField + 1];
  memset(longName, 'a', sizeof longName - 1);
  longName[sizeof longName - 1] = '\0';
  char* bad[] = {longName};
  EXPECT_FALSE(table.SetSymbol(1, bad));
  EXPECT_FALSE(table.SetSymbol(0, names));
  // Both refused calls leave the table at its earlier size of three.
  EXPECT_EQ(3, table.GetTableLen());
}

TEST(ContextStat, FileLayoutWithoutAndWithNames) {
  ASSERT_TRUE(WriteFile("map.txt", "n\nv\n"));
  CPOSmap map;
  map.Load("map.txt");
  CContextStat plain;
  plain.SetSymbol(2);
  plain.Add(0, 1, 3);
  plain.Add(1, 1, 2);
  ASSERT_TRUE(plain.Save("p.ctx", map));
  // The order is total 5, row sums 3 and 2, then the rows 0 3 and 0 2. One byte with the table
  // length comes before them, and the named layout puts its name fields between that byte and the
  // counts.
  const std::string counts = I32({5, 3, 2, 0, 3, 0, 2});
  EXPECT_EQ(std::string(1, '\x02') + counts, Slurp("p.ctx"));
  EXPECT_EQ("Total frequency=5:\nTable Len=2\nSymbol:\n               n     v \n"
            "No. 0=    n:     0     3 total=3:\nNo. 1=    v:     0     2 total=2:\n",
            Slurp("p.ctx.shw"));
  ASSERT_TRUE(plain.Export("e.txt", nullptr));
  EXPECT_EQ("Total frequency=5:\nTable Len=2\nSymbol:\n               0     1 \n"
            "No. 0=    0:     0     3 total=3:\nNo. 1=    1:     0     2 total=2:\n",
            Slurp("e.txt"));

  char n[] = "n", v[] = "v";
  // The names are passed in reverse; sorting gives n index 0 and v index 1, so the counts match
  // those of the plain table.
  char* names[] = {v, n};
  CContextStat named;
  named.SetSymbol(2, names);
  named.Add("n", "v", 3);
  named.Add("v", "v", 2);
  ASSERT_TRUE(named.Save("n.ctx", map));
  EXPECT_EQ(std::string(1, '\x02') + NameField("n") + NameField("v") + counts, Slurp("n.ctx"));
  EXPECT_EQ("Total frequency=5:\nTable Len=2\nSymbol:\n               n     v \n    "
            "No. 0=  n:     0     3 total=3:\nNo. 1=  v:     0     2 total=2:\n",
            Slurp("n.ctx.shw"));

  // Load tells the two layouts apart by size, whichever way it is asked to read names.
  for (const char* file : {"p.ctx", "n.ctx"}) {
    for (bool original : {false, true}) {
      CContextStat loaded;
      ASSERT_TRUE(loaded.Load(file, original)) << file;
      EXPECT_EQ(3, loaded.GetFrequency(U8(0))) << file;
      EXPECT_NEAR(plain.GetContextPossibility(0, 1), loaded.GetContextPossibility(0, 1), 1e-15);
      // Names are present only if the file stores them and the caller asked for them; in the other
      // cases the counts load alone.
      EXPECT_EQ(original && std::string(file) == "n.ctx", loaded.HasSymbols()) << file;
    }
  }
}

TEST(ContextStat, LoadRejectsCorruptFiles) {
  CContextStat table;
  table.SetSymbol(1);
  table.Add(U8(0), U8(0), 7);
  const std::string good = std::string(1, '\x02') + I32({5, 3, 2, 0, 3, 0, 2});
  // One byte short, one byte long, empty, and a one-tag file whose name is 100 letters with no
  // zero byte to end it.
  for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", std::string(),
                                 std::string(1, '\x01') + std::string(100, 'a') + I32({1, 1, 1})}) {
    ASSERT_TRUE(WriteFile("bad.ctx", bad));
    EXPECT_FALSE(table.Load("bad.ctx", true));
    EXPECT_EQ(7, table.GetFrequency(U8(0)));
  }
}
