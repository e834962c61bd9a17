// Id maps: the build from pairs, lookups, .map files (round trip, corrupt files), the five text
// imports, the exports, concurrent readers.
#include "dict/IDMaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "base/Globals.h"
#include "TableTestUtil.h"
#include "TestUtil.h"
#include "dict/WordList.h"

using tabletest::Int32At;
using tabletest::Int32s;
using tabletest::MakeDict;
using tabletest::SetInt32At;
using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// Collects the handle2 values of a source in the order GetMaps returns them, so the expected lists
// also check the sorting inside a group. When the count is 0 it checks that the returned pointer
// is null.
std::vector<int> Targets(const CIDMaps& map, int source) {
  // Starts at -1 so that a count GetMaps leaves unwritten differs from a real 0: the loop is
  // skipped in both cases, but only a real 0 goes on to the null check.
  int count = -1;
  const idmaps_info* first = map.GetMaps(source, &count);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first[i].handle2);
  if (count == 0) {
    EXPECT_EQ(first, nullptr);
  }
  return out;
}

// Runs the three build steps in the order used throughout these tests: MapInit, then the pairs,
// then MapComplete, and only after that lookups or Save. The results of MapAdd are dropped here;
// the test of bad pairs checks them.
CIDMaps& Build(CIDMaps& map, const std::vector<std::pair<int, int>>& pairs) {
  map.MapInit();
  for (const auto& [a, b] : pairs) map.MapAdd(a, b);
  map.MapComplete();
  return map;
}

// A word list of a dictionary's own words, for the exports.
std::unique_ptr<CWordList> WordsOf(const std::vector<std::string>& words) {
  auto list = std::make_unique<CWordList>();
  // The handle is the position in the vector. The expected pairs come out right only if MakeDict
  // numbers the same vector the same way, so pass both the same words in the same order.
  for (size_t i = 0; i < words.size(); ++i) list->AddWord(words[i].c_str(), static_cast<int>(i));
  list->AddWordComplete();
  return list;
}

// Turns the exported pairs into "source>target" strings in export order. A target of -1 has no
// word and shows as an empty right side, as in "go>".
std::vector<std::string> Pairs(const CIDMaps& map, const CWordList& left, const CWordList& right) {
  std::vector<map_str> pairs;
  map.Export(pairs, &left, &right);
  std::vector<std::string> out;
  for (const map_str& p : pairs) out.push_back(p.src + ">" + p.dsn);
  return out;
}

}  // namespace

TEST(IDMaps, BuildGroupsSortsAndDropsRepeatedPairs) {
  CIDMaps map;
  Build(map, {{3, 7}, {3, 5}, {3, 7}, {1, 2}});
  EXPECT_EQ(map.GetBound(), 4);
  // The size counts the pairs added, the repeated {3, 7} included, while the bound is the highest
  // source plus one: 3 + 1 = 4.
  EXPECT_EQ(map.GetSize(), 4);
  ASSERT_TRUE(map.Save("example.map"));
  // File layout: size 4, bound 4, four target slots, then an inclusive start and end for each
  // source below the bound. Dropping the repeated pair leaves three targets, 2 5 7, and the spare
  // slot holds -1. Source 1 has the range 0..0, source 3 has 1..2, and sources 0 and 2, without
  // pairs, have -1 -1.
  EXPECT_EQ(Slurp("example.map"), Int32s({4, 4, 2, 5, 7, -1, -1, -1, 0, 0, -1, -1, 1, 2}));
  // The sources cover a gap below the bound (0 and 2), the bound itself (4), a negative one and
  // one far above the bound. They all read as having no mapping.
  struct Case {
    int source;
    int mapID;
    std::vector<int> targets;
  } cases[] = {{0, -1, {}}, {1, 2, {2}}, {2, -1, {}}, {3, 5, {5, 7}}, {4, -1, {}}, {-2, -1, {}}, {1 << 30, -1, {}}};
  for (const Case& c : cases) {
    EXPECT_EQ(map.GetMapID(c.source), c.mapID) << c.source;
    EXPECT_EQ(Targets(map, c.source), c.targets) << c.source;
  }
}

TEST(IDMaps, BuildWritesNothingToStandardOutput) {
  CIDMaps map;
  // The capture has to begin before the build, since output written earlier would not be seen.
  testing::internal::CaptureStdout();
  Build(map, {{1, 2}, {3, 4}});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Targets(map, 1), std::vector<int>{2});
}

