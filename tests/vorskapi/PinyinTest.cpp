/*
 * Checks importing a character-to-reading list, transcribing GBK text with it, and saving and
 * reloading the tables. Built writes the sample list into a temporary folder and imports it; the
 * import also leaves its table files there, so a second CPinyin on the same folder can load them
 * without importing. The last test then cuts those files short one at a time and expects loading
 * to refuse them.
 */
#include "Pinyin.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Globals.h"
#include "ScannerTestUtil.h"

using scannertest::TempDir;
using testutil::G;

namespace {

// A small list: 行 has two readings, the list's order (xing first) is the character's own; 杭
// lists hang, which an earlier character already listed second.
std::string SampleList() {
  // The repeated 中 line must still give one reading; the blank line and 单, which has no reading,
  // must add nothing.
  return G("行 xing\n行 hang\n杭 hang\n中 zhong\n中 zhong\n国 guo\n钟 zhong\n\n绿 lv\n绿 lu\n单\n");
}

struct Built {
  // Must stay declared before pinyin: members are initialised in declaration order, and pinyin
  // takes its folder from dir.
  TempDir dir;
  CPinyin pinyin{dir.Path().c_str()};
  Built() {
    testutil::WriteFile(dir / "list.txt", SampleList());
    EXPECT_EQ(pinyin.ImportPinyin2Hanzi((dir / "list.txt").c_str()), 1);
  }
};

}  // namespace

TEST(Pinyin, TranscribesWordsToPinyinAndInitials) {
  Built b;
  struct Case {
    std::string text, pinyin, initials;
    // One pair per transcribed unit: a character, a letter, a digit or a barrier. "中1，国" gives 4,
    // while blanks and characters without a reading give none.
    size_t pairs;
  } cases[] = {
      {"ni hao", "nihao", "nihao", 5},
      {G("中国"), "zhongguo", "zg", 2},
      {G("行杭"), "xinghang", "xh", 2},  // each character its own first reading
      {G("中1，国"), "zhong1|guo", "z1|g", 4},  // digits kept, punctuation a barrier
      {G("中 国"), "zhongguo", "zg", 2},         // blanks vanish
      {G("中") + G("甲") + G("国"), "zhongguo", "zg", 2},  // a character without a reading splits nothing
      {G("绿A"), "lvA", "lA", 2},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    std::string result, initials;
    std::vector<_TermPositionPair> pairs;
    b.pinyin.Hanzi2Pinyin(c.text.c_str(), result, initials, pairs);
    EXPECT_EQ(result, c.pinyin) << c.pinyin;
    EXPECT_EQ(initials, c.initials) << c.pinyin;
    EXPECT_EQ(pairs.size(), c.pairs) << c.pinyin;
  }
  std::string result, initials;
  std::vector<_TermPositionPair> pairs;
  // In each pair, first is the place in the pinyin and second the place in the GBK bytes. 我 has no
  // reading, so zhong (0, length 5) comes from bytes 2-3 and "a" at 5 from byte 4.
  b.pinyin.Hanzi2Pinyin(G("我中a").c_str(), result, initials, pairs);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first.iStartPos, 0);
  EXPECT_EQ(pairs[0].first.nWordLen, 5);
  EXPECT_EQ(pairs[0].second.iStartPos, 2);
  EXPECT_EQ(pairs[0].second.nWordLen, 2);
  EXPECT_EQ(pairs[1].first.iStartPos, 5);
  EXPECT_EQ(pairs[1].second.iStartPos, 4);
  EXPECT_EQ(pairs[1].second.nWordLen, 1);
}

