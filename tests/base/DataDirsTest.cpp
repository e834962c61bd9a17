// The data directories of a start folder: the DataPath key of its Configure.xml names where the
// shipped tables are read, and everything written goes into the start folder's own Data/.
#include "base/DataDirs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "TestUtil.h"
#include "base/Globals.h"

namespace fs = std::filesystem;

namespace {

std::string Cwd() { return fs::current_path().string(); }

// A start folder whose Data/Configure.xml has the text sConf.
std::string MakeStart(const std::string& sName, const std::string& sConf) {
  fs::create_directories(sName + "/Data");
  EXPECT_TRUE(testutil::WriteFile(sName + "/Data/Configure.xml", sConf));
  return Cwd() + "/" + sName;
}

TEST(DataDirs, TheKeyNamesTheDataDirectory) {
  struct Case {
    const char* sName;
    std::string sConf;
    std::string sExpected;  // relative to the start folder when it does not begin with "/"
  };
  const std::vector<Case> cases = {
      {"no key", "<Configure><Log>off</Log></Configure>", "Data"},
      {"empty key", "<DataPath></DataPath>", "Data"},
      {"blank key", "<DataPath>  </DataPath>", "Data"},
      {"absolute", "<Log>off</Log><DataPath>/usr/share/lexical-suite/Data</DataPath>", "/usr/share/lexical-suite/Data"},
      {"blanks and a trailing slash", "<DataPath>\n  /opt/lex/Data/ \n</DataPath>", "/opt/lex/Data"},
      {"relative to the start folder", "<DataPath>../shared/Data</DataPath>", "../shared/Data"},
      {"unclosed key", "<DataPath>/opt/lex/Data", "Data"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    const std::string sStart = MakeStart("start" + std::to_string(++n), c.sConf);
    const std::string sWanted = c.sExpected[0] == '/' ? c.sExpected : sStart + "/" + c.sExpected;
    EXPECT_EQ(SharedDataDirOf(sStart), sWanted);
  }
  // A start folder without Configure.xml reads its own Data/.
  EXPECT_EQ(SharedDataDirOf(Cwd() + "/none"), Cwd() + "/none/Data");
}

TEST(DataDirs, StartFolderSetsTheGlobals) {
  const std::string sShared = MakeStart("shared", "<Log>off</Log>");
  const std::string sStart = MakeStart("mine", "<DataPath>" + sShared + "/Data</DataPath>");
  EXPECT_EQ(SetStartFolder(sStart.c_str()), sShared + "/Data");
  EXPECT_EQ(g_sDefaultDir, sStart);
  EXPECT_EQ(g_sDataPath, sShared + "/Data");
  EXPECT_EQ(g_sStatePath, sStart + "/Data");
  EXPECT_EQ(StateDir(), sStart + "/Data");

  // Reading back: the start folder's own copy when it has one, else the data directory's.
  ASSERT_TRUE(testutil::WriteFile(sShared + "/Data/UserDict.pdat", "shipped"));
  EXPECT_EQ(StateFileToRead(g_sDataPath, "UserDict.pdat"), sShared + "/Data/UserDict.pdat");
  ASSERT_TRUE(testutil::WriteFile(sStart + "/Data/UserDict.pdat", "own"));
  EXPECT_EQ(StateFileToRead(g_sDataPath, "UserDict.pdat"), sStart + "/Data/UserDict.pdat");

  // Writing: always into the start folder, its folders made on the way.
  EXPECT_EQ(StateFileToWrite("Ordane/1_model"), sStart + "/Data/Ordane/1_model");
  EXPECT_TRUE(fs::is_directory(sStart + "/Data/Ordane"));
  EXPECT_FALSE(fs::exists(sShared + "/Data/Ordane"));

  // Without the key the data directory is both.
  EXPECT_EQ(SetStartFolder(sShared.c_str()), sShared + "/Data");
  EXPECT_TRUE(g_sStatePath.empty());
  EXPECT_EQ(StateDir(), sShared + "/Data");
  EXPECT_EQ(StateFileToRead(g_sDataPath, "UserDict.pdat"), sShared + "/Data/UserDict.pdat");
  EXPECT_EQ(StateFileToWrite("KeyBlackList.pdat"), sShared + "/Data/KeyBlackList.pdat");
  g_sDataPath.clear();
  g_sDefaultDir.clear();
}

TEST(DataDirs, WriteFailureNamesThePathAndTheReason) {
  errno = EACCES;
  EXPECT_EQ(WriteFailure("/usr/share/x/FieldDict.pdat"), "Cannot write /usr/share/x/FieldDict.pdat: Permission denied");
  errno = 0;
  EXPECT_EQ(WriteFailure("/tmp/y"), "Cannot write /tmp/y");
}

}  // namespace