TEST(IDMaps, TargetMinusOneIsKeptAndBadPairsIgnored) {
  CIDMaps map;
  map.MapInit();
  EXPECT_TRUE(map.MapAdd(-1, 4));
  // MapAdd returns true for an ignored pair as well, so its result does not tell whether the pair
  // was stored. The bound below shows that it was not: source 2 would have raised it to 3.
  EXPECT_TRUE(map.MapAdd(2, -2));
  EXPECT_TRUE(map.MapAdd(0, 6));
  EXPECT_TRUE(map.MapAdd(0, -1));
  map.MapComplete();
  EXPECT_EQ(map.GetBound(), 1);
  EXPECT_EQ(map.GetSize(), 2);
  // This -1 is the stored first target, the same value an unmapped source gives. GetMaps tells the
  // two apart, as the next check does by finding two targets.
  EXPECT_EQ(map.GetMapID(0), -1);
  EXPECT_EQ(Targets(map, 0), (std::vector<int>{-1, 6}));
}

// The oracle keeps a sorted set of targets per source, which is the same grouping, order and
// removal of repeats that the map promises. The fixed seed makes a failure repeatable.
TEST(IDMaps, RandomPairsMatchASetOracleThroughSaveAndLoad) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    std::map<int, std::set<int>> oracle;
    CIDMaps map;
    map.MapInit();
    const int n = static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) {
      const int a = static_cast<int>(rng() % 60);
      // Targets run from -1 to 28, so the special target -1 turns up among ordinary ones. With up
      // to 399 pairs over 60 sources, repeated pairs occur too.
      const int b = static_cast<int>(rng() % 30) - 1;
      map.MapAdd(a, b);
      oracle[a].insert(b);
    }
    map.MapComplete();
    ASSERT_TRUE(map.Save("random.map"));
    CIDMaps loaded;
    ASSERT_TRUE(loaded.Load("random.map"));
    // Eight bytes of header, four for each pair added, repeats included, and eight for each source
    // below the bound. With n = 0 this comes to the bare header.
    EXPECT_EQ(Slurp("random.map").size(), 8u + 4u * static_cast<size_t>(n) + 8u * static_cast<size_t>(loaded.GetBound()));
    // Sources are drawn from 0 to 59, so -1, 60 and 61 probe both sides of the range.
    for (int a = -1; a <= 61; ++a) {
      const auto it = oracle.find(a);
      const std::vector<int> expected = it == oracle.end() ? std::vector<int>() : std::vector<int>(it->second.begin(), it->second.end());
      ASSERT_EQ(Targets(loaded, a), expected);
      ASSERT_EQ(loaded.GetMapID(a), expected.empty() ? -1 : expected.front());
    }
  }
}

// GetSimMaps lists a source's own targets. If there is exactly one and it has a group of its own,
// that group follows, without the source itself.
TEST(IDMaps, SimilarHandlesFollowASingleTargetToItsGroup) {
  CIDMaps map;
  // 0 ~ 1 ~ 2 recorded both ways from 1; 3 -> 1 only; 4 -> -1; 5 -> 9 (outside the map).
  Build(map, {{1, 0}, {0, 1}, {1, 2}, {2, 1}, {3, 1}, {4, -1}, {5, 9}});
  // The result is not the length of the list: source 3 gets three handles but a result of 2, the
  // size of the group of 1, and source 4 gets one handle but a result of 0.
  struct Case {
    int source;
    std::vector<int> handles;
    size_t result;
  } cases[] = {
      {1, {0, 2}, 2},     // its own group, without itself
      {0, {1, 2}, 2},     // one target: that target, then the target's group without 0
      {3, {1, 0, 2}, 2},  // 3 is not in 1's group, so all of it
      {4, {-1}, 0},       // target -1 has no list to move on to
      {5, {9}, 0},
      {6, {}, 0},
      {-1, {}, 0},
  };
  for (const Case& c : cases) {
    // The 42 must be gone afterwards, even for a source without targets, which shows that the list
    // is replaced and not appended to.
    std::vector<int> handles = {42};
    EXPECT_EQ(map.GetSimMaps(c.source, handles), c.result) << c.source;
    EXPECT_EQ(handles, c.handles) << c.source;
  }
}

