// Small helpers of the benchmark programs: the build folder they run from, whole-file reads and a
// silenced standard output.
#pragma once

#include <fcntl.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchutil {

// The build folder: the parent of the folder that holds the running program (build/bench).
inline std::string BuildDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  const std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir.substr(0, dir.find_last_of('/'));
}

// A private data folder: links to every entry of the build's data folder.
inline void LinkBuildData(const std::string& data) {
  std::filesystem::create_directories(data);
  for (const auto& entry : std::filesystem::directory_iterator(BuildDir() + "/Data"))
    std::filesystem::create_symlink(entry.path(), data + "/" + entry.path().filename().string());
}

// A whole file as bytes ("" when it cannot be read).
inline std::string Slurp(const std::string& file) {
  std::string s;
  FILE* fp = std::fopen(file.c_str(), "rb");
  if (fp == nullptr) return s;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
  std::fclose(fp);
  return s;
}

// A line of the 1998 corpus ("<id> word/tag word/tag ...", GBK) as plain text without the marks;
// onWord(word, tag) sees every word.
template <typename OnWord>
std::string CorpusPlainLine(const std::string& line, OnWord onWord) {
  std::string plain;
  std::istringstream words(line);
  bool first = true;
  for (std::string w; words >> w;) {
    if (first) {  // the date-and-number mark that opens every line
      first = false;
      continue;
    }
    const size_t slash = w.rfind('/');
    const std::string tag = slash == std::string::npos ? std::string() : w.substr(slash + 1);
    if (slash != std::string::npos) w.erase(slash);
    if (!w.empty() && w[0] == '[') w.erase(0, 1);
    onWord(w, tag);
    plain += w;
  }
  return plain;
}
inline std::string CorpusPlainLine(const std::string& line) {
  return CorpusPlainLine(line, [](const std::string&, const std::string&) {});
}

// Sends the standard output to /dev/null while it lives (the map build prints progress lines).
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    m_saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (m_saved >= 0) {
      dup2(m_saved, 1);
      close(m_saved);
    }
  }

 private:
  int m_saved = -1;
};

}  // namespace benchutil
