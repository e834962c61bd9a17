// The library edge on its own: the guard, the handle table, the core lease and the caller's
// encoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "../core/CoreTestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"
#include "edge/EdgeCall.h"
#include "edge/HandleTable.h"

namespace {

// Checks the layer that stands between outside callers and the core, one part at a time. A call
// wrapper turns exceptions into a failure value, a table maps numbers to objects, a lease starts
// and stops the core, and a converter carries text between the caller's encoding and GBK. They
// report trouble through one last-error text, so the tests read it straight after the step that
// should have set it. That text, the environment variables and the running core outlive a single
// step, which is why the order of steps inside a test matters.
TEST(EdgeCall, ExceptionsBecomeTheFailureValueAndATextNamingTheCall) {
  struct Case {
    const char* sCall;
    std::function<int()> body;
    const char* sReason;
  };
  const Case cases[] = {
      {"Out", []() -> int { throw std::bad_alloc(); }, "bad_alloc"},
      {"Parse", []() -> int { throw std::runtime_error("unexpected token at 7"); }, "unexpected token at 7"},
      {"Odd", []() -> int { throw 42; }, "unknown exception"},
  };
  for (const Case& c : cases) {
    // Emptied on each round, so the text read below cannot be left over from the case before.
    SetLastErrorMessage("");
    EXPECT_EQ(edge::Call(c.sCall, -1, c.body), -1) << c.sCall;
    const std::string text = GetLastErrorMessage();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the first case must begin with "Out failed: ".
    EXPECT_EQ(text.rfind(std::string(c.sCall) + " failed: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.sReason), std::string::npos) << text;
  }
}

TEST(EdgeCall, ASuccessLeavesTheTextItFoundAFailureKeepsItsOwn) {
  SetLastErrorMessage("earlier failure");
  // The second argument is the failure value. The body returns 1, not 0, so the call counts as a
  // success and the text found on entry comes back over the body's note.
  EXPECT_EQ(edge::Call("Ok", 0, [] {
              SetLastErrorMessage("\n after convert result=58 bytes");
              return 1;
            }),
            1);
  EXPECT_EQ(GetLastErrorMessage(), "earlier failure");
  // Returning the failure value without throwing is also a failure, and the body's own text then
  // stays as written, with no call name put in front.
  EXPECT_EQ(edge::Call<const char*>("Fails", nullptr, []() -> const char* {
              SetLastErrorMessage("Cannot read file /x/y");
              return nullptr;
            }),
            nullptr);
  EXPECT_EQ(GetLastErrorMessage(), "Cannot read file /x/y");
  // A warning of a successful call stays when the call keeps it.
  edge::Call("Warns", 0, [] {
    SetLastErrorMessage("2 paths were not scanned");
    // Has to be called inside the body; without it the 3 returned would count as a plain success
    // and the warning would be dropped.
    edge::KeepLastError();
    return 3;
  });
  EXPECT_EQ(GetLastErrorMessage(), "2 paths were not scanned");
  // The keep belongs to that call alone.
  edge::Call("Ok", 0, [] {
    SetLastErrorMessage("note");
    return 1;
  });
  EXPECT_EQ(GetLastErrorMessage(), "2 paths were not scanned");
}

TEST(EdgeCall, AFailureDuringASuccessfulCallStaysReadable) {
  // Another call fails while this one runs (as another thread's would): its text stays.
  SetLastErrorMessage("");
  EXPECT_EQ(edge::Call("Outer", 0, [] {
              SetLastErrorMessage("note");
              // The inner call returns its failure value 0, so its text must survive even though
              // the outer call succeeds and would otherwise restore the empty text it began with.
              edge::Call("Other", 0, [] {
                SetLastErrorMessage("Cannot read file /a/b");
                return 0;
              });
              return 1;
            }),
            1);
  EXPECT_EQ(GetLastErrorMessage(), "Cannot read file /a/b");
}

TEST(EdgeCall, TheFaultSeamThrowsOnlyInTheNamedCall) {
  setenv("LIBEDGE_FAULT", "Target", 1);
  EXPECT_EQ(edge::Call("Other", 0, [] { return 1; }), 1);
  // The body would return 1, so getting 0 shows that the fault was thrown and handled like any
  // other exception.
  EXPECT_EQ(edge::Call("Target", 0, [] { return 1; }), 0);
  EXPECT_EQ(GetLastErrorMessage(), "Target failed: injected fault in Target");
  // An empty value names no call, which is enough to switch the fault off.
  setenv("LIBEDGE_FAULT", "", 1);
  EXPECT_EQ(edge::Call("Target", 0, [] { return 1; }), 1);
}

// A seam made without its variable never reads the environment again (a client's process cannot
// be made to fail by a variable set later); one made with it follows the variable.
TEST(EdgeCall, TheFaultSeamReadsTheEnvironmentOnlyWhenArmedAtItsStart) {
  const char* sVariable = "EDGETEST_FAULT";
  unsetenv(sVariable);
  // Must be built before the variable is set on the next line, since presence at construction
  // decides whether a seam is armed.
  const edge::FaultSeam disarmed(sVariable);
  // Even an empty value arms a seam; it has to exist, not to name a call.
  setenv(sVariable, "", 1);
  const edge::FaultSeam armed(sVariable);
  struct Step {
    const char* sValue;  // null: the variable removed
    bool bArmedFaults;
  };
  // The last step names the call again after the removal, showing that an armed seam stays armed
  // while its variable is gone.
  for (const Step& step : {Step{"Target", true}, Step{"", false}, Step{"Other", false}, Step{nullptr, false},
                           Step{"Target", true}}) {
    SCOPED_TRACE(step.sValue != nullptr ? step.sValue : "(removed)");
    if (step.sValue != nullptr) {
      setenv(sVariable, step.sValue, 1);
    } else {
      unsetenv(sVariable);
    }
    EXPECT_EQ(armed.Faults("Target"), step.bArmedFaults);
    EXPECT_FALSE(disarmed.Faults("Target"));
  }
  unsetenv(sVariable);
}

TEST(HandleTable, HandlesAreNeverGivenTwiceAndDeadOnesSayWhy) {
  // Numbering starts at 0. The first text is for an invalid number and takes the handle, the
  // second for an object that is gone.
  edge::HandleTable<std::string> table(0, {"Get  argument(handle %lld) is invalid!", "not init!"});
  using Found = edge::HandleTable<std::string>::Found;
  const auto a = table.Add(std::make_unique<std::string>("a"));
  const auto b = table.Add(std::make_unique<std::string>("b"));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(table.Remove(a));
  EXPECT_FALSE(table.Remove(a));
  // Numbers 0 and 1 were issued and 0 was removed, yet the next is 2, so an old copy of handle 0
  // cannot reach a newer object.
  EXPECT_EQ(table.Add(std::make_unique<std::string>("c")), 2) << "a deleted number is not given again";
  std::string seen;
  EXPECT_EQ(table.With(b, true, [&](std::string& s) { seen = s; }), Found::kLive);
  EXPECT_EQ(seen, "b");
  // The callback must not run for a dead handle, so reaching it fails the test.
  EXPECT_EQ(table.With(a, true, [&](std::string&) { ADD_FAILURE(); }), Found::kGone);
  EXPECT_EQ(GetLastErrorMessage(), "not init!");
  EXPECT_EQ(table.With(7, true, [&](std::string&) { ADD_FAILURE(); }), Found::kNever);
  EXPECT_EQ(GetLastErrorMessage(), "not init!") << "both texts, the second last";
  table.ReportInvalid(7);
  EXPECT_EQ(GetLastErrorMessage(), "Get  argument(handle 7) is invalid!");
  table.Clear(true);
  EXPECT_FALSE(table.Issued(1));
  EXPECT_EQ(table.Add(std::make_unique<std::string>("d")), 0) << "a restarted table numbers from its first";
  edge::HandleTable<std::string> documents(1, {});
  EXPECT_EQ(documents.Add(std::make_unique<std::string>("x")), 1);
  // Clearing with false empties the table but keeps counting: 1 was issued, so the next is 2.
  // Clearing with true, as above, starts again from the first number.
  documents.Clear(false);
  EXPECT_EQ(documents.Add(std::make_unique<std::string>("y")), 2);
}

TEST(CoreLease, AStartNotKeptStopsTheCoreItStartedAndNoOther) {
  const std::string root = coretest::MakeDataDir("lease");
  ASSERT_FALSE(CoreIsActive());
  {
    // The inner scope matters: the lease ends at its brace without Keep, and that is what stops
    // the core.
    edge::CoreLease lease;
    ASSERT_TRUE(lease.Start(root.c_str(), 0)) << GetLastErrorMessage();
    EXPECT_TRUE(lease.StartedHere());
  }
  EXPECT_FALSE(CoreIsActive()) << "a failed library start leaves the core stopped";
  // Started directly this time, so the leases below find a running core that is not theirs to
  // stop.
  ASSERT_EQ(TAVRO_Init(root.c_str(), 0, nullptr), 1);
  {
    edge::CoreLease lease;
    ASSERT_TRUE(lease.Start(root.c_str(), 0));
    EXPECT_FALSE(lease.StartedHere());
  }
  EXPECT_TRUE(CoreIsActive()) << "a core another library started stays";
  {
    edge::CoreLease lease;
    ASSERT_TRUE(lease.Start(root.c_str(), 0));
    lease.Keep();
  }
  EXPECT_TRUE(CoreIsActive());
  // Stops the core so that the next lease has to start one itself and can fail.
  TAVRO_Exit();
  {
    edge::CoreLease lease;
    // The folder is one level too deep, so the configuration is looked for under Data/Data.
    EXPECT_FALSE(lease.Start((root + "/Data").c_str(), 0));
  }
  const std::string text = GetLastErrorMessage();
  EXPECT_EQ(text.rfind("Cannot start from " + root + "/Data: ", 0), 0u) << text;
  EXPECT_NE(text.find(root + "/Data/Data/Configure.xml"), std::string::npos) << "names the missing file: " << text;
}

TEST(CallerCoding, ConvertsBothWaysAndNamesTheFolderItCannotLoad) {
  const std::string gbk = testutil::G("中文");
  edge::CallerCoding coding;
  ASSERT_TRUE(coding.Open(std::string(PROJECT_BUILD_DIR) + "/Data", 1, edge::CallerCoding::Plan()));
  EXPECT_EQ(coding.ToGbk("中文"), gbk);
  EXPECT_EQ(coding.FromGbk(gbk), "中文");
  // A failed open does not leave the earlier encoding 1 in force: the converter falls back to 0
  // and passes GBK through.
  EXPECT_FALSE(coding.Open("no-such-data", 2, edge::CallerCoding::Plan()));
  EXPECT_EQ(GetLastErrorMessage(), "Cannot open the code tables of encoding 2 in no-such-data");
  EXPECT_EQ(coding.Encoding(), 0);
  EXPECT_EQ(coding.ToGbk(gbk.c_str()), gbk) << "GBK as it stands";
  // Detection answers in UTF-8 without a translator; encodings outside the plan are GBK.
  edge::CallerCoding::Plan none;
  // Puts encoding 2 outside the plan, so opening it succeeds below with a folder name that holds
  // no tables.
  none.nLastTable = 0;
  ASSERT_TRUE(coding.Open("unused", -1, none));
  EXPECT_EQ(coding.FromGbk(gbk), "中文");
  ASSERT_TRUE(coding.Open("unused", 2, none));
  EXPECT_EQ(coding.FromGbk(gbk), gbk);
}

}  // namespace
