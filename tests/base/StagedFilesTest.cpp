#include "base/StagedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"

using testutil::Slurp;
using testutil::WriteFile;

namespace {

// The files of the folder, by name.
std::vector<std::string> FolderNames(const std::string& sDir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(sDir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A set of three: two targets that exist ("old a", "old b") and one that does not yet.
struct SetOfThree {
  std::string dir;
  std::vector<std::string> targets;
  explicit SetOfThree(const std::string& sDir) : dir(sDir) {
    std::filesystem::create_directory(dir);
    targets = {dir + "/a.tab", dir + "/b.tab", dir + "/c.tab"};
    WriteFile(targets[0], "old a");
    WriteFile(targets[1], "old b");
  }
  void StageAll(CStagedFiles& files) const {
    for (size_t k = 0; k < targets.size(); ++k) WriteFile(files.Stage(targets[k]), "new " + std::to_string(k));
  }
  void ExpectOld() const {
    EXPECT_EQ(Slurp(targets[0]), "old a");
    EXPECT_EQ(Slurp(targets[1]), "old b");
    EXPECT_FALSE(std::filesystem::exists(targets[2]));
    // No staged file and no second name of an old file stays behind.
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"a.tab", "b.tab"}));
  }
};

}  // namespace

TEST(StagedFiles, CommitReplacesEveryTarget) {
  SetOfThree set("whole");
  CStagedFiles files;
  set.StageAll(files);
  ASSERT_TRUE(files.Commit());
  for (size_t k = 0; k < set.targets.size(); ++k) EXPECT_EQ(Slurp(set.targets[k]), "new " + std::to_string(k));
  EXPECT_EQ(FolderNames(set.dir), (std::vector<std::string>{"a.tab", "b.tab", "c.tab"}));
  EXPECT_EQ(files.FailedIndex(), -1);
}

// A rename that fails part-way (the first, a middle one, the last) puts back every file already
// replaced: the set on disk is wholly old, and the failing target is named.
TEST(StagedFiles, FailedRenameRollsBackTheWholeSet) {
  for (int nFail = 0; nFail < 3; ++nFail) {
    SCOPED_TRACE(nFail);
    SetOfThree set("fail" + std::to_string(nFail));
    int nCall = 0;
    CStagedFiles files([&nCall, nFail](const char* sFrom, const char* sTo) {
      return nCall++ == nFail ? -1 : std::rename(sFrom, sTo);
    });
    set.StageAll(files);
    EXPECT_FALSE(files.Commit());
    EXPECT_EQ(files.FailedIndex(), nFail);
    set.ExpectOld();
  }
}

TEST(StagedFiles, MissingStagedFileReplacesNothing) {
  SetOfThree set("missing");
  CStagedFiles files;
  WriteFile(files.Stage(set.targets[0]), "new 0");
  files.Stage(set.targets[1]);  // its save never happened
  WriteFile(files.Stage(set.targets[2]), "new 2");
  EXPECT_FALSE(files.Commit());
  EXPECT_EQ(files.FailedIndex(), 1);
  set.ExpectOld();
}

TEST(StagedFiles, AbandonedSetLeavesNoStagedFile) {
  SetOfThree set("abandoned");
  {
    CStagedFiles files;
    set.StageAll(files);
  }
  set.ExpectOld();
}
