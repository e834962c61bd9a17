/*
 * Checks the table of tag records per handle (CPOS) and the numbering of tag names (CPOSmap).
 * Records enter as a vector or as text lines, where a dictionary turns the word into a handle and
 * the map turns the name into a tag. They are then read by lookup, or written by Save and Export
 * and compared byte for byte. Tag 255 stands for "no tag" in both classes, which is why it cannot
 * be stored. The tests write their input files before reading them, since names such as map.txt
 * are used by several.
 */
#include <gtest/gtest.h>

#include "LexTestUtil.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "TestUtil.h"

using lextest::BuildDict;
using lextest::I32;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
POS_elem Rec(int handle, int tag, int freq) {
  POS_elem e;
  e.handle = handle;
  e.POS_id = static_cast<unsigned char>(tag);
  e.freq = freq;
  return e;
}

// The records (5, tag 3, 10), (5, tag 1, 2), (5, tag 3, 40) with bound 10.
void RecordExample(CPOS& table) {
  std::vector<POS_elem> records = {Rec(5, 3, 10), Rec(5, 1, 2), Rec(5, 3, 40)};
  // Import returns the number of records it accepted, 3, not the two left after merging. A failed
  // ASSERT here leaves only this helper, not the calling test.
  ASSERT_EQ(3, table.Import(records, 10));
}

// One record as saved: the tag byte, three zero bytes of padding, then the count.
std::string Record(int tag, int freq) { return std::string(1, static_cast<char>(tag)) + std::string(3, '\0') + I32({freq}); }
}  // namespace

