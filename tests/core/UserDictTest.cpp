// The user-dictionary calls on a started core: adds, deletions, cleaning and saving, what the
// segmentation makes of them, persistence over a restart, failed saves, and the tag lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "TAVRO.h"
#include "Trie.h"

using testutil::G;
namespace fs = std::filesystem;

namespace {

class UserDict : public ::testing::Test {
 protected:
  void Start(const std::map<std::string, std::string>& overrides = {}) {
    m_sRoot = coretest::MakeDataDir("userdict", overrides);
    ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  }
  void TearDown() override { TAVRO_Exit(); }
  std::string DictFile() const { return m_sRoot + "/Data/UserDict.pdat"; }
  std::string m_sRoot;
};

// Tagged segmentation of a UTF-8 text, back in UTF-8.
std::string Seg(const std::string& utf8) {
  return testutil::Iconv(TAVRO_ParagraphProcess(G(utf8).c_str(), 1), "CP936", "UTF-8");
}

bool HasUserWord(const std::string& utf8) { return TAVRO_IsUserWord(G(utf8).c_str()) == 1; }

}  // namespace

// The sequence of the calls' answers, with what the dictionary holds after each step.
TEST_F(UserDict, AddDeleteCleanSaveSequence) {
  Start();
  ASSERT_EQ(nullptr, g_pUserDict);
  enum Op { kAdd, kDel, kClean, kSave };
  struct Step {
    Op op;
    std::string arg;  // UTF-8
    int result;
    bool holds;  // whether 星际联盟 is a user word afterwards
  } steps[] = {
      {kSave, "", 0, false},                 // no user dictionary yet
      {kAdd, "星际联盟 nz", 1, true},        // the first add makes the dictionary
      {kAdd, "星际联盟 nt", 2, true},        // there already: tag replaced
      {kAdd, "", -1, true},
      {kAdd, "   ", -1, true},
      {kAdd, "航海家 " + std::string(40, 'x'), -1, true},  // tag too long: not stored, not "added"
      {kAdd, std::string(1100, 'a'), -1, true},           // text too long
      {kDel, "星际联盟\r\n", 0, false},      // trailing line end ignored; handle 0
      {kDel, "星际联盟", -1, false},         // gone already
      {kAdd, "星际联盟", 1, true},           // a deleted word comes back as a new word
      {kSave, "", 1, true},
      {kClean, "", 0, false},
      {kSave, "", 0, false},                 // cleaned: nothing to save
      {kDel, "星际联盟", -1, false},
      {kClean, "", 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(&s - steps) + ": " + s.arg);
    const std::string arg = G(s.arg);
    int r = 0;
    switch (s.op) {
      case kAdd: r = TAVRO_AddUserWord(arg.c_str()); break;
      case kDel: r = TAVRO_DelUsrWord(arg.c_str()); break;
      case kClean: r = TAVRO_CleanUserWord(); break;
      case kSave: r = TAVRO_SaveTheUsrDic(); break;
    }
    EXPECT_EQ(s.result, r);
    EXPECT_EQ(s.holds, HasUserWord("星际联盟"));
  }
  EXPECT_FALSE(HasUserWord("航海家"));
  EXPECT_EQ(-1, TAVRO_AddUserWord(nullptr));
  EXPECT_EQ(-1, TAVRO_DelUsrWord(nullptr));
  // Cleaning leaves the saved file alone.
  EXPECT_TRUE(fs::exists(DictFile()));
}

TEST_F(UserDict, SegmentationUsesAddedWordsAtOnceAndForgetsDeletedOnes) {
  Start();
  const std::string before = Seg("他说星际联盟的人");
  EXPECT_EQ(std::string::npos, before.find("星际联盟")) << before;
  ASSERT_EQ(1, TAVRO_AddUserWord(G("星际联盟 nz").c_str()));
  EXPECT_NE(std::string::npos, Seg("他说星际联盟的人").find("星际联盟/nz")) << Seg("他说星际联盟的人");
  ASSERT_EQ(2, TAVRO_AddUserWord(G("星际联盟 nt").c_str()));
  EXPECT_NE(std::string::npos, Seg("他说星际联盟的人").find("星际联盟/nt"));
  ASSERT_GE(TAVRO_DelUsrWord(G("星际联盟").c_str()), 0);
  EXPECT_EQ(before, Seg("他说星际联盟的人"));
  ASSERT_EQ(1, TAVRO_AddUserWord(G("星际联盟 nz").c_str()));
  TAVRO_CleanUserWord();
  EXPECT_EQ(before, Seg("他说星际联盟的人"));
}

