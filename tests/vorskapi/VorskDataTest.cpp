#include "VorskData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/Globals.h"
#include "KeyListLine.h"
#include "Pinyin.h"
#include "ScannerTestUtil.h"
#include "VorskLibrary.h"

using scannertest::TempDir;
using testutil::G;

namespace {

const char* const kElevenFiles[] = {"key.pdat",     "key.wordlist", "key.pos",     "class.pdat",
                                    "class.wordlist", "py.pdat",    "py.wordlist", "word.pdat",
                                    "word.wordlist", "py2word.map", "ComplexFilter.dat"};

// A data folder with small pinyin tables in force (the library state's, VorskPinyin()) for the
// test's life.
class VorskDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::WriteFile(dir / "py.txt", G("苹 ping\n果 guo\n火 huo\n车 che\n中 zhong\n国 guo\n钟 zhong\n"));
    auto pinyin = std::make_unique<CPinyin>(dir.Path().c_str());
    ASSERT_EQ(pinyin->ImportPinyin2Hanzi((dir / "py.txt").c_str()), 1);
    VorskLibrary().pPinyin = std::move(pinyin);
  }
  void TearDown() override { VorskLibrary().pPinyin.reset(); }

  // Writes a GBK list from UTF-8 text and imports it.
  int Import(CVorskData& data, const std::string& utf8, bool bOverwrite = false, bool bAbbrev = true) {
    testutil::WriteFile(dir / "list.txt", G(utf8));
    return data.ImportUserDict((dir / "list.txt").c_str(), bAbbrev, bOverwrite);
  }
  int Delete(CVorskData& data, const std::string& utf8) {
    testutil::WriteFile(dir / "del.txt", G(utf8));
    return data.DeleteUserDict((dir / "del.txt").c_str());
  }
  // The export as UTF-8.
  std::string Exported(CVorskData& data) {
    data.ExportKeyDict((dir / "out.txt").c_str());
    return testutil::Iconv(testutil::Slurp(dir / "out.txt"), "GBK", "UTF-8");
  }
  std::string Prefix() const { return dir.Path() + "/Vorskner/Filter1_"; }
  // Rules the hits of these keywords satisfy.
  int Rules(const CVorskData& data, const std::vector<std::string>& utf8Words) {
    std::vector<_stTermPosition> hits;
    for (const std::string& w : utf8Words) {
      _stTermPosition hit;
      hit.nHandle = data.KeyDict()->Find(G(w).c_str());
      hits.push_back(hit);
    }
    std::string c, r;
    int weight = 0;
    return data.ComplexFilter()->Filter(hits, data.ClassWordList(), c, r, weight);
  }

  TempDir dir;
};

}  // namespace