TEST(POS, RecordExampleMergesEqualTagsKeepingTheLargerCount) {
  CPOS table;
  RecordExample(table);
  int n = -1;
  const POS_info* records = table.GetPOS(5, &n);
  ASSERT_EQ(2, n);
  EXPECT_EQ(1, records[0].POS_id);
  EXPECT_EQ(2, records[0].freq);
  EXPECT_EQ(3, records[1].POS_id);
  EXPECT_EQ(40, records[1].freq);
  // The two merged records plus the closing record (255, 0) that the saved file also shows.
  EXPECT_EQ(3, table.GetRecordCount());
  // The short form answers the tag of the first record, the smallest one, and not the most
  // frequent, which is 3.
  EXPECT_EQ(1, table.GetPOS(5));
  EXPECT_EQ(40, table.GetPOSFreq(5, 3));
  EXPECT_EQ(0, table.GetPOSFreq(5, 2));
  EXPECT_EQ(3, table.GetMaxPOS(5)->POS_id);
  for (int handle : {10, 4, -1}) {  // the bound, a handle without records, a negative handle
    EXPECT_EQ(nullptr, table.GetPOS(handle, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(255, table.GetPOS(handle));
    EXPECT_EQ(nullptr, table.GetMaxPOS(handle));
  }
}

TEST(POS, SaveIsByteExactWithZeroPaddingAndLoadsBack) {
  CPOS table;
  RecordExample(table);
  ASSERT_TRUE(table.Save("t.pos"));
  // The header holds the record count 3 and the bound 10, followed by the records and the closing
  // one. Then each handle has a pair of start and length: handle 5 has (0, 2), handles without
  // records have (-1, -1).
  std::string expected = I32({3, 10}) + Record(1, 2) + Record(3, 40) + Record(255, 0);
  for (int h = 0; h < 10; h++) expected += h == 5 ? I32({0, 2}) : I32({-1, -1});
  EXPECT_EQ(expected, Slurp("t.pos"));

  CPOS loaded;
  ASSERT_TRUE(loaded.Load("t.pos"));
  EXPECT_EQ(40, loaded.GetPOSFreq(5, 3));
  EXPECT_EQ(10, loaded.GetBound());
}

TEST(POS, GetAllItemSkipsDeletedHandles) {
  CPOS table;
  std::vector<POS_elem> records = {Rec(2, 7, 1), Rec(5, 3, 10), Rec(5, 1, 2), Rec(0, 4, 9)};
  table.Import(records, 10);
  std::vector<POS_elem> items;
  // Items come out by handle, then by tag: (0, 4), (2, 7), (5, 1), (5, 3).
  EXPECT_EQ(4u, table.GetAllItem(items, {}));
  EXPECT_EQ(0, items[0].handle);
  EXPECT_EQ(5, items[3].handle);
  EXPECT_EQ(3, items[3].POS_id);
  items.clear();
  EXPECT_EQ(2u, table.GetAllItem(items, {5}));
  EXPECT_EQ(2, items[1].handle);
}

TEST(POS, VectorImportDropsRecordsOutsideTheBound) {
  CPOS table;
  // Only handle 1 is kept. Handle 10 equals the bound, -1 is negative, and the last record has a
  // valid handle but the reserved tag 255.
  std::vector<POS_elem> records = {Rec(1, 3, 1), Rec(10, 3, 1), Rec(-1, 3, 1), Rec(2, 255, 1)};
  EXPECT_EQ(1, table.Import(records, 10));
  EXPECT_EQ(3, table.GetPOS(1));
}

TEST(POS, TextImportWithAndWithoutMap) {
  ASSERT_TRUE(WriteFile("map.txt", "n\nv\nadj\n"));
  CPOSmap map;
  ASSERT_TRUE(map.Load("map.txt"));
  CPDAT dict(0);
  BuildDict(dict, {"cat", "run", "red"});
  // Four lines count: both for run, cat, and red ADJ, as names match in either case. The unknown
  // tag xyz, the unknown word dog, the line without fields and the blank line are dropped.
  ASSERT_TRUE(WriteFile("p.txt", "cat n 10\nrun v 4\nrun N 1\nred ADJ 3\nred xyz 5\ndog n 2\nred\n\n"));
  CPOS table;
  EXPECT_EQ(4, table.Import("p.txt", &dict, &map));
  EXPECT_EQ(0, table.GetPOS(0));
  EXPECT_EQ(1, table.GetPOSFreq(1, 0));
  EXPECT_EQ(4, table.GetPOSFreq(1, 1));
  int n = 0;
  table.GetPOS(2, &n);
  EXPECT_EQ(1, n);  // the unknown tag name is dropped, not kept as 255
  EXPECT_EQ(2, table.GetPOS(2));

  // Without a map the tag must be a whole number from 0 to 254, so only the first line is
  // accepted.
  ASSERT_TRUE(WriteFile("q.txt", "cat 7 2\nrun 255 1\nrun 256 1\nred -1 1\nred 300x 1\n"));
  EXPECT_EQ(1, table.Import("q.txt", &dict, nullptr));
  EXPECT_EQ(7, table.GetPOS(0));
  // run had tags 0 and 1 from p.txt. The second import replaced them, so 255 here means no tag.
  EXPECT_EQ(255, table.GetPOS(1));
  EXPECT_EQ(0, table.Import("missing.txt", &dict, nullptr));
  EXPECT_EQ(0, table.Import("q.txt", nullptr, nullptr));
}

TEST(POS, ExportWithAndWithoutMap) {
  ASSERT_TRUE(WriteFile("map.txt", "n\nv\n"));
  CPOSmap map;
  map.Load("map.txt");
  CPOS table;
  std::vector<POS_elem> records = {Rec(1, 1, 4), Rec(1, 0, 2), Rec(0, 9, 1)};
  table.Import(records, 2);
  const char* words[] = {"cat", "run"};
  auto wordOf = [&](int h) { return words[h]; };
  ASSERT_TRUE(table.Export("a.txt", &map, wordOf));
  // Tag 9 lies past the map's two names and is written as name 0, "n". The export without a map
  // keeps the number.
  EXPECT_EQ("cat\tn\t1\nrun\tn\t2\nrun\tv\t4\n", Slurp("a.txt"));
  ASSERT_TRUE(table.Export("b.txt", nullptr, wordOf));
  EXPECT_EQ("cat\t9\t1\nrun\t0\t2\nrun\t1\t4\n", Slurp("b.txt"));
}

TEST(POS, LoadRejectsCorruptFiles) {
  CPOS table;
  RecordExample(table);
  const std::string rec = Record(1, 2) + Record(3, 4);
  for (const std::string& bad : {I32({2, 1}) + rec + I32({1, 2}),     // run past the records
                                 I32({2, 1}) + rec + I32({0, 0}),     // empty run
                                 I32({2, 1}) + rec + I32({-5, 1}),    // negative start
                                 I32({2, 1}) + Record(3, 4) + Record(1, 2) + I32({0, 2}),  // tags out of order
                                 I32({2, 1}) + rec,                   // index missing
                                 I32({0x7FFFFFF, 0}), I32({-1, 0}), I32({0})}) {
    ASSERT_TRUE(WriteFile("bad.pos", bad));
    EXPECT_FALSE(table.Load("bad.pos"));
    // The old contents must survive each failed load, so a file has to be checked before it
    // replaces anything.
    EXPECT_EQ(40, table.GetPOSFreq(5, 3));
  }
}

TEST(POSmap, MapExample) {
  // The name ends at the first blank, the empty line uses up no ID, and the carriage return is not
  // part of "adj".
  ASSERT_TRUE(WriteFile("map.txt", "n\nv  verbs\n\nadj\r\n"));
  CPOSmap map;
  EXPECT_EQ(255, map.GetID("n"));
  EXPECT_STREQ("n", map.GetPOS(0));
  ASSERT_TRUE(map.Load("map.txt"));
  EXPECT_EQ(3, map.GetItemCount());
  EXPECT_EQ(0, map.GetID("n"));
  EXPECT_EQ(1, map.GetID("v"));
  EXPECT_EQ(2, map.GetID("ADJ"));
  EXPECT_STREQ("n", map.GetPOS(3));
  EXPECT_STREQ("adj", map.GetPOS(2));
  EXPECT_EQ(255, map.GetID(""));
  EXPECT_EQ(255, map.GetID(nullptr));
  char buf[CPOSmap::kMaxNameLen + 1];
  EXPECT_TRUE(map.GetPOS(1, buf));
  EXPECT_STREQ("v", buf);
  // An unknown ID returns false but still fills the buffer with the fallback name "n".
  EXPECT_FALSE(map.GetPOS(200, buf));
  EXPECT_STREQ("n", buf);
}

TEST(POSmap, LoadRejectsLongNamesTooManyNamesAndDirectories) {
  CPOSmap map;
  ASSERT_TRUE(WriteFile("ok.txt", "x\n"));
  ASSERT_TRUE(map.Load("ok.txt"));
  ASSERT_TRUE(WriteFile("long.txt", "n\n" + std::string(40, 'a') + "\n"));
  EXPECT_FALSE(map.Load("long.txt"));
  std::string many;
  // 256 names would need ID 255, which GetID uses for "unknown".
  for (int i = 0; i < 256; i++) many += "t" + std::to_string(i) + "\n";
  ASSERT_TRUE(WriteFile("many.txt", many));
  EXPECT_FALSE(map.Load("many.txt"));
  EXPECT_FALSE(map.Load("."));
  EXPECT_FALSE(map.Load(nullptr));
  EXPECT_EQ(1, map.GetItemCount());
  // Cutting before "t255" leaves t0 to t254, the largest list that fits.
  ASSERT_TRUE(WriteFile("max.txt", many.substr(0, many.find("t255"))));
  EXPECT_TRUE(map.Load("max.txt"));
  EXPECT_EQ(255, map.GetItemCount());
  EXPECT_EQ(254, map.GetID("t254"));
}