// A map without pairs has size 0 and bound 0, so neither targets nor ranges follow the header.
// Such a file must still load, and source 0 then lies outside the map.
TEST(IDMaps, EmptyBuildSavesEightBytes) {
  CIDMaps map;
  Build(map, {});
  ASSERT_TRUE(map.Save("empty.map"));
  EXPECT_EQ(Slurp("empty.map"), Int32s({0, 0}));
  CIDMaps loaded;
  ASSERT_TRUE(loaded.Load("empty.map"));
  EXPECT_EQ(loaded.GetMapID(0), -1);
}

TEST(IDMaps, CorruptAndTruncatedFilesAreRejectedAndTheMapKept) {
  CIDMaps source;
  Build(source, {{3, 7}, {3, 5}, {1, 2}});
  ASSERT_TRUE(source.Save("good.map"));
  const std::string good = Slurp("good.map");  // size 3, bound 4, targets 2 5 7, ranges
  std::vector<std::pair<std::string, std::string>> bad;
  // The good file has 52 bytes: 8 of header, 12 of targets and 32 of ranges. The cuts go from the
  // empty file up to the one that lacks just its last byte.
  for (size_t len = 0; len < good.size(); ++len) bad.push_back({"cut at " + std::to_string(len), good.substr(0, len)});
  // Each call starts from a fresh copy of the good bytes, so a file holds one wrong value and a
  // failure names its cause.
  auto mutate = [&](const char* name, size_t at, int32_t value) {
    std::string f = good;
    SetInt32At(f, at, value);
    bad.push_back({name, f});
  };
  // Offset 20, where the ranges begin. Source s has its start at 20 + 8 * s and its end four bytes
  // later; source 3 holds 1..2.
  const size_t ranges = 8 + 4 * 3;
  mutate("negative size", 0, -1);
  mutate("size larger than the file", 0, 1000);
  mutate("negative bound", 4, -2);
  mutate("target below -1", 8, -5);
  // The three targets have the indexes 0 to 2 and range ends are inclusive, so 3 is the first end
  // out of bounds.
  mutate("range end past the targets", ranges + 8 * 3 + 4, 3);
  mutate("range start after its end", ranges + 8 * 3 + 4, 0);
  mutate("range start -1 with an end", ranges + 8 * 1, -1);
  mutate("negative range start", ranges + 8 * 3, -3);
  bad.push_back({"trailing byte", good + "x"});

  // The map already holds 0 -> 8 when the bad files are loaded. Finding 8 after each refusal shows
  // that a failed Load leaves the old content in place.
  CIDMaps map;
  Build(map, {{0, 8}});
  for (const auto& [name, bytes] : bad) {
    ASSERT_TRUE(WriteFile("bad.map", bytes));
    // Cleared for each file, because a message left by the file before would satisfy the check
    // below.
    SetLastErrorMessage("");
    EXPECT_FALSE(map.Load("bad.map")) << name;
    EXPECT_FALSE(GetLastErrorMessage().empty()) << name;
    EXPECT_EQ(map.GetMapID(0), 8) << name;
  }
  EXPECT_FALSE(map.Load("no-such.map"));
}

