// Helpers of the encoding tests: iconv conversions that must succeed, and comparisons of texts too
// big to print.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/IconvConvert.h"

namespace codetran_test {

// The text converted by iconv; a failed conversion fails the test.
inline std::string Conv(const std::string& text, const char* from, const char* to) {
  std::string out;
  EXPECT_TRUE(ConvertCodeSet(text, from, to, out)) << from << " -> " << to;
  return out;
}

// Offset of the first differing byte, or kSame when the texts are equal.
constexpr size_t kSame = std::string::npos;
inline size_t FirstDiff(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? kSame : n;
}

}  // namespace codetran_test