TEST(Pinyin, AbbreviationMustStandAsALatinWord) {
  struct Case {
    std::string content, hit;
    bool valid;
  } cases[] = {
      {"we zg are", "zg", true},        {G("我们") + "zg" + G("国"), "zg", true},
      {"zgx", "zg", false},             {"azg", "zg", false},
      {"ZG", "zg", true},               {"zg1", "zg", false},
      {"nothing", "zg", false},         {"\tzg\n", "zg", true},
  };
  // Case is ignored, and an ASCII letter or digit on either side rejects the hit; a Chinese
  // character or blank beside it does not.
  for (const Case& c : cases) EXPECT_EQ(IsValidPinyinAbbrev(c.content.c_str(), c.hit.c_str()), c.valid) << c.content;
  EXPECT_FALSE(IsValidPinyinAbbrev(nullptr, "zg"));
  EXPECT_FALSE(IsValidPinyinAbbrev("zg", nullptr));
}

TEST(Pinyin, SaveLoadExportAndFailures) {
  Built b;
  CPinyin loaded(b.dir.Path().c_str());
  ASSERT_EQ(loaded.Load(), 1);
  EXPECT_EQ(loaded.GetReadings(G("行").c_str()), (std::vector<std::string>{"xing", "hang"}));
  EXPECT_EQ(loaded.GetReadings(G("中").c_str()), (std::vector<std::string>{"zhong"}));
  std::string r1, r2, i1, i2;
  b.pinyin.Hanzi2Pinyin(G("行杭中国绿").c_str(), r1, i1);
  loaded.Hanzi2Pinyin(G("行杭中国绿").c_str(), r2, i2);
  EXPECT_EQ(r1, r2);

  // Export splits the characters into single-reading and multi-reading files, one line per reading
  // in list order; 单 appears in neither.
  ASSERT_EQ(loaded.ExportHanzi2Pinyin(b.dir.Path().c_str()), 1);
  EXPECT_EQ(testutil::Slurp(b.dir / "单音字.txt"), G("杭\thang\n中\tzhong\n国\tguo\n钟\tzhong\n"));
  EXPECT_EQ(testutil::Slurp(b.dir / "多音字.txt"), G("行\txing\n行\thang\n绿\tlv\n绿\tlu\n"));

  CPinyin none(b.dir.Path().c_str());
  EXPECT_EQ(none.ImportPinyin2Hanzi((b.dir / "missing.txt").c_str()), -1);
  EXPECT_EQ(GetLastErrorMessage(), "Fail open file " + (b.dir / "missing.txt"));
  testutil::WriteFile(b.dir / "empty.txt", "one\n\n");
  EXPECT_EQ(none.ImportPinyin2Hanzi((b.dir / "empty.txt").c_str()), 0);

  // An unwritable folder is reported, not answered with success.
  TempDir other;
  // A directory holding the table's name makes writing that file fail. The import returns -3, yet
  // the tables in memory stay usable.
  std::filesystem::create_directory(other / "hanzi.pdat");
  CPinyin blocked(other.Path().c_str());
  testutil::WriteFile(other / "list.txt", SampleList());
  EXPECT_EQ(blocked.ImportPinyin2Hanzi((other / "list.txt").c_str()), -3);
  EXPECT_TRUE(blocked.IsLoaded());
  EXPECT_FALSE(std::filesystem::exists(other / "pinyin.pdat"));
  EXPECT_EQ(CPinyin(other.Path().c_str()).Load(), -1);

  // Truncated files are refused.
  for (const char* name : {"pinyin.wordlist", "hanzi2pinyin.map", "hanzi.pdat"}) {
    const std::string path = b.dir / name;
    const std::string whole = testutil::Slurp(path);
    // The step gives at most 23 cuts per file, from empty up to just short of whole: 230 bytes are
    // cut at 0, 11, 22 and so on to 220.
    for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 23) {
      testutil::WriteFile(path, whole.substr(0, cut));
      CPinyin damaged(b.dir.Path().c_str());
      EXPECT_EQ(damaged.Load(), -1) << name << " " << cut;
      EXPECT_FALSE(damaged.IsLoaded());
    }
    // Put the file back so that the next round has just one damaged file; the final Load relies on
    // this too.
    testutil::WriteFile(path, whole);
  }
  EXPECT_EQ(CPinyin(b.dir.Path().c_str()).Load(), 1);
}
