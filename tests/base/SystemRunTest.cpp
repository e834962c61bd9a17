/*
 * Runs real programs through system_run and checks the returned status, the last error text and
 * the log lines. An argument list goes in, and the program's exit status comes back, or -1 when
 * nothing could be started. Files are created under relative names, so the tests need a writable
 * working directory.
 */
#include "base/SystemRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "base/Log.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using testutil::Slurp;

TEST(SystemRun, ReturnsTheProgramsStatus) {
  struct Case {
    std::vector<std::string> argv;
    int status;
  } cases[] = {
      {{"true"}, 0},
      {{"false"}, 1},
      {{"/bin/sh", "-c", "exit 7"}, 7},
      {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
      {{"/no/such/program"}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    // A program ended by a signal reports 128 plus the signal number, so kill -9 gives 137. The
    // message guards against the empty list, on which back() is undefined.
    EXPECT_EQ(system_run(c.argv), c.status) << (c.argv.empty() ? "" : c.argv.back());
  }
}

TEST(SystemRun, WaitsForTheOutputFile) {
  // The file is written only after the pause, so a call that returned early would leave it missing
  // or incomplete for the next check.
  EXPECT_EQ(system_run({"/bin/sh", "-c", "sleep 0.2; printf complete > late.txt"}), 0);
  EXPECT_EQ(Slurp("late.txt"), "complete");
}

TEST(SystemRun, ArgumentsAreNeverInterpretedByAShell) {
  // Each substitution would create its own file if a shell read the name; the name holds no slash,
  // so touch can create it literally.
  const std::string name = "a\"; touch pwned; echo \"$(touch pwned2)`touch pwned3` 'q' \\ *";
  EXPECT_EQ(system_run({"touch", name}), 0);
  EXPECT_TRUE(fs::exists(name));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  EXPECT_FALSE(fs::exists("pwned3"));
}

TEST(SystemRun, LastErrorTextAndLogLines) {
  EXPECT_EQ(system_run({"touch", "progress.txt"}), 0);
  EXPECT_EQ(GetLastErrorMessage(), "touch progress.txt start! End!");
  testing::internal::CaptureStderr();
  EXPECT_EQ(system_run({"/no/such/program", "x"}), -1);
  testing::internal::GetCapturedStderr();
  const std::string text = GetLastErrorMessage();
  EXPECT_EQ(text.rfind("error in fork!", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 5), " End!");
}

TEST(SystemRun, SecretsNeverAppearInLogsOrTraces) {
  WriteLog("fix the log directory");
  const std::string secret = "pa55-w0rd-xyz";
  testing::internal::CaptureStderr();
  // The marks run parallel to argv, and a true entry is logged as *** in place of the argument.
  const std::vector<bool> marks = {false, false, false, true};
  // After -c and its script, sh takes the next argument as $0, so the secret is passed without
  // changing the exit status.
  EXPECT_EQ(system_run({"/bin/sh", "-c", "exit 3", ("-p" + secret)}, &marks), 3);
  const std::vector<bool> second = {false, true};
  // A failed start builds its own error text, which must hide the marked argument as well.
  EXPECT_EQ(system_run({"/no/such/program", secret}, &second), -1);
  const std::string trace = testing::internal::GetCapturedStderr();
  std::string logs;
  for (const auto& e : fs::directory_iterator(g_sLogPath)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".log" || ext == ".err")) logs += Slurp(e.path().string());
  }
  EXPECT_EQ(logs.find(secret), std::string::npos);
  EXPECT_EQ(trace.find(secret), std::string::npos);
  EXPECT_EQ(GetLastErrorMessage().find(secret), std::string::npos);
  EXPECT_NE(logs.find("/bin/sh -c exit 3 *** start!"), std::string::npos) << logs;
  EXPECT_NE(logs.find("/bin/sh -c exit 3 *** ended with status 3"), std::string::npos) << logs;
  // A library writes nothing to the standard streams.
  EXPECT_EQ(trace, "");
}
