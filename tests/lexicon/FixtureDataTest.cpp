// The fixture data directory of the unit tests: built by the same builders as build/Data (the
// committed files must be exactly what tests/fixtures/make-data.sh makes now), and its tables hold
// what its sources say.
#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/ContextStat.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/TagIds.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"

using testutil::Fixture;
using testutil::G;
using testutil::Slurp;

// POSIX leaves this declaration to the program. It is handed to the child process so that it runs
// with the same environment, PATH included.
extern char** environ;

namespace {
std::string FixtureData(const std::string& name) { return Fixture("data/" + name); }

// Runs a program with an argument vector; true when it exits with 0.
bool RunProgram(std::vector<std::string> args) {
  // The pointers refer into args, which is a copy owned by this call, so they stay valid until the
  // child has started. The null pointer at the end is required to mark the end of the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Returns an error number directly, with 0 for success, and searches PATH, so a bare name such
  // as bash works.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // The exit code has meaning only after a normal exit, so WIFEXITED is tested first. A child
  // ended by a signal counts as a failure.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Lextable() { return std::string(PROJECT_BUILD_DIR) + "/tools/lextable"; }
}  // namespace

TEST(FixtureData, CommittedFilesAreWhatTheBuildersMake) {
  // An absolute path keeps the output in the test's directory whatever directory the script works
  // in.
  std::string out = std::filesystem::absolute("regenerated").string();
  ASSERT_TRUE(RunProgram({"bash", Fixture("make-data.sh"), PROJECT_BUILD_DIR, out}));
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Fixture("data"))) {
    if (!entry.is_regular_file()) continue;
    std::string rel = std::filesystem::relative(entry.path(), Fixture("data")).string();
    // Files are paired by their path relative to the data directory, so one in a subdirectory is
    // compared with its counterpart there.
    EXPECT_EQ(Slurp(entry.path().string()), Slurp(out + "/" + rel)) << rel << " differs: run tests/fixtures/make-data.sh";
    files++;
  }
  // The fixed count keeps the loop from passing on an empty or incomplete directory. It has to
  // change whenever a fixture file is added or removed.
  EXPECT_EQ(21u, files);
}

TEST(FixtureData, TablesHoldTheirSources) {
  CPDAT dict(0);
  ASSERT_TRUE(dict.Load(FixtureData("CoreDict.pdat").c_str()));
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
  // The order matters: this is the count of 人民 directly after 中国.
  EXPECT_EQ(3, bigram.GetFreq(china, people));
  CPOS pos;
  ASSERT_TRUE(pos.Load(FixtureData("CoreDict.pos").c_str()));
  EXPECT_EQ(TAG_PLACE, pos.GetPOS(china));
  int wang = dict.Find(G("王").c_str());
  // 王 has two records, n with count 1 and nr with count 2, so the most frequent one is the person
  // tag.
  EXPECT_EQ(TAG_PERSON, pos.GetMaxPOS(wang)->POS_id);
  CContextStat ctx;
  ASSERT_TRUE(ctx.Load(FixtureData("TAVRO.ctx").c_str(), false));
  CPOSmap map;
  ASSERT_TRUE(map.Load(FixtureData("TAVRO.map").c_str()));
  // Ids are taken from the map by name, so the check holds even if the tags are renumbered.
  EXPECT_EQ(4, ctx.GetPairFrequency(map.GetID("ns"), map.GetID("n")));
  EXPECT_EQ(18, ctx.GetFrequency(map.GetID("wfs")));
  CPOS roles;
  ASSERT_TRUE(roles.Load(FixtureData("nr.role").c_str()));
  EXPECT_EQ(0, roles.GetPOS(wang));  // role S
}

TEST(FixtureData, ExportsListTheTablesInText) {
  std::string words = Fixture("data-src/words.txt");
  ASSERT_TRUE(RunProgram({Lextable(), "-u", "export", "pos", FixtureData("CoreDict.pdat"), words, FixtureData("CoreDict.pos"),
                   "pos.txt", FixtureData("TAVRO.map")}));
  std::string pos = Slurp("pos.txt");
  // Position 0 requires the listing to begin with these lines; the later checks only need their
  // text to occur somewhere.
  EXPECT_EQ(0u, pos.find(G("始##始\tbos\t20\n末##末\teos\t20\n")));
  EXPECT_NE(std::string::npos, pos.find(G("王\tn\t1\n王\tnr\t2\n")));
  ASSERT_TRUE(RunProgram({Lextable(), "-u", "export", "bigram", FixtureData("CoreDict.pdat"), words, FixtureData("BiWord.big"),
                   "big.txt"}));
  EXPECT_NE(std::string::npos, Slurp("big.txt").find(G("中国\t人民\t3\n")));
  ASSERT_TRUE(RunProgram({Lextable(), "-u", "export", "unigram", FixtureData("CoreDict.pdat"), words,
                   FixtureData("CoreDict.unig"), "unig.txt"}));
  EXPECT_EQ(0u, Slurp("unig.txt").find(G("的\t30\n")));
  ASSERT_TRUE(RunProgram({Lextable(), "export", "fsa", FixtureData("nr.fsa"), "fsa.txt"}));
  // The machine has 23 inputs, matching the table length of 23 in nr.ctx below: both are indexed
  // by the same name roles.
  EXPECT_EQ(0u, Slurp("fsa.txt").find("state count\n11\ninput size\n23\nAccepted State\n3\t6\t9\t10\t\n"));
  ASSERT_TRUE(RunProgram({Lextable(), "export", "ctx", FixtureData("nr.ctx"), "ctx.txt"}));
  EXPECT_EQ(0u, Slurp("ctx.txt").find("Total frequency=18:\nTable Len=23\n"));
  // A tag table is not a valid state machine, so the tool must exit with an error. The successful
  // runs above show that the tool itself starts.
  EXPECT_FALSE(RunProgram({Lextable(), "export", "fsa", FixtureData("CoreDict.pos"), "bad.txt"}));
}