TEST(IDMaps, TextImportsTable) {
  const std::vector<std::string> leftWords = {"go", "went", "New York", G("北京"), "[Big Apple"};
  const std::vector<std::string> rightWords = {"walk", "run", G("纽约"), "big", G("首都")};
  auto left = MakeDict(leftWords);
  auto right = MakeDict(rightWords);
  auto leftList = WordsOf(leftWords);
  auto rightList = WordsOf(rightWords);
  struct Case {
    const char* name;
    std::string text;
    std::string text2;  // second file of the parallel import
    int added;
    std::vector<std::string> pairs;
  };
  // Covers a leading byte order mark, brackets and underscores for a name with a blank, a tab as
  // separator, an extra field, a source without target, an empty line and an unknown source. The
  // five added lines include "go", whose target becomes -1; the empty line and "nowhere walk" add
  // nothing.
  const Case wordPair = {"word pairs",
                         "\xEF\xBB\xBF" "went run\n"
                         "[New_York] " + G("纽约") + "\n" +
                         G("北京") + "\t" + G("首都") + " extra\n"
                         "go\n"
                         "\n"
                         "nowhere walk\n"
                         "[Big_Apple] big\n",
                         "", 5,
                         {"went>run", "New York>" + G("纽约"), G("北京") + ">" + G("首都"), "go>",
                          "[Big Apple>big"}};
  CIDMaps map;
  // Must run before pairs.txt is written: a missing source file gives 0 and must not leave an
  // export file behind.
  EXPECT_EQ(map.Import("pairs.txt", left.get(), right.get()), 0);  // missing file
  EXPECT_FALSE(std::filesystem::exists("pairs.txt_map_export.txt"));
  ASSERT_TRUE(WriteFile("pairs.txt", wordPair.text));
  EXPECT_EQ(map.Import("pairs.txt", left.get(), right.get()), wordPair.added);
  std::vector<std::string> got = Pairs(map, *leftList, *rightList);
  // The wanted pairs stand in file order while the export follows the source handles, so both
  // sides are sorted before they are compared.
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = wordPair.pairs;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(map.GetMapID(0), -1);  // "go" alone maps to -1
  std::string errors;
  // The log is looked for by its extension and not by a fixed name, so the text of all .err files
  // in the working directory is joined and searched.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().extension() == ".err") errors += Slurp(entry.path().string());
  }
  EXPECT_NE(errors.find("\tnowhere invalid argument!\n"), std::string::npos) << errors;
  // The listing repeats the lines read, not the pairs stored: "nowhere walk" is in it although the
  // import refused it. Names with a blank are written in brackets, and the empty line is left out.
  EXPECT_EQ(Slurp("pairs.txt_map_export.txt"), "went\trun\n[New York]\t" + G("纽约") + "\n" + G("北京") + "\t" +
                                                   G("首都") + "\ngo\t\nnowhere\twalk\n[Big Apple]\tbig\n");

  // Two parallel files: line k of the first is the source of line k of the second.
  ASSERT_TRUE(WriteFile("l.txt", "go x\n\xEF\xBB\xBFwent\nmissing\n" + G("北京") + "\nextra\n"));
  ASSERT_TRUE(WriteFile("r.txt", "walk\nrun y\nrun\n" + G("首都") + "\n"));
  // Three of the five lines count: "missing" is no dictionary word and "extra" has no partner
  // line. Only the first field of a line is used, and the byte order mark on the second line is
  // skipped.
  EXPECT_EQ(map.Import("l.txt", "r.txt", left.get(), right.get()), 3);
  // Nothing of the previous import is left, so an import replaces the content of the map.
  EXPECT_EQ(Pairs(map, *leftList, *rightList),
            (std::vector<std::string>{"go>walk", "went>run", G("北京") + ">" + G("首都")}));
  EXPECT_EQ(map.Import("l.txt", "no-such.txt", left.get(), right.get()), 0);

  // One source, several targets.
  ASSERT_TRUE(WriteFile("one2mul.txt", "go walk, run\n\n,,\nwent run,nothing\nnobody walk\n"));
  // "go" gives two pairs and "went" two, as the unknown "nothing" becomes target -1. Empty lines,
  // bare commas and the unknown source "nobody" add none. Targets sort by handle, so "went>" (-1)
  // stands before "went>run" (1).
  EXPECT_EQ(map.ImportOne2Mul("one2mul.txt", left.get(), right.get()), 4);
  EXPECT_EQ(Pairs(map, *leftList, *rightList), (std::vector<std::string>{"go>walk", "go>run", "went>", "went>run"}));
}

