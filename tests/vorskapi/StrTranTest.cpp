/*
 * Checks a text rewriter that swaps source strings for targets in GBK text and records where each
 * piece came from. A map is filled by Build or Import, then Src2Dsn writes the new text together
 * with offset pairs, and GetMappedStr uses those pairs to turn a range of the new text back into
 * source bytes. In a pair, `first` is the place in the rewritten text and `second` the place in
 * the source. The later tests save tables to a private folder, reload them in a second object, and
 * break the files to see the load refused.
 */
#include "StrTran.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "base/Globals.h"
#include "ScannerTestUtil.h"
#include "base/StagedFiles.h"

using scannertest::TempDir;
using testutil::G;

namespace {

// The four pairs cover the length relations in GBK bytes: 2 to 2, 3 to 1, 2 to 0 and 4 to 6.
// Offsets after a replacement shift by the difference, so new pairs should keep these four kinds
// present.
std::vector<map_str> SamplePairs() {
  return {{G("國"), G("国")}, {"abc", "x"}, {G("們"), ""}, {G("臺灣"), G("台湾省")}};
}

// With `changed` false, Src2Dsn must return null and leave the result empty; the unchanged text is
// not copied into it.
struct RewriteCase {
  const char* name;
  std::string text;
  bool changed;
  std::string expected;
};

}  // namespace

TEST(StrTran, RewritesUnitByUnit) {
  TempDir dir;
  CStrTran map((dir.Path() + "/").c_str(), "Xing", "Zi", "");
  ASSERT_TRUE(map.Build(SamplePairs()));
  const RewriteCase cases[] = {
      {"nothing mapped", G("中文ab"), false, ""},
      {"2 to 2", G("中國人"), true, G("中国人")},
      {"longer source", G("中") + "abc" + G("國"), true, G("中") + "x" + G("国")},
      {"CR LF becomes one CR", G("國\r\n國"), true, G("国\r国")},
      {"leading blanks of a line dropped", G("  國"), true, G("国")},
      {"marked run untouched", G("^^國^^國"), true, G("^^國^^国")},
      {"unit with an empty target vanishes", G("我們國"), true, G("我国")},
      {"longest match first", G("臺灣國"), true, G("台湾省国")},
  };
  for (const RewriteCase& c : cases) {
    std::string result;
    std::vector<_TermPositionPair> pairs;
    const char* out = map.Src2Dsn(c.text.c_str(), result, pairs);
    EXPECT_EQ(out != nullptr, c.changed) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
    if (!c.changed) {
      EXPECT_FALSE(pairs.empty()) << c.name << ": pairs for every unit even when nothing changed";
    }
  }
}

TEST(StrTran, OffsetsOfEqualAndDifferentLengthReplacements) {
  TempDir dir;
  CStrTran map((dir.Path() + "/").c_str(), "Xing", "Zi", "");
  ASSERT_TRUE(map.Build(SamplePairs()));
  std::string result;
  std::vector<_TermPositionPair> pairs;
  // 2 -> 2: every later unit keeps its offset.
  ASSERT_NE(map.Src2Dsn(G("國中").c_str(), result, pairs), nullptr);
  ASSERT_EQ(pairs.size(), 2u);
  // 國 takes bytes 0 to 1 and 中 starts at 2 on both sides.
  EXPECT_EQ(pairs[1].first.iStartPos, pairs[1].second.iStartPos);
  // 3 -> 1: rewritten offsets move, source offsets do not.
  ASSERT_NE(map.Src2Dsn(("abc" + G("中")).c_str(), result, pairs), nullptr);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first.nWordLen, 1);
  EXPECT_EQ(pairs[0].second.nWordLen, 3);
  EXPECT_EQ(pairs[1].first.iStartPos, 1);
  EXPECT_EQ(pairs[1].second.iStartPos, 3);
}

