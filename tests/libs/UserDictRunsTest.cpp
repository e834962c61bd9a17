// User words survive runs that start without the user dictionary: a run with UserDict off that
// adds words and saves keeps the words an earlier run saved (through libKelmar.so and
// libLumbro.so as a client loads them, one start directory for every run).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Kelmar.h"
#include "LibHarness.h"
#include "Lumbro.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

// Replaces the start directory's Configure.xml (a link to the build's) by a copy with UserDict
// on or off and the log off.
void SetUserDict(const std::string& sRoot, bool bOn) {
  const fs::path conf = fs::path(sRoot) / "Data" / "Configure.xml";
  std::ifstream in(fs::path(PROJECT_BUILD_DIR) / "Data" / "Configure.xml", std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(s.empty());
  auto set = [&](const std::string& sKey, const std::string& sValue) {
    const std::string sOpen = "<" + sKey + ">";
    const size_t a = s.find(sOpen);
    const size_t b = s.find("</" + sKey + ">");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << sKey;
    s.replace(a + sOpen.size(), b - a - sOpen.size(), sValue);
  };
  set("UserDict", bOn ? "on" : "off");
  set("Log", "off");
  fs::remove(conf);
  ASSERT_TRUE(testutil::WriteFile(conf.string(), s));
}

struct KelmarDictApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, Kelmar_Init);
  LIBTEST_FN(Exit, Kelmar_Exit);
  LIBTEST_FN(GetLastErrorMsg, Kelmar_GetLastErrorMsg);
  LIBTEST_FN(AddUserWord, Kelmar_AddUserWord);
  LIBTEST_FN(DelUsrWord, Kelmar_DelUsrWord);
  LIBTEST_FN(CleanUserWord, Kelmar_CleanUserWord);
  LIBTEST_FN(SaveTheUsrDic, Kelmar_SaveTheUsrDic);
};

class UserDictRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pApi.Open("Kelmar"));
    m_sRoot = libtest::StartDir();
  }
  // Starts the keyword library on the shared start directory (UTF-8 calls).
  void Start(bool bUserDict) {
    SetUserDict(m_sRoot, bUserDict);
    ASSERT_EQ(m_pApi->Init(m_sRoot.c_str(), 1, nullptr), 1) << m_pApi->GetLastErrorMsg();
  }
  // Whether the user dictionary holds the word: adding it again answers 2.
  bool Holds(const std::string& sWord) { return m_pApi->AddUserWord((sWord + " n").c_str()) == 2; }

  libtest::Client<KelmarDictApi> m_pApi;
  std::string m_sRoot;
};

// Run 1 (on) adds A and saves; run 2 (off) adds B and saves; run 3 (on) finds both.
TEST_F(UserDictRuns, AWordSavedEarlierSurvivesARunWithTheDictionaryOff) {
  Start(true);
  EXPECT_EQ(m_pApi->AddUserWord("甲乙丙丁词 n"), 1);
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 1);
  ASSERT_TRUE(m_pApi->Exit());

  Start(false);
  EXPECT_EQ(m_pApi->AddUserWord("戊己庚辛词 nz"), 1);
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 1);
  ASSERT_TRUE(m_pApi->Exit());

  Start(true);
  EXPECT_TRUE(Holds("戊己庚辛词"));
  EXPECT_TRUE(Holds("甲乙丙丁词"));
  ASSERT_TRUE(m_pApi->Exit());
}

