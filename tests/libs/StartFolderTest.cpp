// A start folder of its own over a shared data directory, as lexical-suite-init makes one: the
// libraries read the shipped tables from the data directory its Configure.xml names and write
// everything (user dictionary, field dictionary, keyword filters, classifier models, sentiment
// tables) into the start folder's Data/, never into the shared directory. A write that fails
// answers failure and names the path and the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "Amonel.h"
#include "Kelmar.h"
#include "LibHarness.h"
#include "Ordane.h"
#include "Pellanor.h"
#include "QVSentimentAnalysis.h"
#include "TestUtil.h"
#include "VorskAPI.h"

namespace fs = std::filesystem;

namespace {

struct KelmarApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, Kelmar_Init);
  LIBTEST_FN(Exit, Kelmar_Exit);
  LIBTEST_FN(AddUserWord, Kelmar_AddUserWord);
  LIBTEST_FN(SaveTheUsrDic, Kelmar_SaveTheUsrDic);
  LIBTEST_FN(GetLastErrorMsg, Kelmar_GetLastErrorMsg);
};
struct EmotionApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Inits, QVAM_Inits);
  LIBTEST_FN(Exits, QVAM_Exits);
  LIBTEST_FN(ImportUserDict, QVAM_ImportUserDict);
  LIBTEST_FN(GetLastErrorMsg, QVAM_GetLastErrorMsg);
};
struct AmonelApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, AM_Init);
  LIBTEST_FN(Exit, AM_Exit);
  LIBTEST_FN(ImportUserDict, AM_ImportUserDict);
  LIBTEST_FN(GetSentimentPoint, AM_GetSentimentPoint);
  LIBTEST_FN(GetLastErrMsg, AM_GetLastErrMsg);
};
struct OrdaneApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, OD_Init);
  LIBTEST_FN(Exit, OD_Exit);
  LIBTEST_FN(GetLastErrorMsg, OD_GetLastErrorMsg);
};
struct VorskApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, VK_Init);
  LIBTEST_FN(Exit, VK_Exit);
  LIBTEST_FN(ImportUserDict, VK_ImportUserDict);
  LIBTEST_FN(GetLastErrorMsg, VK_GetLastErrorMsg);
};
struct PellanorApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, PL_Init);
  LIBTEST_FN(Exit, PL_Exit);
  LIBTEST_FN(ImportSentimentDict, PL_ImportSentimentDict);
  LIBTEST_FN(GetLastErrorMsg, PL_GetLastErrorMsg);
};

// The names in a folder (recursively) and whether each is a symbolic link.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string() + (e.is_symlink() ? " -> link" : ""));
  return names;
}

// A shared data directory (links to the build's data files) and a start folder whose
// Configure.xml names it, as lexical-suite-init writes it.
class StartFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    m_shared = fs::absolute("shared") / "Data";
    fs::create_directories(m_shared);
    for (const auto& e : fs::directory_iterator(fs::path(PROJECT_BUILD_DIR) / "Data"))
      fs::create_symlink(e.path(), m_shared / e.path().filename());
    m_start = fs::absolute("mine");
    fs::create_directories(m_start / "Data");
    std::string conf = testutil::Slurp((m_shared / "Configure.xml").string());
    const std::string key = "<DataPath></DataPath>";
    const size_t at = conf.find(key);
    ASSERT_NE(at, std::string::npos) << "the shipped Configure.xml has an empty DataPath key";
    conf.replace(at, key.size(), "<DataPath>" + m_shared.string() + "</DataPath>");
    ASSERT_TRUE(testutil::WriteFile((m_start / "Data" / "Configure.xml").string(), conf));
    m_before = Entries(m_shared);
  }
  void TearDown() override { EXPECT_EQ(Entries(m_shared), m_before) << "the shared data directory changed"; }
  std::string Start() const { return m_start.string(); }
  bool Own(const std::string& name) const { return fs::exists(m_start / "Data" / name); }

  fs::path m_shared;
  fs::path m_start;
  std::set<std::string> m_before;
};

