// Data directories for the core's tests: a copy of the fixture data directory under the current
// directory, with a keyword blacklist and a Configure.xml written from a settings table.
#pragma once

#include <filesystem>
#include <fstream>
#include <ctime>
#include <map>
#include <vector>
#include <string>

#include "base/Log.h"
#include "dict/PDAT.h"
#include "TestUtil.h"

namespace coretest {

// Configure.xml settings of a test start: everything on that the fixture can serve, optional
// dictionaries off. A value of kAbsent leaves the key out.
inline const char* kAbsent = "\x01";
inline std::map<std::string, std::string> DefaultSettings() {
  return {{"Log", "on"},         {"TagSet", "TAVRO.map"}, {"POSDelimiter", "/"},     {"WordBoundary", "  "},
          {"Merge", "off"},      {"Person", "on"},        {"Tagger", "on"},        {"UserDictPrior", "off"},
          {"Granularity", "normal"}, {"UserDict", "off"}, {"FieldDict", "off"},    {"GranularityContorl", "off"},
          {"POS", "normal"},     {"Sentiment", "off"},    {"FinerSegCombined", "false"}};
}

inline void WriteConfigure(const std::string& sDataDir, const std::map<std::string, std::string>& settings) {
  std::string s = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Configure>\n";
  for (const auto& kv : settings) {
    if (kv.second == kAbsent) continue;
    s += "  <" + kv.first + ">" + kv.second + "</" + kv.first + ">\n";
  }
  s += "</Configure>\n";
  testutil::WriteFile(sDataDir + "/Configure.xml", s);
}

// Builds <sRoot>/Data and returns sRoot (absolute), the directory to give TAVRO_Init.
inline std::string MakeDataDir(const std::string& sRoot,
                               const std::map<std::string, std::string>& overrides = {}) {
  namespace fs = std::filesystem;
  const fs::path root = fs::absolute(sRoot);
  const fs::path data = root / "Data";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(testutil::Fixture("data"), data, fs::copy_options::recursive);
  // A keyword blacklist, so that a sound start writes no error line.
  testutil::WriteFile(root.string() + "/blacklist.txt", testutil::G("的") + "\n");
  CPDAT blacklist(0);
  blacklist.Import((root.string() + "/blacklist.txt").c_str(), nullptr);
  blacklist.Save((data / "KeyBlackList.pdat").string().c_str());
  std::map<std::string, std::string> settings = DefaultSettings();
  for (const auto& kv : overrides) settings[kv.first] = kv.second;
  WriteConfigure(data.string(), settings);
  return root.string();
}

// Copies the code tables of the build's data directory that a start with encoding 1 (UTF-8)
// needs into <sRoot>/Data; false when the build made none.
inline bool CopyUtf8CodeTables(const std::string& sRoot) {
  namespace fs = std::filesystem;
  const std::string built = std::string(PROJECT_BUILD_DIR) + "/Data/";
  for (const char* sFile : {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"}) {
    if (!fs::exists(built + sFile)) return false;
    fs::copy_file(built + sFile, sRoot + "/Data/" + sFile, fs::copy_options::overwrite_existing);
  }
  return true;
}

// Today's error and log files in the current directory (local date, as the log writer names them).
inline std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tmLocal{};
  localtime_r(&now, &tmLocal);
  char day[16];
  std::strftime(day, sizeof(day), "%Y%m%d", &tmLocal);
  return day;
}
inline std::string ErrorFileName() { return Today() + ".err"; }
inline std::string LogFileName() { return Today() + ".log"; }
inline size_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}
// The texts (time stamps removed) of the lines written to a file after its first `from` bytes.
inline std::vector<std::string> LinesSince(const std::string& path, size_t from) {
  const std::string all = testutil::Slurp(path);
  std::vector<std::string> lines;
  size_t pos = from < all.size() ? from : all.size();
  while (pos < all.size()) {
    size_t eol = all.find('\n', pos);
    if (eol == std::string::npos) eol = all.size();
    std::string line = all.substr(pos, eol - pos);
    const size_t tab = line.find("]\t");
    lines.push_back(tab != std::string::npos ? line.substr(tab + 2) : line);
    pos = eol + 1;
  }
  return lines;
}

}  // namespace coretest
