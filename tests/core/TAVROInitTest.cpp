// Start and stop of the core: every required file of the chain, its failure text and error lines,
// the optional files, the Configure.xml switches and the lifecycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CoreTestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "dict/ScrambleKey.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/LexiconTables.h"

using coretest::ErrorFileName;
using coretest::FileSize;
using coretest::LinesSince;
using coretest::LogFileName;
using coretest::MakeDataDir;
using testutil::G;

namespace {

namespace fs = std::filesystem;

// A dictionary of the given GBK words saved as a .pdat file.
void SaveDict(const std::string& sPath, const std::vector<std::string>& vecWords) {
  std::string sText;
  for (const std::string& w : vecWords) sText += w + "\n";
  testutil::WriteFile(sPath + ".txt", sText);
  CPDAT dict(0);
  ASSERT_GT(dict.Import((sPath + ".txt").c_str(), nullptr), 0);
  ASSERT_TRUE(dict.Save(sPath.c_str()));
}

// The fixture's core words without one class entry.
void SaveCoreDictWithout(const std::string& sPath, const std::string& sDropped) {
  std::vector<std::string> vecWords;
  const std::string all = testutil::Slurp(testutil::Fixture("data-src/words.txt"));
  size_t pos = 0;
  while (pos < all.size()) {
    size_t eol = all.find('\n', pos);
    if (eol == std::string::npos) eol = all.size();
    const std::string line = all.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.empty() || line[0] == '#' || line == sDropped) continue;
    vecWords.push_back(G(line));
  }
  SaveDict(sPath, vecWords);
}

class CoreStart : public ::testing::Test {
 protected:
  void TearDown() override {
    TAVRO_Exit();
    g_bLog = true;
  }
  // Starts the core on a directory and records what it wrote to the error and log files.
  int Start(const std::string& sRoot, int encode = 0) {
    const size_t nErr = FileSize(ErrorFileName());
    const size_t nLog = FileSize(LogFileName());
    const int rc = TAVRO_Init(sRoot.c_str(), encode);
    m_vecErr = LinesSince(ErrorFileName(), nErr);
    m_vecLog = LinesSince(LogFileName(), nLog);
    return rc;
  }
  // The error file ends with the core's own lines; any line before them is the table loader's
  // report on the same file (it names the file, and for a damaged one what is wrong).
  void ExpectCoreLines(const std::vector<std::string>& expected, const std::string& sPath) {
    ASSERT_GE(m_vecErr.size(), expected.size());
    const size_t nLoader = m_vecErr.size() - expected.size();
    EXPECT_LE(nLoader, 1u);
    EXPECT_EQ(expected, std::vector<std::string>(m_vecErr.begin() + static_cast<long>(nLoader), m_vecErr.end()));
    for (size_t k = 0; k < nLoader; ++k) EXPECT_NE(std::string::npos, m_vecErr[k].find(sPath)) << m_vecErr[k];
  }
  std::vector<std::string> m_vecErr, m_vecLog;
};

struct FailureRow {
  const char* sFile;   // file under Data to remove or damage
  bool bTruncate;      // damage (cut to 3 bytes) instead of removing
  bool bTwoLines;      // the error file gets the prefix and the path as two lines
};

}  // namespace

TEST_F(CoreStart, StartsStopsAndStartsAgain) {
  const std::string root = MakeDataDir("good");
  EXPECT_EQ(1, Start(root));
  EXPECT_TRUE(CoreIsActive());
  EXPECT_EQ("TAVRO_Init started ", GetLastErrorMessage());
  EXPECT_TRUE(m_vecErr.empty()) << m_vecErr[0];
  EXPECT_EQ(root + "/Data", g_sDataPath);
  EXPECT_NE(nullptr, g_pTAVRO);
  EXPECT_EQ(5u, g_nCopyMemSize);
  EXPECT_NE(nullptr, g_pBufManager);
  EXPECT_GE(gUnknown_nz_ID, 0);
  EXPECT_TRUE(TAVRO_Exit());
  EXPECT_FALSE(CoreIsActive());
  EXPECT_EQ(nullptr, g_pCoreDict);
  EXPECT_EQ(nullptr, g_pBufManager);
  EXPECT_EQ(0u, g_nCopyMemSize);
  EXPECT_FALSE(TAVRO_Exit());
  EXPECT_EQ(1, Start(root));
}