TEST_F(StartFolder, EveryLibraryWritesIntoItsOwnFolder) {
  libtest::Client<KelmarApi> kelmar;
  ASSERT_TRUE(kelmar.Open("Kelmar"));
  ASSERT_EQ(kelmar->Init(Start().c_str(), 1, nullptr), 1) << kelmar->GetLastErrorMsg();
  EXPECT_EQ(kelmar->AddUserWord("量子纠缠态 n"), 1);
  EXPECT_EQ(kelmar->SaveTheUsrDic(), 1) << kelmar->GetLastErrorMsg();
  EXPECT_TRUE(Own("UserDict.pdat"));
  kelmar->Exit();

  libtest::Client<EmotionApi> emotion;
  ASSERT_TRUE(emotion.Open("QVSentimentAnalysis"));
  ASSERT_EQ(emotion->Inits(Start().c_str(), 1, nullptr), 1) << emotion->GetLastErrorMsg();
  ASSERT_TRUE(testutil::WriteFile("emotion.txt", "开心 PA\n愤怒 NA\n"));
  EXPECT_EQ(emotion->ImportUserDict("emotion.txt", true), 2) << emotion->GetLastErrorMsg();
  for (const char* name : {"FieldDict.pdat", "FieldDict.pos", "FieldDict.wordlist"}) EXPECT_TRUE(Own(name)) << name;
  emotion->Exits();

  libtest::Client<OrdaneApi> ordane;
  ASSERT_TRUE(ordane.Open("Ordane"));
  ASSERT_EQ(ordane->Init(Start().c_str(), 1, 0, nullptr), 1) << ordane->GetLastErrorMsg();
  EXPECT_TRUE(fs::is_directory(m_start / "Data" / "Ordane"));
  ordane->Exit();

  libtest::Client<VorskApi> vorsk;
  ASSERT_TRUE(vorsk.Open("VorskAPI"));
  ASSERT_EQ(vorsk->Init(Start().c_str(), 1, nullptr), 1) << vorsk->GetLastErrorMsg();
  const std::string list = testutil::Fixture("../../examples/vorsk_keywords.txt");
  EXPECT_GT(vorsk->ImportUserDict(list.c_str(), true, false, 0), 0) << vorsk->GetLastErrorMsg();
  EXPECT_TRUE(fs::is_directory(m_start / "Data" / "Vorskner"));
  vorsk->Exit();

  libtest::Client<PellanorApi> pellanor;
  ASSERT_TRUE(pellanor.Open("Pellanor"));
  ASSERT_EQ(pellanor->Init(Start().c_str(), 1, nullptr), 1) << pellanor->GetLastErrorMsg();
  ASSERT_TRUE(testutil::WriteFile("senti.txt", "优秀 3\n失败 -4\n"));
  EXPECT_EQ(pellanor->ImportSentimentDict("senti.txt"), 2u) << pellanor->GetLastErrorMsg();
  EXPECT_TRUE(Own("sentiment.pdat"));
  EXPECT_TRUE(Own("sentiment.ung"));
  pellanor->Exit();
}

// What a start folder saved is what its next start reads: the user dictionary comes back from
// the start folder, not from the shared directory.
TEST_F(StartFolder, ARestartReadsWhatTheFolderSaved) {
  libtest::Client<AmonelApi> amonel;
  ASSERT_TRUE(amonel.Open("Amonel"));
  ASSERT_EQ(amonel->Init(Start().c_str(), 1, nullptr), 1) << amonel->GetLastErrMsg();
  ASSERT_TRUE(testutil::WriteFile("lexicon.txt", "棒极了 3\n"));
  ASSERT_EQ(amonel->ImportUserDict("lexicon.txt", 1), 1) << amonel->GetLastErrMsg();
  EXPECT_GT(amonel->GetSentimentPoint("这个手机棒极了"), 0);
  amonel->Exit();
  // The words are kept by the field dictionary, which the next start loads when it is on.
  const std::string conf = (m_start / "Data" / "Configure.xml").string();
  std::string text = testutil::Slurp(conf);
  const std::string off = "<FieldDict>off</FieldDict>";
  ASSERT_NE(text.find(off), std::string::npos);
  text.replace(text.find(off), off.size(), "<FieldDict>on</FieldDict>");
  ASSERT_TRUE(testutil::WriteFile(conf, text));
  ASSERT_EQ(amonel->Init(Start().c_str(), 1, nullptr), 1) << amonel->GetLastErrMsg();
  EXPECT_GT(amonel->GetSentimentPoint("这个手机棒极了"), 0);
  amonel->Exit();
}