TEST(StrTran, GetMappedStrNeedsUnitBounds) {
  TempDir dir;
  CStrTran map((dir.Path() + "/").c_str(), "Xing", "Zi", "");
  ASSERT_TRUE(map.Build(SamplePairs()));
  const std::string source = G("臺灣國");
  std::string result;
  std::vector<_TermPositionPair> pairs;
  ASSERT_NE(map.Src2Dsn(source.c_str(), result, pairs), nullptr);
  ASSERT_EQ(result, G("台湾省国"));
  std::string out;
  _stTermPosition hit;
  // The result has 8 bytes: 台湾省 at 0 to 5 and 国 at 6 to 7. This range, 2 to 5, ends on a unit
  // bound but starts inside one, and a part of a replaced unit has no source text of its own.
  hit.iStartPos = 2;  // inside the replaced unit 台湾省
  hit.nWordLen = 4;
  EXPECT_EQ(GetMappedStr(pairs, hit, source.c_str(), out), nullptr);
  EXPECT_TRUE(out.empty());
  hit.iStartPos = 0;  // both units
  hit.nWordLen = 8;
  ASSERT_NE(GetMappedStr(pairs, hit, source.c_str(), out), nullptr);
  EXPECT_EQ(out, source);
  // Pairs that point outside the source give nothing.
  EXPECT_EQ(GetMappedStr(pairs, hit, "", out), nullptr);
}

// Every unit of a rewritten random text maps back to its own source position.
TEST(StrTran, EveryUnitMapsBackToItsSource) {
  TempDir dir;
  CStrTran map((dir.Path() + "/").c_str(), "Xing", "Zi", "");
  ASSERT_TRUE(map.Build(SamplePairs()));
  // Single letters can join up to the key "abc", and 臺 next to 灣 forms a key too. Blanks, line
  // ends and "^^" bring in the dropping and copying rules.
  const std::vector<std::string> alphabet = {G("國"), G("們"), G("中"), G("臺"), G("灣"), "a", "b", "c",
                                             "abc", " ", "\r", "\n", "\t", "^^", "1"};
  // A fixed seed and plain remainders give the same texts in each run, so a failure can be
  // repeated.
  std::mt19937 rng(17);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    std::string result;
    std::vector<_TermPositionPair> pairs;
    const char* out = map.Src2Dsn(text.c_str(), result, pairs);
    // An unchanged text still has pairs but an empty result, so the bounds check against the
    // result would fail.
    if (out == nullptr) continue;
    int lastEnd = 0;
    for (const _TermPositionPair& pair : pairs) {
      // Source ranges ascend without overlap. Gaps are allowed because dropped blanks belong to no
      // unit.
      ASSERT_GE(pair.second.iStartPos, lastEnd) << text;
      ASSERT_LE(static_cast<size_t>(pair.second.iStartPos + pair.second.nWordLen), text.size()) << text;
      ASSERT_LE(static_cast<size_t>(pair.first.iStartPos + pair.first.nWordLen), result.size()) << text;
      lastEnd = pair.second.iStartPos + pair.second.nWordLen;
      const std::string unit = text.substr(pair.second.iStartPos, pair.second.nWordLen);
      const std::string written = result.substr(pair.first.iStartPos, pair.first.nWordLen);
      const int target = map.Src2DsnID(unit.c_str());
      // A unit with a target id must have been written as that target, and one that is no key must
      // be copied as it stands. A key without a target id is not compared.
      if (target >= 0) {
        EXPECT_EQ(written, map.SrcID2Dsn(map.GetSrcDict()->Find(unit.c_str()))) << text;
      } else if (map.GetSrcDict()->Find(unit.c_str()) < 0) {
        EXPECT_EQ(written, unit) << text;
      }
      // A vanished unit has length 0 in the result, leaving no range to map back.
      if (pair.first.nWordLen > 0) {
        std::string back;
        ASSERT_NE(GetMappedStr(pairs, pair.first, text.c_str(), back), nullptr) << text;
        EXPECT_EQ(back, unit) << text;
      }
    }
  }
}

TEST(StrTran, ImportTextForms) {
  TempDir dir;
  const std::string list = dir / "list.txt";
  ASSERT_TRUE(testutil::WriteFile(list, G("國 国\n\n  \nabc\nxy  a b c \r\n")));
  CStrTran map((dir.Path() + "/").c_str(), "Xing", "Zi", "");
  // Five lines give three pairs, as the empty and the blank line are skipped. The first run of
  // blanks parts source from target, and the blank and CR at the line's end are cut off.
  EXPECT_EQ(map.Import(list.c_str()), 3);
  std::vector<map_str> pairs;
  map.Export(pairs);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].src, G("國"));
  EXPECT_EQ(pairs[0].dsn, G("国"));
  EXPECT_EQ(pairs[1].src, "abc");
  EXPECT_EQ(pairs[1].dsn, "");  // one token: empty target
  EXPECT_EQ(pairs[2].dsn, "a b c");  // inner blanks kept

  CStrTran none((dir.Path() + "/").c_str(), "a", "b", "");
  EXPECT_EQ(none.Import((dir / "missing.txt").c_str()), 0);
  EXPECT_EQ(GetLastErrorMessage(), "Failed Open file " + (dir / "missing.txt"));
}