// The fixture data directory as it stands (shipped settings, no keyword blacklist) is one the
// core starts on.
TEST_F(CoreStart, StartsOnTheFixtureDataDirectory) {
  const fs::path root = fs::absolute("fixture");
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(testutil::Fixture("data"), root / "Data", fs::copy_options::recursive);
  EXPECT_EQ(1, Start(root.string())) << GetLastErrorMessage();
  EXPECT_NE(nullptr, g_pEnglishWordList);
  EXPECT_NE(nullptr, g_pEnglishIrre2Reg);
  EXPECT_STREQ("go", TAVRO_GetEngWordOrign("went"));
  EXPECT_STREQ(G("中国 人民 ").c_str(), TAVRO_ParagraphProcess(G("中国人民").c_str(), 0));
}

// One row per required file: removed or damaged, the start fails with "Cannot open file " and the
// path (the last-error text and the error line, or the prefix and the path as two error lines),
// leaves the core stopped, and a later start on a sound directory succeeds.
TEST_F(CoreStart, EveryRequiredFileFailsTheStartWithItsMessage) {
  const FailureRow rows[] = {
      {"charset.type", false, false},      {"CoreDict.pdat", false, false},   {"CoreDict.unig", false, true},
      {"BiWord.big", false, false},        {"CoreDict.pos", false, false},    {"TAVRO.ctx", false, false},
      {"TAVRO.map", false, false},         {"PKU_First.map", false, true},    {"TAVRO_First.map", false, false},
      {"PKU.map", false, false},           {"nr.role", false, false},         {"nr.ctx", false, false},
      {"nr.fsa", false, false},            {"English/English.pdat", false, false},
      {"English/English.wordlist", false, false}, {"English/English.ung", false, false},
      {"English/English.pos", false, false}, {"English/Irrel2regular.map", false, false},
      {"English/ne.pdat", false, false},   {"English/ne.pos", false, false},
      // Damaged rather than missing: the loads check their sizes.
      {"charset.type", true, false},       {"CoreDict.pdat", true, false},    {"CoreDict.unig", true, true},
      {"BiWord.big", true, false},         {"nr.fsa", true, false},           {"English/English.wordlist", true, false},
      {"English/Irrel2regular.map", true, false},
  };
  const std::string good = MakeDataDir("sound");
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(std::string(row.sFile) + (row.bTruncate ? " damaged" : " missing"));
    const std::string root = MakeDataDir("broken");
    const std::string path = root + "/Data/" + row.sFile;
    if (row.bTruncate) {
      fs::resize_file(path, 3);
    } else {
      fs::remove(path);
    }
    EXPECT_EQ(0, Start(root));
    EXPECT_FALSE(CoreIsActive());
    EXPECT_EQ("Cannot open file " + path, GetLastErrorMessage());
    const std::vector<std::string> expected =
        row.bTwoLines ? std::vector<std::string>{"Cannot open file ", path}
                      : std::vector<std::string>{"Cannot open file " + path};
    ExpectCoreLines(expected, path);
    EXPECT_EQ(nullptr, g_pCoreDict);
    EXPECT_EQ(nullptr, g_pCharset);
    EXPECT_EQ(nullptr, g_pBufManager);
    ASSERT_EQ(1, Start(good));
    EXPECT_TRUE(TAVRO_Exit());
  }
}

TEST_F(CoreStart, ConfigureMissingOrEmpty) {
  for (bool bEmpty : {false, true}) {
    SCOPED_TRACE(bEmpty ? "empty" : "missing");
    const std::string root = MakeDataDir("conf");
    const std::string path = root + "/Data/Configure.xml";
    if (bEmpty) {
      testutil::WriteFile(path, "");
    } else {
      fs::remove(path);
    }
    EXPECT_EQ(0, Start(root));
    EXPECT_EQ("Cannot Open Configure file " + path, GetLastErrorMessage());
    EXPECT_EQ(std::vector<std::string>{"Cannot Open Configure file " + path}, m_vecErr);
    EXPECT_FALSE(CoreIsActive());
  }
  EXPECT_EQ(1, Start(MakeDataDir("conf")));
}