// A write that cannot be made answers failure, never success, and says which path and why. (The
// tests run as root, for whom permissions do not stop a write; a folder in the place of the file
// does. scripts/install-check.sh tries a read-only installation as an ordinary user.)
TEST_F(StartFolder, AFailedWriteAnswersFailureWithThePath) {
  libtest::Client<AmonelApi> amonel;
  ASSERT_TRUE(amonel.Open("Amonel"));
  ASSERT_EQ(amonel->Init(Start().c_str(), 1, nullptr), 1) << amonel->GetLastErrMsg();
  // The staged table's name (the library runs in this process).
  const fs::path blocked = m_start / "Data" / ("FieldDict.pdat." + std::to_string(getpid()) + ".new");
  fs::create_directories(blocked);
  ASSERT_TRUE(testutil::WriteFile("lexicon.txt", "棒极了 3\n"));
  EXPECT_EQ(amonel->ImportUserDict("lexicon.txt", 1), 0);
  const std::string error = amonel->GetLastErrMsg();
  EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_FALSE(Own("FieldDict.pdat"));
  amonel->Exit();

  libtest::Client<OrdaneApi> ordane;
  ASSERT_TRUE(ordane.Open("Ordane"));
  ASSERT_TRUE(testutil::WriteFile((m_start / "Data" / "Ordane").string(), "a file where the folder goes"));
  EXPECT_EQ(ordane->Init(Start().c_str(), 0, 0, nullptr), 0);
  const std::string odError = ordane->GetLastErrorMsg();
  EXPECT_NE(odError.find((m_start / "Data" / "Ordane").string()), std::string::npos) << odError;
}

}  // namespace

namespace {

struct PellanorWordsApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, PL_Init);
  LIBTEST_FN(Exit, PL_Exit);
  LIBTEST_FN(AddUserWord, PL_AddUserWord);
  LIBTEST_FN(ParseDocE, PL_ParseDocE);
  LIBTEST_FN(GetResult, PL_GetResult);
  LIBTEST_FN(ReleaseHandle, PL_ReleaseHandle);
  LIBTEST_FN(GetLastErrorMsg, PL_GetLastErrorMsg);
};

// List 5 of the document-extraction library holds the words tagged gn, gw, gt, ga or gr near the
// start and the end of a document: none until the user dictionary gives a word such a tag.
TEST_F(StartFolder, GTaggedWordsComeFromTheUserDictionary) {
  libtest::Client<PellanorWordsApi> pellanor;
  ASSERT_TRUE(pellanor.Open("Pellanor"));
  ASSERT_EQ(pellanor->Init(Start().c_str(), 1, nullptr), 1) << pellanor->GetLastErrorMsg();
  const char* text = "量子纠缠态实验今天在北京完成，研究人员表示结果令人满意。";
  DOC_PARSER_HANDLE h = pellanor->ParseDocE(text, "", false, 0x100);
  ASSERT_NE(h, 0u);
  EXPECT_STREQ(pellanor->GetResult(h, 5), "") << "no shipped table gives a g tag";
  pellanor->ReleaseHandle(h);
  ASSERT_EQ(pellanor->AddUserWord("量子纠缠态 gn"), 1) << pellanor->GetLastErrorMsg();
  h = pellanor->ParseDocE(text, "", false, 0x100);
  ASSERT_NE(h, 0u);
  EXPECT_NE(std::string(pellanor->GetResult(h, 5)).find("量子纠缠态"), std::string::npos) << pellanor->GetResult(h, 5);
  pellanor->ReleaseHandle(h);
  pellanor->Exit();
}

}  // namespace
