// Test entry point: runs the whole process inside a fresh temporary directory and removes it after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string tmpl = (std::filesystem::temp_directory_path() / "lextest-XXXXXX").string();
  char* dir = mkdtemp(tmpl.data());
  if (dir == nullptr || chdir(dir) != 0) {
    return 2;
  }
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return rc;
}