TEST_F(CoreStart, MissingTagSetNamesTheDataDirectory) {
  const std::string root = MakeDataDir("notagset", {{"TagSet", coretest::kAbsent}});
  EXPECT_EQ(0, Start(root));
  EXPECT_EQ("Cannot open file " + root + "/Data", GetLastErrorMessage());
  ExpectCoreLines({"Cannot open file " + root + "/Data"}, root + "/Data");
}

// Each checked class entry is needed; the unchecked ones may be missing.
TEST_F(CoreStart, ClassEntriesOfTheCoreDictionary) {
  for (const char* sEntry : {"始##始", "末##末", "未##串", "未##人", "未##地", "未##团", "未##时", "未##数", "未##专"}) {
    SCOPED_TRACE(sEntry);
    const std::string root = MakeDataDir("classes");
    SaveCoreDictWithout(root + "/Data/CoreDict.pdat", sEntry);
    EXPECT_EQ(0, Start(root));
    EXPECT_EQ(std::vector<std::string>{"The Core Dictionary has been destroyed! "}, m_vecErr);
    EXPECT_EQ("The Core Dictionary has been destroyed! (no entry " + G(sEntry) + ")", GetLastErrorMessage());
    EXPECT_FALSE(CoreIsActive());
  }
  // Without 一 the start goes on (the unigram table no longer matches, which the start cannot tell).
  const std::string root = MakeDataDir("classes");
  SaveCoreDictWithout(root + "/Data/CoreDict.pdat", "一");
  EXPECT_EQ(1, Start(root));
  EXPECT_EQ(-1, gOneID);
}

TEST_F(CoreStart, EncodingTablesAreRequired) {
  const std::string root = MakeDataDir("enc");
  EXPECT_EQ(0, Start(root, -1));
  EXPECT_EQ("Fail read encoding recognition file " + root + "/Data/CodeTrans.model", GetLastErrorMessage());
  EXPECT_EQ(std::vector<std::string>{"Fail read encoding recognition file " + root + "/Data/CodeTrans.model"},
            m_vecErr);
  EXPECT_EQ(0, Start(root, 1));
  EXPECT_EQ("Cannot open the code tables of encoding 1 in " + root + "/Data", GetLastErrorMessage());
  EXPECT_EQ(nullptr, g_pCodeTranslator);
  // Encoding 5 sets up no conversion at the core's edge.
  EXPECT_EQ(1, Start(root, 5));
  EXPECT_EQ(nullptr, g_pCodeTranslator);
}

TEST_F(CoreStart, OptionalDictionariesAreDroppedWithTheirLines) {
  const std::string root = MakeDataDir(
      "optional", {{"UserDict", "on"}, {"FieldDict", "on"}, {"GranularityContorl", "on"}, {"Sentiment", "on"}});
  const std::string d = root + "/Data/";
  SaveDict(d + "sentiment.pdat", {G("好")});
  fs::remove(d + "KeyBlackList.pdat");
  EXPECT_EQ(1, Start(root));
  // Each optional file's line follows its loader's own report.
  const std::vector<std::string> expectedErr = {
      "Fail open file " + d + "UserDict.pdat",
      "Fail read file " + d + "FieldDict.pdat",
      "Fail read file " + d + "FieldDict.pos",
      "Fail read file " + d + "GranDict.pdat",
      "Cannot open Granularity dictionary " + d + "GranDict.pdat",
      "Fail read file " + d + "GranDict.pos",
      "Cannot open Granularity dictionary POS data " + d + "GranDict.pos",
      "Fail read file " + d + "sentiment.ung",
      "Cannot open file " + d + "sentiment.ung",
      "Fail read file " + d + "KeyBlackList.pdat",
      "Cannot open file ",
      d + "KeyBlackList.pdat",
  };
  EXPECT_EQ(expectedErr, m_vecErr);
  for (const std::string& line : {"Cannot open user dictionary " + d + "UserDict.pdat",
                                  "Cannot open field dictionary " + d + "FieldDict.pdat",
                                  "Cannot open field dictionary POS data " + d + "FieldDict.pos"}) {
    EXPECT_NE(m_vecLog.end(), std::find(m_vecLog.begin(), m_vecLog.end(), line)) << line;
  }
  // The last message of the optional steps stays as the last-error text.
  EXPECT_EQ("Cannot open file " + d + "sentiment.ung", GetLastErrorMessage());
  EXPECT_EQ(nullptr, g_pUserDict);
  EXPECT_EQ(nullptr, g_pFieldDict);
  EXPECT_EQ(nullptr, g_pSentiDict);  // loaded, then dropped with the score table
  EXPECT_EQ(nullptr, g_pSentiScore);
  EXPECT_EQ(nullptr, g_pKeyBlackList);
}

