// Test entry point: the process runs in a fresh temporary directory, and every test in a fresh
// folder of its own inside it, removed when the test ends, so that no test sees the files another
// left behind, whichever tests a process runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The log directory of the core, fixed by its first log line to the current directory. Test
// programs that link the core get it reset for every test, so that each test's log and error
// files land in that test's own folder; the others (they load the libraries) have none.
extern std::string g_sLogPath __attribute__((weak));

namespace {

class PerTestDirectory : public ::testing::EmptyTestEventListener {
 public:
  explicit PerTestDirectory(std::string home) : m_sHome(std::move(home)) {}

  void OnTestStart(const ::testing::TestInfo& /*info*/) override {
    m_sDir = m_sHome + "/test-" + std::to_string(++m_nTests);
    std::error_code ec;
    std::filesystem::create_directory(m_sDir, ec);
    if (ec || chdir(m_sDir.c_str()) != 0) {
      std::fprintf(stderr, "cannot make the test folder %s\n", m_sDir.c_str());
      std::exit(2);
    }
    if (&g_sLogPath != nullptr) g_sLogPath.clear();
  }

  void OnTestEnd(const ::testing::TestInfo& /*info*/) override {
    if (chdir(m_sHome.c_str()) != 0) std::exit(2);
    if (&g_sLogPath != nullptr) g_sLogPath.clear();
    std::error_code ec;
    std::filesystem::remove_all(m_sDir, ec);
  }

 private:
  const std::string m_sHome;
  std::string m_sDir;
  long m_nTests = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Arms the fault seam of the libraries' edge (edge/EdgeCall.h), which reads its variable at
  // every call only when it existed at the first: empty, it names no call.
  setenv("LIBEDGE_FAULT", "", 0);
  std::string tmpl = (std::filesystem::temp_directory_path() / "lextest-XXXXXX").string();
  char* dir = mkdtemp(tmpl.data());
  if (dir == nullptr || chdir(dir) != 0) {
    return 2;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestDirectory(dir));
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return rc;
}
