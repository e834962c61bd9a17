// The similarity library's start and calls (src/parisol/ParisolLibrary.h), linked as they stand:
// a start that cannot take the caller's encoding leaves no core behind, texts in the caller's
// encoding are brought into GBK once, and the calls before a start or on a null text answer 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/CoreTestUtil.h"
#include "ParisolLibrary.h"
#include "TestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"

namespace {

using testutil::G;

// Holds in whatever order the tests of this program run, because the others end with
// parisol::Exit; a core left active by one of them would stop this test at its first line.
TEST(ParisolEngine, CallsBeforeTheStartAnswerNothing) {
  ASSERT_FALSE(CoreIsActive());
  EXPECT_EQ(parisol::ComputeSim("天地", "天地", 1), 0);
  EXPECT_FALSE(parisol::Exit()) << "no core to stop";
  // With no start behind it, the library's error text is expected to be the core's own, character
  // for character.
  EXPECT_STREQ(parisol::LastError(), GetLastErrorMessage().c_str());
}

// sCharset stays null for the cases that do not start: the loop leaves them before it converts a
// text.
struct StartCase {
  const char* sName;
  int nEncoding;
  bool bCodeTables;     // the UTF-8 code tables are in the data directory
  bool bStarts;
  const char* sCharset;  // of the caller's texts
};

TEST(ParisolEngine, StartTakesTheEncodingOrLeavesNoCore) {
  const std::vector<StartCase> cases = {
      {"GBK", 0, false, true, "CP936"},
      {"UTF-8 with its code tables", 1, true, true, "UTF-8"},
      {"UTF-8 without its code tables", 1, false, false, nullptr},
      {"detection without its model", -1, false, false, nullptr},
  };
  const std::string text1 = "天地人和。天下大同。";
  const std::string text2 = "天地玄黄。人和。";
  // Negative means not yet set. The first case that starts, GBK, stores its similarity here, and
  // the UTF-8 case is then held to the same value, so a conversion that is skipped or done twice
  // would show as a difference.
  double reference = -1;
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.sName);
    // The third case follows one that copied the code tables and still counts on their absence, so
    // the directory must come without them on each call, although the name is the same.
    const std::string root = coretest::MakeDataDir("parisol-start");
    if (c.bCodeTables) ASSERT_TRUE(coretest::CopyUtf8CodeTables(root));
    ASSERT_EQ(parisol::Init(root.c_str(), c.nEncoding), c.bStarts ? 1 : 0) << parisol::LastError();
    EXPECT_EQ(g_nEncodeType, 0) << "the core runs in GBK whatever the caller's encoding";
    if (!c.bStarts) {
      EXPECT_FALSE(CoreIsActive()) << "a start that failed after the core's stops the core again";
      EXPECT_STRNE(parisol::LastError(), "");
      // No Exit here: the failed start has already stopped the core, and the next case can start
      // afresh.
      continue;
    }
    const std::string a = testutil::Iconv(text1, "UTF-8", c.sCharset);
    const std::string b = testutil::Iconv(text2, "UTF-8", c.sCharset);
    const double sim = parisol::ComputeSim(a.c_str(), b.c_str(), 1);
    EXPECT_GT(sim, 0);
    EXPECT_LT(sim, 1);
    if (reference < 0) reference = sim;
    EXPECT_DOUBLE_EQ(sim, reference) << "the same texts in another encoding";
    EXPECT_DOUBLE_EQ(parisol::ComputeSim(a.c_str(), a.c_str(), 1), 1);
    EXPECT_EQ(parisol::ComputeSim(nullptr, b.c_str(), 1), 0);
    EXPECT_EQ(parisol::ComputeSim(a.c_str(), nullptr, 1), 0);
    // Each case must stop its core, since the next one calls Init again with another directory and
    // encoding.
    EXPECT_TRUE(parisol::Exit());
    EXPECT_FALSE(CoreIsActive());
  }
}

TEST(ParisolEngine, AFileThatCannotBeReadIsTheFailure) {
  const std::string root = coretest::MakeDataDir("parisol-file");
  ASSERT_EQ(parisol::Init(root.c_str(), 0), 1) << parisol::LastError();
  ASSERT_TRUE(testutil::WriteFile("one.txt", G("天地人和。")));
  // A similarity lies between 0 and 1, so -1 cannot be taken for one; Unreadable tells it from the
  // 0 of two texts with nothing in common.
  const double dMissing = parisol::ComputeSimFile("one.txt", "no-such-file.txt", 1);
  EXPECT_EQ(dMissing, -1);
  EXPECT_TRUE(parisol::Unreadable(dMissing));
  // Read straight after the failing call, before the next comparison, and it names the file that
  // failed, here the second argument.
  EXPECT_STREQ(parisol::LastError(), "Fail read file no-such-file.txt");
  const double dSame = parisol::ComputeSimFile("one.txt", "one.txt", 1);
  EXPECT_DOUBLE_EQ(dSame, 1);
  EXPECT_FALSE(parisol::Unreadable(dSame));
  EXPECT_FALSE(parisol::Unreadable(0)) << "no similarity is an answer";
  EXPECT_TRUE(parisol::Exit());
}

}  // namespace