TEST_F(CoreStart, TaggerAndPersonSwitchesSkipTheirTables) {
  const std::string root = MakeDataDir("switches", {{"Tagger", "OFF"}, {"Person", "off"}});
  for (const char* sFile : {"CoreDict.pos", "TAVRO.ctx", "TAVRO.map", "TAVRO_First.map", "PKU.map", "PKU_First.map",
                            "nr.role", "nr.ctx", "nr.fsa"}) {
    fs::remove(root + "/Data/" + sFile);
  }
  EXPECT_EQ(1, Start(root));
  EXPECT_FALSE(g_bPOSTagger);
  EXPECT_FALSE(g_bNERPerson);
  EXPECT_EQ(nullptr, g_ppPOSmap);
  EXPECT_EQ(nullptr, g_pPersonFSA);
  // Text still segments, untagged.
  EXPECT_STRNE("", TAVRO_ParagraphProcess(G("中国人民").c_str(), 1));
}

TEST_F(CoreStart, SettingsOfConfigure) {
  struct Row {
    const char* sKey;
    const char* sValue;
    bool bFiner;
  };
  // Only a first letter t or T turns finer sub-words on.
  for (const Row& row : {Row{"FinerSegCombined", "true", true}, Row{"FinerSegCombined", "True", true},
                         Row{"FinerSegCombined", "t", true}, Row{"FinerSegCombined", "yes", false},
                         Row{"FinerSegCombined", " true", false}, Row{"FinerSegCombined", coretest::kAbsent, false}}) {
    SCOPED_TRACE(row.sValue);
    ASSERT_EQ(1, Start(MakeDataDir("settings", {{row.sKey, row.sValue}})));
    EXPECT_EQ(row.bFiner, g_bFinerSegCombined);
    TAVRO_Exit();
  }
  ASSERT_EQ(1, Start(MakeDataDir("settings", {{"POSDelimiter", "_"},
                                              {"WordBoundary", "|"},
                                              {"Granularity", "SMALL"},
                                              {"UserDictPrior", "On"},
                                              {"POS", "upper"},
                                              {"Merge", "on"}})));
  EXPECT_EQ("_", g_sPOSDelimiter);
  EXPECT_EQ("|", g_sWordBoundary);
  EXPECT_EQ(1, g_nGranularity);
  EXPECT_TRUE(g_bUserDictPrior);
  EXPECT_EQ(1, g_nPOSPresent);
  EXPECT_TRUE(g_bWordMerged);
  TAVRO_Exit();

  // The word-list key is a setting: a configured key replaces the built-in one, and a later start
  // without it goes back to the built-in key.
  ASSERT_EQ(1, Start(MakeDataDir("settings", {{"WordListKey", "another key"}})));
  EXPECT_EQ("another key", GetWordListKey());
  TAVRO_Exit();
  ASSERT_EQ(1, Start(MakeDataDir("settings", {{"WordListKey", coretest::kAbsent}})));
  EXPECT_EQ(GetDefaultWordListKey(), GetWordListKey());
  TAVRO_Exit();
  // Missing keys take their defaults.
  ASSERT_EQ(1, Start(MakeDataDir("settings", {{"POSDelimiter", coretest::kAbsent},
                                              {"WordBoundary", coretest::kAbsent},
                                              {"POS", coretest::kAbsent}})));
  EXPECT_EQ("/", g_sPOSDelimiter);
  EXPECT_EQ("  ", g_sWordBoundary);
  EXPECT_EQ(2, g_nPOSPresent);
}