TEST_F(UserDict, FirstAddReachesProcessorsThatAlreadyExist) {
  Start();
  // Three workers exist and are held before the dictionary is made.
  std::vector<CTAVRO*> held;
  for (int k = 0; k < 3; ++k) held.push_back(GetActiveInstance());
  ASSERT_EQ(1, TAVRO_AddUserWord(G("星际联盟 nz").c_str()));
  const std::string text = G("他说星际联盟的人");
  for (CTAVRO* w : held) {
    const std::string r = w->ParagraphProcess(text.c_str(), 1);
    EXPECT_NE(std::string::npos, r.find(G("星际联盟/nz"))) << r;
    w->SetAvailable(true);
  }
  EXPECT_NE(std::string::npos, std::string(g_pTAVRO->Process(text.c_str(), 1)).find(G("星际联盟/nz")));
}

TEST_F(UserDict, SavedWordsSurviveARestart) {
  Start({{"UserDict", "on"}});
  ASSERT_EQ(nullptr, g_pUserDict);  // no file yet
  ASSERT_EQ(1, TAVRO_AddUserWord(G("星际联盟 nz").c_str()));
  ASSERT_EQ(1, TAVRO_AddUserWord(G("航海家 n").c_str()));
  ASSERT_EQ(1, TAVRO_SaveTheUsrDic());
  const std::string segmented = Seg("他说星际联盟的航海家");
  EXPECT_NE(std::string::npos, segmented.find("航海家/n")) << segmented;

  ASSERT_TRUE(TAVRO_Exit());
  ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  EXPECT_TRUE(HasUserWord("星际联盟"));
  EXPECT_TRUE(HasUserWord("航海家"));
  EXPECT_EQ(segmented, Seg("他说星际联盟的航海家"));

  // A deletion saved is a deletion after the next restart too.
  ASSERT_GE(TAVRO_DelUsrWord(G("航海家").c_str()), 0);
  ASSERT_EQ(1, TAVRO_SaveTheUsrDic());
  ASSERT_TRUE(TAVRO_Exit());
  ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  EXPECT_TRUE(HasUserWord("星际联盟"));
  EXPECT_FALSE(HasUserWord("航海家"));
}

TEST_F(UserDict, FailedSaveKeepsMemoryAndDiskAsTheyWere) {
  Start({{"UserDict", "on"}});
  ASSERT_EQ(1, TAVRO_AddUserWord(G("星际联盟 nz").c_str()));
  ASSERT_EQ(1, TAVRO_SaveTheUsrDic());
  const std::string saved = testutil::Slurp(DictFile());
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(1, TAVRO_AddUserWord(G("航海家 n").c_str()));

  // The data directory's path now leads through a regular file, so nothing can be written there
  // (a permission bit would not stop a test running as root).
  const std::string sDataPath = g_sDataPath;
  g_sDataPath = m_sRoot + "/Data/Configure.xml";
  const size_t nErr = coretest::FileSize(coretest::ErrorFileName());
  EXPECT_EQ(0, TAVRO_SaveTheUsrDic());
  g_sDataPath = sDataPath;
  const std::vector<std::string> lines = coretest::LinesSince(coretest::ErrorFileName(), nErr);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("Cannot Save user dictionary  ", lines[lines.size() - 2]);
  EXPECT_EQ(m_sRoot + "/Data/Configure.xml/UserDict.pdat", lines.back());

  // Memory: both words are still there and still used.
  EXPECT_TRUE(HasUserWord("星际联盟"));
  EXPECT_TRUE(HasUserWord("航海家"));
  EXPECT_NE(std::string::npos, Seg("他说航海家").find("航海家/n"));
  // Disk: the file saved before, byte for byte, and no temporary file beside it.
  EXPECT_EQ(saved, testutil::Slurp(DictFile()));
  for (const auto& e : fs::directory_iterator(m_sRoot + "/Data")) {
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("UserDict.pdat.")) << e.path();
  }
  // The next save that can write keeps everything.
  ASSERT_EQ(1, TAVRO_SaveTheUsrDic());
  ASSERT_TRUE(TAVRO_Exit());
  ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  EXPECT_TRUE(HasUserWord("航海家"));
}

