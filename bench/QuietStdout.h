// Benchmark helper: silences the standard output of the tables' builds (progress lines).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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