TEST(IDMaps, SameDictionaryImportsTable) {
  const std::vector<std::string> words = {"big", "large", "huge", "small", "tiny"};
  auto dict = MakeDict(words);
  auto other = MakeDict(words);
  auto list = WordsOf(words);

  // A left and a right word with the same handle: refused in one dictionary, kept across two.
  ASSERT_TRUE(WriteFile("self.txt", "big big\nbig large\n"));
  CIDMaps map;
  EXPECT_EQ(map.Import("self.txt", dict.get(), dict.get()), 1);
  EXPECT_EQ(Pairs(map, *list, *list), (std::vector<std::string>{"big>large"}));
  // Both dictionaries hold the same words under the same handles, so what lets "big big" through
  // is that the two dictionary objects differ.
  EXPECT_EQ(map.Import("self.txt", dict.get(), other.get()), 2);
  EXPECT_EQ(Pairs(map, *list, *list), (std::vector<std::string>{"big>big", "big>large"}));

  // Similar words, recorded both ways (a target missing from the dictionary only one way).
  ASSERT_TRUE(WriteFile("sim.txt", "big large huge big\nsmall,tiny unknown\n"));
  // Line one gives big-large and big-huge both ways, four pairs, and skips big-big. Line two gives
  // small-tiny both ways and small -> -1, three more.
  EXPECT_EQ(map.ImportSim("sim.txt", dict.get()), 7);
  EXPECT_EQ(Pairs(map, *list, *list),
            (std::vector<std::string>{"big>large", "big>huge", "large>big", "huge>big", "small>", "small>tiny",
                                      "tiny>small"}));
  std::vector<int> similar;
  // The import links large (1) to big (0) alone. Huge (2) is reached through the group of big,
  // from which large itself is left out.
  map.GetSimMaps(1, similar);
  EXPECT_EQ(similar, (std::vector<int>{0, 2}));

  // Tab fields: the last is the source.
  ASSERT_TRUE(WriteFile("tab.txt", "large\thuge\tbig\nlonely\nsmall\tnobody\ntiny\ttiny\nlarge\tunknown\n"));
  // Only the first line adds pairs, big -> large and big -> huge. "lonely" has no target, "nobody"
  // and "unknown" are sources missing from the dictionary, and "tiny" would map to itself.
  EXPECT_EQ(map.Import("tab.txt", dict.get()), 2);
  EXPECT_EQ(Pairs(map, *list, *list), (std::vector<std::string>{"big>large", "big>huge"}));
}

TEST(IDMaps, ImportSaveLoadExportRoundTripAndDump) {
  const std::vector<std::string> forms = {"went", "gone", "go", "mice", "mouse", "children", "child"};
  auto dict = MakeDict(forms);
  auto list = WordsOf(forms);
  ASSERT_TRUE(WriteFile("exc.txt", "went go\ngone go\nmice mouse\nchildren child\n"));
  CIDMaps built;
  ASSERT_EQ(built.Import("exc.txt", dict.get(), dict.get()), 4);
  ASSERT_TRUE(built.Save("Irrel2regular.map"));
  CIDMaps loaded;
  ASSERT_TRUE(loaded.Load("Irrel2regular.map"));
  EXPECT_EQ(Pairs(loaded, *list, *list),
            (std::vector<std::string>{"went>go", "gone>go", "mice>mouse", "children>child"}));
  std::vector<map_str> kept = {{"a", "b"}};
  // The result is the size of the vector, not the number of pairs added: without a right list
  // nothing is added, and the entry already there gives 1.
  EXPECT_EQ(loaded.Export(kept, list.get(), nullptr), 1u);

  CIDMaps group;
  // Sources 1 and 2 have no pairs, so the dump has no block for them although the index size of 4
  // counts them.
  Build(group, {{0, 2}, {0, 1}, {3, 4}});
  ASSERT_TRUE(group.Export("dump.txt", list.get(), list.get(), false));
  EXPECT_EQ(Slurp("dump.txt"),
            "Data Size=3,Index Size=4\n"
            "Handle=0(went),Start=0\tEnd=1 count=2\n data=1(gone) 2(go) \n"
            "Handle=3(mice),Start=2\tEnd=2 count=1\n data=4(mouse) \n");
  // Without word lists the parentheses stay empty. With the last argument true, the dump of this
  // map ends after its first group.
  ASSERT_TRUE(group.Export("debug.txt", nullptr, nullptr, true));
  EXPECT_EQ(Slurp("debug.txt"), "Data Size=3,Index Size=4\nHandle=0(),Start=0\tEnd=1 count=2\n data=1() 2() \n");
}

TEST(IDMapsConcurrency, ReadersOfALoadedMapAgree) {
  CIDMaps built;
  built.MapInit();
  for (int a = 0; a < 500; ++a) {
    // Source a gets a % 4 targets beginning with a itself, so a reader can work out the right
    // answer without shared data: 7 maps to 7, 8, 9 and 8 to nothing.
    for (int k = 0; k < a % 4; ++k) built.MapAdd(a, a + k);
  }
  built.MapComplete();
  ASSERT_TRUE(built.Save("shared.map"));
  CIDMaps map;
  ASSERT_TRUE(map.Load("shared.map"));
  // The threads only count disagreements, and the one check is made after all of them have been
  // joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::vector<int> similar;
      for (int a = 0; a < 500; ++a) {
        int count = 0;
        map.GetMaps(a, &count);
        if (count != a % 4 || map.GetMapID(a) != (count ? a : -1)) ++wrong;
        map.GetSimMaps(a, similar);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