// Deletions and a clean are changes too: what they drop stays dropped, what they keep stays.
TEST_F(UserDictRuns, DeletionAndCleanInARunWithTheDictionaryOff) {
  Start(true);
  EXPECT_EQ(m_pApi->AddUserWord("甲乙丙丁词 n"), 1);
  EXPECT_EQ(m_pApi->AddUserWord("戊己庚辛词 n"), 1);
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 1);
  ASSERT_TRUE(m_pApi->Exit());

  Start(false);
  EXPECT_GE(m_pApi->DelUsrWord("甲乙丙丁词"), 0);  // a word of the saved file, not loaded at the start
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 1);
  ASSERT_TRUE(m_pApi->Exit());

  Start(true);
  EXPECT_TRUE(Holds("戊己庚辛词"));
  EXPECT_FALSE(Holds("甲乙丙丁词"));  // added again by the look, but not saved
  ASSERT_TRUE(m_pApi->Exit());

  Start(false);
  EXPECT_EQ(m_pApi->CleanUserWord(), 0);
  EXPECT_EQ(m_pApi->AddUserWord("壬癸子丑词 n"), 1);
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 1);
  ASSERT_TRUE(m_pApi->Exit());

  Start(true);
  EXPECT_TRUE(Holds("壬癸子丑词"));
  EXPECT_FALSE(Holds("戊己庚辛词"));
  EXPECT_FALSE(Holds("甲乙丙丁词"));
  ASSERT_TRUE(m_pApi->Exit());
}

// A saved file that cannot be read is not overwritten by a run that did not load it.
TEST_F(UserDictRuns, AnUnreadableSavedFileRefusesTheChange) {
  const fs::path saved = fs::path(m_sRoot) / "Data" / "UserDict.pdat";
  ASSERT_TRUE(testutil::WriteFile(saved.string(), "not a dictionary"));
  Start(false);
  EXPECT_EQ(m_pApi->AddUserWord("甲乙丙丁词 n"), 0);
  EXPECT_NE(std::string(m_pApi->GetLastErrorMsg()).find("UserDict.pdat"), std::string::npos);
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 0);
  ASSERT_TRUE(m_pApi->Exit());
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "not a dictionary");
}

// The batch transfer of new words saves as well: a run with UserDict off keeps the saved words.
TEST_F(UserDictRuns, TheBatchTransferOfNewWordsKeepsSavedWords) {
  Start(true);
  EXPECT_EQ(m_pApi->AddUserWord("甲乙丙丁词 n"), 1);
  EXPECT_EQ(m_pApi->SaveTheUsrDic(), 1);
  ASSERT_TRUE(m_pApi->Exit());

  {
    std::unique_ptr<libtest::CSharedLib> lumbro;
    ASSERT_TRUE(libtest::Load("Lumbro", lumbro));
    const auto init = lumbro->Fn<decltype(&LMB_Init)>("LMB_Init");
    const auto exitCall = lumbro->Fn<decltype(&LMB_Exit)>("LMB_Exit");
    const auto start = lumbro->Fn<decltype(&LMB_Batch_Start)>("LMB_Batch_Start");
    const auto addMem = lumbro->Fn<decltype(&LMB_Batch_AddMem)>("LMB_Batch_AddMem");
    const auto complete = lumbro->Fn<decltype(&LMB_Batch_Complete)>("LMB_Batch_Complete");
    const auto transfer = lumbro->Fn<decltype(&LMB_Result2UserDict)>("LMB_Result2UserDict");
    ASSERT_TRUE(init && exitCall && start && addMem && complete && transfer);
    SetUserDict(m_sRoot, false);
    ASSERT_EQ(init(m_sRoot.c_str(), 1, nullptr), 1);
    const std::string text =
        libtest::NewsUtf8() + "国家将继续安排粮食收购资金。各地要保证粮食收购资金及时到位，粮食收购资金必须专款专用。";
    EXPECT_EQ(start(), 1);
    EXPECT_GT(addMem(text.c_str()), 0u);
    EXPECT_EQ(complete(), 1);
    EXPECT_GE(transfer(), 1u);
    EXPECT_TRUE(exitCall());
  }

  Start(true);
  EXPECT_TRUE(Holds("粮食收购资金"));
  EXPECT_TRUE(Holds("甲乙丙丁词"));
  ASSERT_TRUE(m_pApi->Exit());
}

}  // namespace
