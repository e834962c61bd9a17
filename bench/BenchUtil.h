// Small helpers of the benchmark programs: the build folder they run from and whole-file reads.
#pragma once

#include <climits>
#include <cstdio>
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

}  // namespace benchutil
