#include "base/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Globals.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using testutil::Slurp;

namespace {

std::string Today() {
  char day[16];
  time_t t = time(nullptr);
  struct tm tmLocal {};
  localtime_r(&t, &tmLocal);
  strftime(day, sizeof(day), "%Y%m%d", &tmLocal);
  return day;
}

std::string FreshDir(const std::string& name) {
  fs::remove_all(name);
  fs::create_directories(name);
  return name;
}

}  // namespace

TEST(Log, LineFormatAndLogErrSplit) {
  const std::string dir = FreshDir("logfmt");
  WriteLog("plain line", dir.c_str());
  WriteError("error line", dir.c_str());
  WriteLog("flagged error", dir.c_str(), true);
  const std::string log = Slurp(dir + "/" + Today() + ".log");
  const std::string err = Slurp(dir + "/" + Today() + ".err");
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\tplain line\n)"))) << log;
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\terror line\n\[[-0-9: ]+\]\tflagged error\n)")))
      << err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(Log, TrailingSlashGivesOneSeparator) {
  const std::string dir = FreshDir("slash");
  WriteLog("one", "slash");
  WriteLog("two", "slash/");
  const std::string log = Slurp(dir + "/" + Today() + ".log");
  EXPECT_NE(log.find("\tone\n"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A line whose folder cannot be written is lost without a word: the standard streams belong to
// the libraries' caller. (A folder below a plain file cannot be made even by root.)
TEST(Log, UnwritableFolderPrintsNothing) {
  ASSERT_TRUE(testutil::WriteFile("plain-file", "x"));
  for (const char* sDir : {"missing/dir", "missing/dir/", "plain-file", "plain-file/logs"}) {
    SCOPED_TRACE(sDir);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    WriteLog("lost line", sDir);
    WriteError("lost error", sDir);
    ReportError("reported", sDir);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(GetLastErrorMessage(), "reported") << "the failure stays readable";
  }
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_EQ(Slurp("plain-file"), "x");
}

TEST(Log, SwitchedOffWritesNothing) {
  const std::string dir = FreshDir("logoff");
  g_bLog = false;
  WriteLog("a", dir.c_str());
  WriteError("b", dir.c_str());
  ReportError("c", dir.c_str());
  testing::internal::CaptureStdout();
  WriteLog("d", "missing/dir");
  const std::string out = testing::internal::GetCapturedStdout();
  g_bLog = true;
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(out, "");
  EXPECT_EQ(GetLastErrorMessage(), "c");  // the last-error text does not depend on logging
}

TEST(Log, DirectoryFixedByFirstWrite) {
  const std::string saved = g_sLogPath;
  const fs::path home = fs::current_path();
  FreshDir("first");
  FreshDir("second");
  g_sLogPath.clear();
  ASSERT_EQ(chdir("first"), 0);
  WriteLog("one");
  ASSERT_EQ(chdir("../second"), 0);
  WriteLog("two");
  WriteError("three", "");  // an empty directory means the log directory, never the root
  fs::current_path(home);
  EXPECT_EQ(fs::path(g_sLogPath), home / "first");
  g_sLogPath = saved;
  const std::string log = Slurp("first/" + Today() + ".log");
  EXPECT_NE(log.find("\tone\n"), std::string::npos);
  EXPECT_NE(log.find("\ttwo\n"), std::string::npos);
  EXPECT_NE(Slurp("first/" + Today() + ".err").find("\tthree\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty("second"));
}

TEST(Log, StreamForm) {
  FILE* fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  g_bLog = false;  // ignored by this form
  WriteLog(fp, "to stream");
  g_bLog = true;
  rewind(fp);
  char buf[128] = {};
  size_t n = fread(buf, 1, sizeof(buf) - 1, fp);
  fclose(fp);
  EXPECT_TRUE(std::regex_match(std::string(buf, n), std::regex(R"(\[[-0-9: ]{19}\] to stream\n)"))) << buf;

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  WriteLog(static_cast<FILE*>(nullptr), "no stream");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Log, ReportErrorSetsTextAndWritesErrorLine) {
  const std::string dir = FreshDir("report");
  ReportError("Fail read file x.pdat", dir.c_str());
  EXPECT_EQ(GetLastErrorMessage(), "Fail read file x.pdat");
  EXPECT_NE(Slurp(dir + "/" + Today() + ".err").find("\tFail read file x.pdat\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/" + Today() + ".log"));
}

TEST(Log, RelativeDirectoryFollowsTheCurrentDirectory) {
  // A thread keeps the file of an absolute directory open; a relative one must be looked up again
  // after a change of directory.
  const fs::path home = fs::current_path();
  FreshDir("a/logs");
  FreshDir("b/logs");
  ASSERT_EQ(chdir("a"), 0);
  WriteLog("in a", "logs");
  ASSERT_EQ(chdir("../b"), 0);
  WriteLog("in b", "logs");
  fs::current_path(home);
  EXPECT_EQ(Slurp("a/logs/" + Today() + ".log").find("in b"), std::string::npos);
  EXPECT_NE(Slurp("b/logs/" + Today() + ".log").find("\tin b\n"), std::string::npos);
}

// A thread keeps its log file open between lines. A file deleted or replaced gets no further line,
// even within the same second: the next one goes to the file the path names then. A file renamed
// away is let go at the next second (its lines until then are in the renamed file).
TEST(Log, LineAfterTheFileWasReplacedGoesToTheNewFile) {
  struct Case {
    const char* sName;
    std::function<void(const fs::path& file, const fs::path& aside)> change;
    bool bNextSecond;  // the second line is written in a later second than the first
  };
  const auto remake = [](const fs::path& f) { ASSERT_TRUE(testutil::WriteFile(f.string(), "")); };
  const std::vector<Case> cases = {
      {"deleted", [](const fs::path& f, const fs::path&) { fs::remove(f); }, false},
      {"deleted and made again", [&](const fs::path& f, const fs::path&) { fs::remove(f); remake(f); }, false},
      {"replaced by a rename over it", [&](const fs::path& f, const fs::path& a) { remake(a); fs::rename(a, f); }, false},
      {"its folder removed and made again",
       [](const fs::path& f, const fs::path&) {
         fs::remove_all(f.parent_path());
         fs::create_directories(f.parent_path());
       },
       false},
      {"renamed away", [](const fs::path& f, const fs::path& a) { fs::rename(f, a); }, true},
      {"renamed away and made again", [&](const fs::path& f, const fs::path& a) { fs::rename(f, a); remake(f); }, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.sName);
    const fs::path dir = fs::current_path() / FreshDir("replaced" + std::to_string(i));
    const fs::path file = dir / (Today() + ".log");
    const fs::path aside = fs::current_path() / ("aside" + std::to_string(i));
    WriteLog("first line", dir.c_str());
    const time_t tFirst = time(nullptr);
    ASSERT_NE(Slurp(file.string()).find("\tfirst line\n"), std::string::npos);
    c.change(file, aside);
    // Waits on the clock itself, not for a fixed time.
    while (c.bNextSecond && time(nullptr) <= tFirst) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WriteLog("second line", dir.c_str());
    const std::string now = Slurp(file.string());
    EXPECT_NE(now.find("\tsecond line\n"), std::string::npos) << now;
    EXPECT_EQ(now.find("first line"), std::string::npos) << now;
    if (fs::exists(aside)) {
      EXPECT_EQ(Slurp(aside.string()).find("second line"), std::string::npos) << "the old file got no line";
    }
  }
}

TEST(LogConcurrency, LinesOfManyThreadsArriveWhole) {
  const std::string dir = (fs::current_path() / FreshDir("many")).string();
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&dir, t] {
      for (int i = 0; i < kLines; ++i) WriteLog("thread " + std::to_string(t) + " line " + std::to_string(i), dir.c_str());
    });
  }
  for (std::thread& th : threads) th.join();
  std::istringstream log(Slurp(dir + "/" + Today() + ".log"));
  std::vector<int> next(kThreads, 0);
  std::string line;
  const std::regex form(R"(\[[-0-9: ]{19}\]\tthread (\d) line (\d+))");
  while (std::getline(log, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(next[t]++, std::stoi(m[2]));  // each thread's lines in order, none lost
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << t;
}