TEST(KeyListLine, ReadsFieldsDefaultsAndBrackets) {
  struct Case {
    std::string line;
    _tKeyListLine::Kind kind;
    std::string keyword, sClass;
    int weight, flag;
  } cases[] = {
      {"drugs crime 5 1", _tKeyListLine::kKeyword, "drugs", "crime", 5, 1},
      {"drugs", _tKeyListLine::kKeyword, "drugs", "filter", 1, 0},
      {"[red car] vehicle 5 1", _tKeyListLine::kKeyword, "red car", "vehicle", 5, 1},  // weight and flag kept
      {"[redcar] vehicle 5 1", _tKeyListLine::kKeyword, "redcar", "vehicle", 5, 1},
      {"[red   car]", _tKeyListLine::kKeyword, "red car", "filter", 1, 0},
      {"[red car vehicle 5", _tKeyListLine::kKeyword, "red", "car", 1, 0},  // no "]": the token is the keyword
      {"a-b x 3", _tKeyListLine::kRule, "a-b", "x", 3, 0},  // a rule, never the keyword "a-b"
      {"2.5" + G("亿") + " x", _tKeyListLine::kKeyword, "2.5" + G("亿"), "x", 1, 0},  // punctuation stays
      {G("ＷＴＯ") + " x", _tKeyListLine::kKeyword, "wto", "x", 1, 0},
      {"a x 3", _tKeyListLine::kTooShort, "a", "x", 3, 0},
      {G("中") + " x 3", _tKeyListLine::kTooShort, G("中"), "x", 3, 0},
      {"ab", _tKeyListLine::kKeyword, "ab", "filter", 1, 0},
      {"DRUGS Crime", _tKeyListLine::kKeyword, "drugs", "Crime", 1, 0},
      {"[" + G("中 国") + "] x", _tKeyListLine::kKeyword, G("中国"), "x", 1, 0},
      {"\xEF\xBB\xBF" "drugs", _tKeyListLine::kKeyword, "drugs", "filter", 1, 0},
      {"drugs crime x 1", _tKeyListLine::kKeyword, "drugs", "crime", 1, 0},  // a non-number ends the line
      {"drugs crime 5 x", _tKeyListLine::kKeyword, "drugs", "crime", 5, 0},
      {"drugs crime -7 1 more", _tKeyListLine::kKeyword, "drugs", "crime", -7, 1},
      {"  \t ", _tKeyListLine::kEmpty, "", "filter", 1, 0},
      {"a+b cls 4", _tKeyListLine::kRule, "a+b", "cls", 4, 0},
      {"{A;B}+C", _tKeyListLine::kRule, "{a;b}+c", "filter", 1, 0},
  };
  for (const Case& c : cases) {
    const _tKeyListLine got = ReadKeyListLine(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.keyword, c.keyword) << c.line;
    EXPECT_EQ(got.sClass, c.sClass) << c.line;
    EXPECT_EQ(got.weight, c.weight) << c.line;
    EXPECT_EQ(got.pinyinFlag, c.flag) << c.line;
  }
  EXPECT_EQ(ReadDeleteListLine("[red  car] x"), "red car");
  EXPECT_EQ(ReadDeleteListLine("DRUGS crime"), "drugs");
  EXPECT_EQ(ReadDeleteListLine(" "), "");
}

TEST_F(VorskDataTest, ImportExportAndRestart) {
  CVorskData data(dir.Path().c_str(), 1);
  EXPECT_FALSE(data.IsLoaded());  // nothing imported yet
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\n");
  const std::string list = testutil::Slurp(std::string(PROJECT_SOURCE_DIR) + "/examples/scanner_keywords.txt");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(Import(data, list + "\n单 x\nx\n"), 13);  // two lines too short, one blank
  const std::string expected =
      "Word\tClass\tWeight\n"
      "苹果\t水果\t3\n苹果\t市场\t8\n香蕉\t水果\t2\n橙子\t水果\t4\n火车\t交通\t5\nred car\t交通\t6\n"
      "bicycle\t交通\t-2\n足球\t运动\t7\n篮球\t运动\t1\n晴天\t天气\t-3\n下雨\t天气\t2\n";
  EXPECT_EQ(Exported(data), expected);
  for (const char* name : kElevenFiles) EXPECT_TRUE(std::filesystem::exists(Prefix() + name)) << name;

  CVorskData again(dir.Path().c_str(), 1);
  ASSERT_TRUE(again.IsLoaded());
  EXPECT_EQ(Exported(again), expected);
  EXPECT_EQ(Rules(again, {"汽车", "晚点"}), 1);
  EXPECT_EQ(Rules(again, {"足球", "比赛", "取消"}), 0);
  // Pinyin pairs of flagged keywords: full spelling and initials.
  EXPECT_EQ(again.PY2Word()->SrcID2Dsn(again.PY2Word()->GetSrcDict()->Find("pingguo")), G("苹果"));
  EXPECT_EQ(again.PY2Word()->SrcID2Dsn(again.PY2Word()->GetSrcDict()->Find("hc")), G("火车"));
  EXPECT_LT(again.PY2Word()->GetSrcDict()->Find("xiangjiao"), 0);  // flag 0: no pair
}