TEST_F(UserDict, SavingADictionaryWithoutWordsFailsAndKeepsIt) {
  Start();
  // A dictionary that came into being without a word (as the learning path may leave it).
  g_pUserDict = new CTrie();
  const size_t nErr = coretest::FileSize(coretest::ErrorFileName());
  EXPECT_EQ(0, TAVRO_SaveTheUsrDic());
  const std::vector<std::string> lines = coretest::LinesSince(coretest::ErrorFileName(), nErr);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("Cannot Save user dictionary  ", lines[0]);
  EXPECT_NE(nullptr, g_pUserDict);  // kept
  EXPECT_FALSE(fs::exists(DictFile()));
}

TEST_F(UserDict, GetWordPOS) {
  Start();
  struct Case {
    const char* word;  // UTF-8
    const char* tags;
  } cases[] = {
      {"王", "/n/1#/nr/2#"},   // records in tag-id order
      {"中国", "/ns/12#"},
      {"始##始", "/bos/20#"},  // handle 0 is a word like the others
      {"bank", "/n/40#/v/5#"},  // English dictionary
      {"BANK", "/n/40#/v/5#"},
      {"国中", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.tags, TAVRO_GetWordPOS(G(c.word).c_str())) << c.word;
  EXPECT_STREQ("", TAVRO_GetWordPOS(nullptr));
  const char* r = TAVRO_GetWordPOS(G("中国").c_str());
  EXPECT_NE(r, TAVRO_GetWordPOS(G("中国").c_str()));  // a pooled copy per call
  TAVRO_Exit();
  EXPECT_EQ(nullptr, TAVRO_GetWordPOS(G("中国").c_str()));
}

TEST_F(UserDict, GetWordPOSWithoutTaggingIsEmpty) {
  Start({{"Tagger", "off"}});
  EXPECT_STREQ("", TAVRO_GetWordPOS(G("中国").c_str()));
  EXPECT_STREQ("", TAVRO_GetWordPOS("bank"));
}

TEST(UserDictStopped, CallsOnAStoppedCore) {
  ASSERT_FALSE(CoreIsActive());
  EXPECT_EQ(0, TAVRO_AddUserWord("x"));
  EXPECT_EQ(-1, TAVRO_DelUsrWord("x"));
  EXPECT_EQ(0, TAVRO_CleanUserWord());
  EXPECT_EQ(0, TAVRO_SaveTheUsrDic());
  EXPECT_EQ(0u, TAVRO_ImportUserDict("x.txt", true));
  EXPECT_EQ(0u, TAVRO_ImportKeyBlackList("x.txt", "#v#"));
  EXPECT_EQ(nullptr, TAVRO_GetWordPOS("x"));
}

// Callers in UTF-8 (code tables of the build's data directory): words are converted once.
TEST(UserDictUtf8, WordsOfUtf8CallersAreStoredInGbk) {
  const std::string root = coretest::MakeDataDir("userdict-utf8");
  ASSERT_TRUE(coretest::CopyUtf8CodeTables(root)) << "no code tables in the build's data directory";
  ASSERT_EQ(1, TAVRO_Init(root.c_str(), 1));
  EXPECT_EQ(1, TAVRO_AddUserWord("星际联盟 nz"));
  EXPECT_EQ(1, TAVRO_IsUserWord(G("星际联盟").c_str(), true));
  EXPECT_EQ(1, TAVRO_IsUserWord("星际联盟"));
  EXPECT_NE(std::string::npos, std::string(TAVRO_ParagraphProcess("他说星际联盟的人", 1)).find("星际联盟/nz"));
  EXPECT_STREQ("/ns/12#", TAVRO_GetWordPOS("中国"));
  EXPECT_EQ(0, TAVRO_DelUsrWord("星际联盟 \r\n"));
  EXPECT_EQ(0, TAVRO_IsUserWord("星际联盟"));
  TAVRO_Exit();
}