TEST(StrTran, SaveLoadRoundTripAndFailedSave) {
  TempDir dir;
  const std::string prefix = dir.Path() + "/";
  CStrTran map(prefix.c_str(), "Xing", "Zi", "|");
  // Importing also writes the table files: they exist below without a call to Save.
  ASSERT_EQ(map.Import(SamplePairs()), 4);
  for (const std::string& name : map.FileNames()) EXPECT_TRUE(std::filesystem::exists(name)) << name;
  CStrTran loaded(prefix.c_str(), "Xing", "Zi", "|");
  ASSERT_TRUE(loaded.Load());
  std::vector<map_str> a, b;
  map.Export(a);
  loaded.Export(b);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].src, b[i].src);
    EXPECT_EQ(a[i].dsn, b[i].dsn);
  }
  std::string r1, r2;
  map.Src2Dsn(G("臺灣國們").c_str(), r1);
  loaded.Src2Dsn(G("臺灣國們").c_str(), r2);
  // The fourth constructor argument follows each written target: 臺灣 gives 台湾省| and 國 gives 国|. 們
  // has an empty target and adds no bar either.
  EXPECT_EQ(r1, G("台湾省|国|"));
  EXPECT_EQ(r1, r2);

  // A failed save keeps the tables and the files on disk.
  const std::string before = testutil::Slurp(map.FileNames()[4]);
  std::filesystem::remove(map.FileNames()[4]);
  std::filesystem::create_directory(map.FileNames()[4]);  // a folder where the map file belongs
  EXPECT_FALSE(loaded.Save());
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_NE(loaded.Src2Dsn(G("國").c_str(), r2), nullptr);
  // A second attempt must fail the same way, with the first failure leaving no state that lets it
  // pass.
  EXPECT_FALSE(loaded.Save());
  CStrTran again(prefix.c_str(), "Xing", "Zi", "|");
  EXPECT_FALSE(again.Load());  // the map file is a folder
  // This removes a folder only while it is empty, so it also shows that the saves put nothing
  // inside.
  std::filesystem::remove(map.FileNames()[4]);
  ASSERT_TRUE(testutil::WriteFile(map.FileNames()[4], before));
  // The same object loads after its earlier failure, so a refused load is not final.
  EXPECT_TRUE(again.Load());
  // Nothing staged is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
  }
}

// Truncated or damaged table files are refused and never read out of bounds (run under ASan).
TEST(StrTran, CorruptFilesRejected) {
  TempDir dir;
  const std::string prefix = dir.Path() + "/";
  CStrTran map(prefix.c_str(), "py", "word", "");
  ASSERT_EQ(map.Import(SamplePairs()), 4);
  // One file is damaged at a time while the others stay whole, so each file's own check has to
  // catch the cut.
  for (const std::string& name : map.FileNames()) {
    const std::string whole = testutil::Slurp(name);
    // Starts with an empty file and stays below the full length. A 410-byte file is cut at 0, 11,
    // 22 up to 407; one under 41 bytes is cut at each length.
    for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 41) {
      ASSERT_TRUE(testutil::WriteFile(name, whole.substr(0, cut)));
      CStrTran loaded(prefix.c_str(), "py", "word", "");
      EXPECT_FALSE(loaded.Load()) << name << " cut at " << cut;
      EXPECT_FALSE(loaded.IsLoaded());
      std::string r;
      // A map that failed to load answers null, as for a text with nothing to change.
      EXPECT_EQ(loaded.Src2Dsn(G("國").c_str(), r), nullptr);
    }
    ASSERT_TRUE(testutil::WriteFile(name, whole));
  }
  CStrTran loaded(prefix.c_str(), "py", "word", "");
  // Loading the restored files shows that the cuts caused the refusals.
  EXPECT_TRUE(loaded.Load());
}
