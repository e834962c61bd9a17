// The clustering engine's start, its tables and the corpus it builds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ClusterData.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "ParserCore.h"
#include "TestUtil.h"

using testutil::G;
using testutil::WriteFile;

namespace {

struct Word {
  const char* text;  // UTF-8
  int cls;
};
// Ids are the positions in this table.
const std::vector<Word> kWords = {
    {"天气", 0}, {"晴", 0},   {"的", 1},   {"了", 3},         {"比赛", 0},
    {"会议", 5}, {"今天", 2}, {"运动员", 0}, {"天气预报", 0},
};

// Writes the four data files of a tiny engine into dir.
void MakeData(const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  std::vector<ClusterWordEntry> words;
  for (const Word& w : kWords) words.push_back({G(w.text), w.cls});
  ASSERT_TRUE(BuildClusterData(words, {G("记者"), G("报道")}, dir));
}

std::vector<int> Corpus(const CParserCore& core) {
  return {core.GetCorpus(), core.GetCorpus() + core.GetCorpusSize()};
}

TEST(ParserCore, StartFailsForEachMissingOrEmptyFile) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"userfilterword.txt", "data/userfilterword.txt init failed!"},
      {"Dict.pdat", "data/Dict.pdat init failed!"},
      {"Dict.wordlist", "data/Dict.wordlist init failed!"},
      {"stop.ung", "stop.ung init failed!"},
  };
  for (const Case& c : cases) {
    for (bool empty : {false, true}) {
      // Written anew each time, so that exactly one file is missing or empty per start.
      MakeData("data");
      const std::string path = std::string("data/") + c.file;
      if (empty) {
        ASSERT_TRUE(WriteFile(path, ""));
      } else {
        ASSERT_EQ(std::remove(path.c_str()), 0);
      }
      CParserCore core;
      EXPECT_FALSE(core.fn_bInit("data", nullptr)) << c.file;
      EXPECT_STREQ(core.GetErrorLog(), c.message);
      EXPECT_FALSE(core.fn_bAddContent("x", "s", true)) << "a failed start leaves the engine unstarted";
    }
  }
  MakeData("data");
  CParserCore core;
  EXPECT_TRUE(core.fn_bInit("data", nullptr));
  EXPECT_STREQ(core.GetErrorLog(), "");
  // The filter is one string with a CR LF before and after each line, so a search for a word
  // wrapped in CR LF hits whole lines only.
  EXPECT_EQ(core.GetUserFilterWord(), "\r\n" + G("记者\r\n报道") + "\r\n");
}

TEST(ParserCore, CorpusLayoutAndPostings) {
  MakeData("data");
  CParserCore core;
  ASSERT_TRUE(core.fn_bInit("data", nullptr));
  // 今天 天气 晴 的 我 | 比赛 了
  ASSERT_TRUE(core.fn_bAddContent(G("今天天气晴的我").c_str(), "doc1", true));
  ASSERT_TRUE(core.fn_bAddContent(G("比赛了").c_str(), "doc2", true));
  // Each unit becomes its id, and 我, which is not in the table, becomes -1. Stop words such as 的
  // (2) keep their place, so positions match the text: 今天 is 6 at position 0 and 比赛 is 4 at
  // position 5.
  EXPECT_EQ(Corpus(core), (std::vector<int>{6, 0, 1, 2, -1, 4, 3}));
  ASSERT_EQ(core.GetDocOffsets().size(), 2u);
  EXPECT_EQ(core.GetDocOffsets()[0].sSignature, "doc1");
  // The end is the last position, not the length: five units end at 4, and two more end at 6.
  EXPECT_EQ(core.GetDocOffsets()[0].iMaxOffset, 4);
  EXPECT_EQ(core.GetDocOffsets()[1].iMaxOffset, 6);
  EXPECT_TRUE(core.IsSmallCorpus());

  CIndexerControl* index = core.GetIndexer();
  // The merge and then the switch to the static form come before the posting lists are read.
  ASSERT_TRUE(index->MergeIndex());
  index->GetIndexer()->Dynamic2Static();
  // Here doc_id is the position of the word in the corpus and offset is the id of the unit after
  // it.
  auto list = [index](int id) {
    std::vector<std::pair<int, int>> out;
    const tINDEX_STRUCTURE* posts = index->GetPostList(id);
    for (int k = 0; k < index->GetDF(id); ++k) out.emplace_back(posts[k].doc_id, posts[k].offset);
    return out;
  };
  using L = std::vector<std::pair<int, int>>;
  EXPECT_EQ(list(6), (L{{0, 0}}));
  EXPECT_EQ(list(1), (L{{2, 2}})) << "the next unit is a stop word: its id is still recorded";
  EXPECT_EQ(list(2), L{}) << "stop words take positions but get no posting";
  EXPECT_EQ(list(3), (L{{6, -1}})) << "a text's last unit is followed by the boundary -1";
}

TEST(ParserCore, SignaturesAndEmptyTexts) {
  MakeData("data");
  CParserCore core;
  ASSERT_TRUE(core.fn_bInit("data", nullptr));
  EXPECT_TRUE(core.fn_bAddContent(G("我").c_str(), "", true));
  EXPECT_TRUE(core.GetDocOffsets().empty()) << "an empty signature records nothing";
  EXPECT_TRUE(core.fn_bAddContent("", "empty", true));
  ASSERT_EQ(core.GetDocOffsets().size(), 1u);
  // 我 was added without a document but still took position 0, so the empty text ends there. In a
  // core without ids the same text ends at -1.
  EXPECT_EQ(core.GetDocOffsets()[0].iMaxOffset, 0);

  CParserCore fresh;
  ASSERT_TRUE(fresh.fn_bInit("data", nullptr));
  EXPECT_TRUE(fresh.fn_bAddContent("", "first", true));
  EXPECT_EQ(fresh.GetDocOffsets()[0].iMaxOffset, -1);
  EXPECT_FALSE(fresh.fn_bAddContent(G("天气").c_str(), nullptr, true));
  EXPECT_STREQ(fresh.GetErrorLog(), "signature is null!");
  // The null signature is refused before the text reaches the corpus.
  EXPECT_EQ(fresh.GetCorpusSize(), 0);
}

