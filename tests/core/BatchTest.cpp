// The batch calls on processor 0: texts and files collected into one batch, its new-word and
// keyword lists, a new batch discarding the last, and the new words handed to the user dictionary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "TAVRO.h"

using testutil::G;
namespace fs = std::filesystem;

namespace {

const char* const kTexts[] = {"他说中国人民的北京大学。", "中国人民说北京大学的王小明。",
                              "中国人民说他的大学。", "一个人民说北京。"};

class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    m_sRoot = coretest::MakeDataDir("batch");
    ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  }
  void TearDown() override { TAVRO_Exit(); }
  std::string m_sRoot;
};

// The lists a private processor gives for the same batch: the oracle of the core's calls.
struct Lists {
  std::string sNew, sKey;
};
Lists PrivateBatch(const std::vector<std::string>& texts) {
  CMainSystem p;
  p.NWI_Start();
  for (const std::string& t : texts) p.NWI_AddMem(t.c_str());
  return {p.NWI_GetResult(0), p.NWI_GetKeyWordResult(20, 0)};
}

}  // namespace

TEST_F(Batch, TextsAndFilesMakeOneBatch) {
  std::vector<std::string> all;
  ASSERT_EQ(1, TAVRO_NWI_Start());
  for (int k = 0; k < 2; ++k) {
    const std::string t = G(kTexts[k]);
    all.push_back(t);
    TAVRO_NWI_AddMem(t.c_str());
  }
  for (int k = 2; k < 4; ++k) {
    const std::string name = "doc" + std::to_string(k) + ".txt";
    const std::string t = G(kTexts[k]);
    ASSERT_TRUE(testutil::WriteFile(name, t));
    all.push_back(t);
    EXPECT_EQ(t.size(), TAVRO_NWI_AddFile(name.c_str()));
  }
  EXPECT_EQ(0u, TAVRO_NWI_AddFile("missing.txt"));
  EXPECT_EQ(0u, TAVRO_NWI_AddFile(nullptr));
  EXPECT_EQ(1, TAVRO_NWI_Complete());

  const Lists expected = PrivateBatch(all);
  ASSERT_NE("", expected.sKey);
  EXPECT_EQ(expected.sNew, TAVRO_NWI_GetResult(0));
  EXPECT_EQ(expected.sKey, TAVRO_NWI_GetKeyWordResult(20, 0));
  // The result calls may be repeated; each answer is a pooled copy.
  const char* first = TAVRO_NWI_GetResult(0);
  EXPECT_NE(first, TAVRO_NWI_GetResult(0));
  // Counts run over the whole batch: 中国 stands in three of the four texts.
  const std::string keys = TAVRO_NWI_GetKeyWordResult(20, 0);
  const size_t at = keys.find(G("中国/ns/"));
  ASSERT_NE(std::string::npos, at) << keys;
  const std::string entry = keys.substr(at, keys.find('#', at) - at);
  EXPECT_EQ("/3", entry.substr(entry.rfind('/'))) << entry;

  // A new batch discards the last one.
  ASSERT_EQ(1, TAVRO_NWI_Start());
  const Lists empty = PrivateBatch({});
  EXPECT_EQ(empty.sNew, TAVRO_NWI_GetResult(0));
  EXPECT_EQ(empty.sKey, TAVRO_NWI_GetKeyWordResult(20, 0));
}

TEST_F(Batch, NewWordsGoToTheUserDictionaryAndItsFile) {
  ASSERT_EQ(1, TAVRO_NWI_Start());
  for (int round = 0; round < 3; ++round) {
    for (const char* t : kTexts) TAVRO_NWI_AddMem(G(t).c_str());
  }
  const std::string list = TAVRO_NWI_GetResult(0);
  ASSERT_NE(std::string::npos, list.find(G("人民说/"))) << list;
  const size_t nWords = static_cast<size_t>(std::count(list.begin(), list.end(), '#'));
  EXPECT_EQ(nWords, TAVRO_NWI_Result2UserDict());
  EXPECT_EQ(1, TAVRO_IsUserWord(G("人民说").c_str()));
  EXPECT_TRUE(fs::exists(m_sRoot + "/Data/UserDict.pdat"));
  // The words were already there: handed over again, saved again.
  EXPECT_EQ(nWords, TAVRO_NWI_Result2UserDict());

  // A save that fails is reported: nothing counts as handed over, though the words stay in memory.
  const std::string real = g_sDataPath;
  g_sDataPath = m_sRoot + "/Data/Configure.xml";
  EXPECT_EQ(0u, TAVRO_NWI_Result2UserDict());
  g_sDataPath = real;
  EXPECT_EQ(1, TAVRO_IsUserWord(G("人民说").c_str()));

  // An empty batch hands over nothing.
  ASSERT_EQ(1, TAVRO_NWI_Start());
  EXPECT_EQ(0u, TAVRO_NWI_Result2UserDict());
}

TEST(BatchStopped, CallsOnAStoppedCore) {
  ASSERT_FALSE(CoreIsActive());
  EXPECT_EQ(0, TAVRO_NWI_Start());
  EXPECT_EQ(0u, TAVRO_NWI_AddMem("x"));
  EXPECT_EQ(0u, TAVRO_NWI_AddFile("x.txt"));
  EXPECT_EQ(0, TAVRO_NWI_Complete());
  EXPECT_STREQ("", TAVRO_NWI_GetResult(0));
  EXPECT_STREQ("", TAVRO_NWI_GetKeyWordResult(10, 0));
  EXPECT_EQ(0u, TAVRO_NWI_Result2UserDict());
}

// A caller in UTF-8: the finder's words are GBK and reach the dictionary without a second
// conversion, so they match the GBK text the segmenter looks them up in.
TEST(BatchUtf8, NewWordsAreNotConvertedTwice) {
  const std::string root = coretest::MakeDataDir("batch-utf8");
  ASSERT_TRUE(coretest::CopyUtf8CodeTables(root)) << "no code tables in the build's data directory";
  ASSERT_EQ(1, TAVRO_Init(root.c_str(), 1));
  ASSERT_EQ(1, TAVRO_NWI_Start());
  for (int round = 0; round < 3; ++round) {
    for (const char* t : kTexts) TAVRO_NWI_AddMem(t);
  }
  ASSERT_NE(std::string::npos, std::string(TAVRO_NWI_GetResult(0)).find("人民说/"));
  EXPECT_GT(TAVRO_NWI_Result2UserDict(), 0u);
  EXPECT_EQ(1, TAVRO_IsUserWord(G("人民说").c_str(), true));
  EXPECT_EQ(1, TAVRO_IsUserWord("人民说"));
  TAVRO_Exit();
}