TEST_F(VorskDataTest, RecordsClassesAndOverwrite) {
  CVorskData data(dir.Path().c_str(), 1);
  EXPECT_EQ(Import(data, "abc one 3\nabc one 7\nabc Two 1\nxyz two 2\nabc -4\n"), 5);
  // One record per class with the larger weight; classes differing in case share an id.
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\nabc\tone\t7\nabc\ttwo\t1\nabc\t-4\t1\nxyz\ttwo\t2\n");
  EXPECT_EQ(Import(data, "a+b r 5\n苹果 fruit 1 1\n"), 2);
  EXPECT_EQ(Import(data, "new one 1\n"), 1);  // non-overwrite keeps keywords, rules and pinyin pairs
  EXPECT_NE(data.KeyDict()->Find("abc"), -1);
  EXPECT_EQ(data.ComplexFilter()->GetRuleCount(), 1u);
  EXPECT_GE(data.PY2Word()->GetSrcDict()->Find("pingguo"), 0);
  EXPECT_EQ(Import(data, "only one 1\n", true), 1);  // overwrite drops them
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\nonly\tone\t1\n");
  EXPECT_EQ(data.ComplexFilter()->GetRuleCount(), 0u);
  EXPECT_LT(data.PY2Word()->GetSrcDict()->Find("pingguo"), 0);
}

TEST_F(VorskDataTest, RuleReimportTakesTheNewClassAndWeight) {
  CVorskData data(dir.Path().c_str(), 1);
  EXPECT_EQ(Import(data, "a+b old 3\na+b old 3\n"), 2);  // counted twice, one rule
  EXPECT_EQ(data.ComplexFilter()->GetRuleCount(), 1u);
  EXPECT_EQ(Import(data, "a+b new 8\n"), 1);
  CVorskData again(dir.Path().c_str(), 1);
  std::vector<_stTermPosition> hits(2);
  hits[0].nHandle = again.KeyDict()->Find("a");
  hits[1].nHandle = again.KeyDict()->Find("b");
  std::string c, r;
  int weight = 0;
  ASSERT_EQ(again.ComplexFilter()->Filter(hits, again.ClassWordList(), c, r, weight), 1);
  EXPECT_EQ(c, "new##");
  EXPECT_EQ(weight, 8);
}

