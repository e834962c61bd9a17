// Helpers of the scanner tests: a private folder per test and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestUtil.h"

namespace scannertest {

// A fresh folder below the test process's folder, removed when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::current_path() / "t-XXXXXX").string();
    const char* made = mkdtemp(tmpl.data());
    if (made != nullptr) m_sPath = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(m_sPath, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_sPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder followed by "/" and the name.
  std::string operator/(const std::string& sName) const { return m_sPath + "/" + sName; }
  const std::string& Path() const { return m_sPath; }

 private:
  std::string m_sPath;
};

}  // namespace scannertest
