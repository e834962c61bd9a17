// The fixture data directory of the unit tests: built by the same builders as build/Data (the
// committed files must be exactly what tests/fixtures/make-data.sh makes now), and its tables hold
// what its sources say.
#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Bigram.h"
#include "ContextStat.h"
#include "PDAT.h"
#include "POS.h"
#include "POSmap.h"
#include "TagIds.h"
#include "TestUtil.h"
#include "Unigram.h"

using testutil::Fixture;
using testutil::G;
using testutil::Slurp;

// The program has to declare this itself; it hands the test's environment on to the script.
extern char** environ;

namespace {
std::string FixtureData(const std::string& name) { return Fixture("data/" + name); }
}  // namespace

TEST(FixtureData, CommittedFilesAreWhatTheBuildersMake) {
  std::string script = Fixture("make-data.sh");
  // An absolute path means the same folder whatever directory the script works in.
  std::string out = std::filesystem::absolute("regenerated").string();
  const char* argv[] = {"bash", script.c_str(), PROJECT_BUILD_DIR, out.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so 0 means that the child was started. The
  // script's own result comes only from waitpid, which must finish before the files are compared.
  ASSERT_EQ(0, posix_spawnp(&pid, "bash", nullptr, nullptr, const_cast<char**>(argv), environ));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Fixture("data"))) {
    if (!entry.is_regular_file()) continue;
    std::string rel = std::filesystem::relative(entry.path(), Fixture("data")).string();
    EXPECT_EQ(Slurp(entry.path().string()), Slurp(out + "/" + rel)) << rel << " differs: run tests/fixtures/make-data.sh";
    files++;
  }
  // The loop alone would pass if a committed file were deleted, as it only visits those present.
  // Change this number when the set of data files changes.
  EXPECT_EQ(19u, files);
}

TEST(FixtureData, TablesHoldTheirSources) {
  CPDAT dict(0);
  ASSERT_TRUE(dict.Load(FixtureData("CoreDict.pdat").c_str()));
  // The dictionary's keys are GBK, so the UTF-8 literals are converted before the lookup.
  int china = dict.Find(G("中国").c_str());
  int people = dict.Find(G("人民").c_str());
  ASSERT_EQ(17, china);  // handles follow the word list
  ASSERT_GE(people, 0);
  CUnigram unigram;
  ASSERT_TRUE(unigram.Load(FixtureData("CoreDict.unig").c_str()));
  EXPECT_EQ(12, unigram.GetFreq(china));
  EXPECT_EQ(21, unigram.GetItemCount());
  CBigram bigram(true, 0);
  ASSERT_TRUE(bigram.Load(FixtureData("BiWord.big").c_str()));
  // The handles found in the dictionary index the other tables too, so this fails if the
  // dictionary and the pair table were built from different word lists.
  EXPECT_EQ(3, bigram.GetFreq(china, people));
  CPOS pos;
  ASSERT_TRUE(pos.Load(FixtureData("CoreDict.pos").c_str()));
  EXPECT_EQ(TAG_PLACE, pos.GetPOS(china));
  int wang = dict.Find(G("王").c_str());
  EXPECT_EQ(TAG_PERSON, pos.GetMaxPOS(wang)->POS_id);
  CContextStat ctx;
  ASSERT_TRUE(ctx.Load(FixtureData("TAVRO.ctx").c_str(), false));
  CPOSmap map;
  ASSERT_TRUE(map.Load(FixtureData("TAVRO.map").c_str()));
  // The context table is indexed by tag id; the map turns the tag names into those ids.
  EXPECT_EQ(4, ctx.GetPairFrequency(map.GetID("ns"), map.GetID("n")));
  EXPECT_EQ(18, ctx.GetFrequency(map.GetID("wfs")));
  CPOS roles;
  ASSERT_TRUE(roles.Load(FixtureData("nr.role").c_str()));
  EXPECT_EQ(0, roles.GetPOS(wang));  // role S
}