TEST(ParserCore, CorpusBecomesLargeAtTenThousandIds) {
  MakeData("data");
  CParserCore core;
  ASSERT_TRUE(core.fn_bInit("data", nullptr));
  std::string text;
  // Each 晴 is one id, so the corpus holds 9999 and is still small; one more makes 10000, where it
  // counts as large.
  for (int i = 0; i < 9999; ++i) text += G("晴");
  ASSERT_TRUE(core.fn_bAddContent(text.c_str(), "a", true));
  EXPECT_TRUE(core.IsSmallCorpus());
  ASSERT_TRUE(core.fn_bAddContent(G("晴").c_str(), "b", true));
  EXPECT_EQ(core.GetCorpusSize(), 10000);
  EXPECT_FALSE(core.IsSmallCorpus());
  EXPECT_EQ(core.GetCorpusCapacity(), 10000 + 1 + 50000);
}

TEST(ParserCore, RestartAndResetStartClean) {
  MakeData("data");
  CParserCore core;
  ASSERT_TRUE(core.fn_bInit("data", nullptr));
  ASSERT_TRUE(core.fn_bAddContent(G("天气晴").c_str(), "a", true));
  // Starting again discards the text added before; the indexer is null until the next text comes.
  ASSERT_TRUE(core.fn_bInit("data", nullptr));
  EXPECT_EQ(core.GetCorpusSize(), 0);
  EXPECT_TRUE(core.GetDocOffsets().empty());
  EXPECT_EQ(core.GetIndexer(), nullptr);
  ASSERT_TRUE(core.fn_bAddContent(G("比赛").c_str(), "b", true));
  EXPECT_EQ(Corpus(core), (std::vector<int>{4}));
  core.fn_vResetResult();
  EXPECT_EQ(core.GetCorpusSize(), 0);
  EXPECT_TRUE(core.IsSmallCorpus());
  core.fn_vExit();
  core.fn_vExit();
  EXPECT_FALSE(core.fn_bAddContent("x", "s", true));
  // A start that fails after a good one leaves nothing of the old tables behind.
  ASSERT_EQ(std::remove("data/stop.ung"), 0);
  EXPECT_FALSE(core.fn_bInit("data", nullptr));
  // The dictionary file itself is intact, but a failed start must not leave part of the tables
  // loaded.
  EXPECT_EQ(core.GetDict(), nullptr);
}

TEST(ClusterData, RepeatedWordsKeepTheirFirstIdAndClass) {
  mkdir("d", 0755);
  // Ids follow the first appearance: 天气 0, 的 1, 了 2. For the class a later entry replaces an
  // earlier one, as 0 becomes 2 for 天气, except that class 1 wins in either order: 3 then 1 and 1
  // then 4 both give 1.
  ASSERT_TRUE(BuildClusterData({{G("天气"), 0}, {G("的"), 3}, {G("天气"), 2}, {G("的"), 1}, {G("了"), 1}, {G("了"), 4}},
                                {G("记者")}, "d"));
  CParserCore core;
  ASSERT_TRUE(core.fn_bInit("d", nullptr));
  EXPECT_EQ(core.GetWordClass(0), 2);
  EXPECT_EQ(core.GetWordClass(1), 1) << "the stop list wins";
  EXPECT_EQ(core.GetWordClass(2), 1);
  // Building fails without words, without filter lines, and when the directory does not exist; it
  // does not create one itself.
  EXPECT_FALSE(BuildClusterData({}, {G("记者")}, "d"));
  EXPECT_FALSE(BuildClusterData({{G("天气"), 0}}, {}, "d"));
  EXPECT_FALSE(BuildClusterData({{G("天气"), 0}}, {G("记者")}, "no-such-dir"));
}

// The tables the build generates from the open lexicon and stop-word list.
TEST(ClusterData, BuiltTablesSegmentNewsText) {
  const std::string dir = std::string(PROJECT_BUILD_DIR) + "/Data";
  CParserCore core;
  ASSERT_TRUE(core.fn_bInit(dir.c_str(), nullptr)) << core.GetErrorLog() << " (build the data_directory target)";
  ASSERT_TRUE(core.fn_bAddContent(G("今天北京的天气晴朗").c_str(), "a", true));
  std::vector<std::string> words;
  // The corpus may hold -1 for an unknown unit, which has no entry in the word list, so it is
  // shown as a question mark.
  for (int id : Corpus(core)) words.push_back(id >= 0 ? core.GetWordList()->GetWord(id) : "?");
  // 天气晴朗 comes out as one word although 天气 is a word too, as its class check below shows: the
  // longer entry is taken.
  EXPECT_EQ(words, (std::vector<std::string>{G("今天"), G("北京"), G("的"), G("天气晴朗")}));
  EXPECT_EQ(core.GetWordClass(core.GetDict()->Find(G("的").c_str())), 1) << "a stop word";
  EXPECT_EQ(core.GetWordClass(core.GetDict()->Find(G("天气").c_str())), 0);
  EXPECT_NE(core.GetUserFilterWord().find("\r\n" + G("本报讯") + "\r\n"), std::string::npos);
}

}  // namespace