TEST_F(CoreStart, LogOffWritesNoLines) {
  const std::string root = MakeDataDir("quiet", {{"Log", "OFF"}});
  fs::remove(root + "/Data/KeyBlackList.pdat");
  // The log is on until a start reads the switch, as in a fresh process: the start still writes
  // nothing, and nothing goes to the standard output.
  ASSERT_TRUE(g_bLog);
  testing::internal::CaptureStdout();
  ASSERT_EQ(1, Start(root));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(g_bLog);
  EXPECT_TRUE(m_vecErr.empty());
  EXPECT_TRUE(m_vecLog.empty()) << m_vecLog[0];
  const size_t nLog = FileSize(LogFileName());
  TAVRO_ParagraphProcess(G("中国").c_str(), 1);
  EXPECT_EQ(nLog, FileSize(LogFileName()));
  TAVRO_Exit();
  // The next start reads the switch again, and its first line follows the new setting.
  ASSERT_EQ(1, Start(MakeDataDir("loud")));
  EXPECT_TRUE(g_bLog);
  ASSERT_FALSE(m_vecLog.empty());
  EXPECT_EQ("TAVRO_Init success!", m_vecLog.back());
  EXPECT_NE(m_vecLog.end(), std::find(m_vecLog.begin(), m_vecLog.end(), "TAVRO_Init started "));
}

TEST_F(CoreStart, ShippedSettingsAreQuietAMissingKeyLogs) {
  // The Configure.xml the build ships switches the log off; without the key the core logs.
  const std::string shipped = MakeDataDir("shipped");
  fs::copy_file(std::string(TEST_FIXTURES_DIR) + "/../../data/Configure.xml", shipped + "/Data/Configure.xml",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(1, Start(shipped));
  EXPECT_FALSE(g_bLog);
  const size_t nLog = FileSize(LogFileName()), nErr = FileSize(ErrorFileName());
  TAVRO_ParagraphProcess(G("中国").c_str(), 1);
  EXPECT_EQ(0u, TAVRO_ImportUserDict("missing.txt", false));  // a failure writes no error line either
  EXPECT_EQ(nLog, FileSize(LogFileName()));
  EXPECT_EQ(nErr, FileSize(ErrorFileName()));
  TAVRO_Exit();
  ASSERT_EQ(1, Start(MakeDataDir("no-key", {{"Log", coretest::kAbsent}})));
  EXPECT_TRUE(g_bLog);
  ASSERT_FALSE(m_vecLog.empty());
  EXPECT_EQ("TAVRO_Init success!", m_vecLog.back());
}

TEST_F(CoreStart, SecondStartOnAnActiveCoreChangesNothing) {
  const std::string root = MakeDataDir("twice");
  ASSERT_EQ(1, Start(root, 0));
  CPDAT* pCore = g_pCoreDict;
  EXPECT_EQ(1, Start(MakeDataDir("other"), 1));
  EXPECT_EQ(0, g_nEncodeType);
  EXPECT_EQ(pCore, g_pCoreDict);
  EXPECT_EQ(root + "/Data", g_sDataPath);
  EXPECT_NE(m_vecLog.end(), std::find(m_vecLog.begin(), m_vecLog.end(), "g_bActive=true"));
}

TEST_F(CoreStart, CallsOnAStoppedCoreGiveTheirInactiveValues) {
  ASSERT_FALSE(CoreIsActive());
  int nCount = 7;
  EXPECT_STREQ("", TAVRO_ParagraphProcess("abc", 1));
  EXPECT_EQ(nullptr, TAVRO_ParagraphProcessA("abc", &nCount, true));
  EXPECT_EQ(0, nCount);
  EXPECT_EQ(0, TAVRO_FileProcess("a.txt", "b.txt", 1));
  EXPECT_STREQ("", TAVRO_Tokenizer4IR("abc", true));
  EXPECT_EQ(nullptr, TAVRO_FinerSegment("abc"));
  EXPECT_EQ(nullptr, TAVRO_GetEngWordOrign("went"));
  EXPECT_EQ(0, TAVRO_GetParagraphProcessAWordCount("abc"));
  result_t rec[2];
  TAVRO_ParagraphProcessAW(0, rec);
  EXPECT_EQ(0, TAVRO_SetPOSmap(1));
  EXPECT_EQ(0, TAVRO_GetUniProb("abc"));
  EXPECT_EQ(0, TAVRO_IsWord("abc"));
  EXPECT_EQ(0, TAVRO_IsUserWord("abc", true));
  EXPECT_EQ(nullptr, GetActiveInstance());
  // Nothing was registered: there is no pool while the core is stopped.
  EXPECT_EQ(nullptr, g_pBufManager);
}