// A rule keyword that is also a simple keyword has no "complex" record, whatever the order of
// the imports, so its first record stays its own.
TEST_F(VorskDataTest, SimpleKeywordInARuleKeepsItsOwnRecord) {
  CVorskData data(dir.Path().c_str(), 1);
  EXPECT_EQ(Import(data, "ab+cd r 5\n"), 1);
  EXPECT_EQ(Import(data, "zz q 1\n"), 1);  // the rule's keywords are carried: "complex" records
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\nzz\tq\t1\nab\tcomplex\t-1\ncd\tcomplex\t-1\n");
  EXPECT_EQ(Import(data, "ab crime 5\n"), 1);
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\nzz\tq\t1\nab\tcrime\t5\ncd\tcomplex\t-1\n");
  int count = 0;
  const POS_info* first = data.KeyPOS()->GetPOS(data.KeyDict()->Find("ab"), &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(first->freq, 5);
  EXPECT_EQ(Rules(data, {"ab", "cd"}), 1);
}

TEST_F(VorskDataTest, Deletion) {
  CVorskData data(dir.Path().c_str(), 1);
  ASSERT_EQ(Import(data, "苹果 f 3 1\n香蕉 f 2\n火车+晚点 t 4\n"), 3);
  EXPECT_EQ(Delete(data, "苹果\n[苹果] x\nnothing\n\n"), 2);  // found twice
  EXPECT_LT(data.KeyDict()->Find(G("苹果").c_str()), 0);
  EXPECT_LT(data.PY2Word()->GetSrcDict()->Find("pingguo"), 0);  // no sound match for a deleted keyword
  EXPECT_EQ(Delete(data, "nothing\n"), 0);  // still rebuilt and saved
  EXPECT_EQ(Delete(data, "火车\n"), 1);
  // A deleted keyword of a rule stays as a rule keyword, and the rule still matches.
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\n香蕉\tf\t2\n火车\tcomplex\t-1\n晚点\tcomplex\t-1\n");
  EXPECT_EQ(Rules(data, {"火车", "晚点"}), 1);
  CVorskData again(dir.Path().c_str(), 1);
  EXPECT_EQ(Exported(again), Exported(data));
  EXPECT_EQ(data.DeleteUserDict((dir / "missing.txt").c_str()), 0);
}

TEST_F(VorskDataTest, ClassLimit) {
  CVorskData data(dir.Path().c_str(), 1);
  ASSERT_EQ(Import(data, "keep k 1\n"), 1);
  std::string list;
  for (int i = 0; i < 255; ++i) list += "kw" + std::to_string(i) + " c" + std::to_string(i) + " 1\n";
  EXPECT_EQ(Import(data, list), 0);  // with "k" that makes 256 classes
  EXPECT_EQ(GetLastErrorMessage(), "Class count cannot over 255");
  EXPECT_EQ(Exported(data), "Word\tClass\tWeight\nkeep\tk\t1\n");
  EXPECT_EQ(Import(data, list, true), 255);  // 255 is allowed
}

TEST_F(VorskDataTest, FailedSaveChangesNothing) {
  CVorskData data(dir.Path().c_str(), 1);
  ASSERT_EQ(Import(data, "abc one 3\na+b r 1\n"), 2);
  const std::string before = Exported(data);
  // A folder where one of the files belongs: nothing may be replaced.
  std::filesystem::remove(Prefix() + "key.pos");
  std::filesystem::create_directory(Prefix() + "key.pos");
  const std::string keyPdat = testutil::Slurp(Prefix() + "key.pdat");
  EXPECT_EQ(Import(data, "xyz two 1\n"), 0);
  EXPECT_EQ(Exported(data), before);
  EXPECT_EQ(testutil::Slurp(Prefix() + "key.pdat"), keyPdat);
  std::filesystem::remove(Prefix() + "key.pos");
  EXPECT_EQ(Import(data, "xyz two 1\n"), 1);

  // A data path through a regular file.
  TempDir other;
  testutil::WriteFile(other / "Vorskner", "a file");
  CVorskData blocked(other.Path().c_str(), 1);
  EXPECT_EQ(Import(blocked, "abc one 3\n"), 0);
  EXPECT_FALSE(blocked.IsLoaded());
  EXPECT_EQ(testutil::Slurp(other / "Vorskner"), "a file");
}

TEST_F(VorskDataTest, MissingMixedAndCorruptFiles) {
  {
    CVorskData data(dir.Path().c_str(), 1);
    ASSERT_EQ(Import(data, "abc one 3\nxyz two 1\na+b r 1\n苹果 f 1 1\n"), 4);
  }
  for (const char* name : kElevenFiles) {
    const std::string path = Prefix() + name;
    const std::string whole = testutil::Slurp(path);
    std::filesystem::remove(path);
    EXPECT_FALSE(CVorskData(dir.Path().c_str(), 1).IsLoaded()) << name;
    for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 13) {
      testutil::WriteFile(path, whole.substr(0, cut));
      CVorskData data(dir.Path().c_str(), 1);
      EXPECT_FALSE(data.IsLoaded()) << name << " cut at " << cut;
      EXPECT_EQ(data.KeyDict(), nullptr);
    }
    testutil::WriteFile(path, whole);
  }
  // Files of another build do not pass for this one.
  const std::string oldPos = testutil::Slurp(Prefix() + "key.pos");
  {
    CVorskData data(dir.Path().c_str(), 1);
    ASSERT_TRUE(data.IsLoaded());
    ASSERT_EQ(Import(data, "more words 1\n"), 1);
  }
  testutil::WriteFile(Prefix() + "key.pos", oldPos);
  EXPECT_FALSE(CVorskData(dir.Path().c_str(), 1).IsLoaded());
  // An import on a dictionary that did not load builds it from the file alone.
  CVorskData data(dir.Path().c_str(), 1);
  EXPECT_EQ(Import(data, "fresh one 2\n"), 1);
  EXPECT_TRUE(CVorskData(dir.Path().c_str(), 1).IsLoaded());
}
