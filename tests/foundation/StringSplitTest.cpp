/*
 * Replaces substrings in place and checks both the returned number of replacements and the text
 * left behind, for ordinary, empty, null and overlong search strings.
 */
#include "StringSplit.h"

#include <gtest/gtest.h>

TEST(ReplaceSubstr, Table) {
  struct Case {
    std::string text;
    const char* from;
    const char* to;
    std::string expect;
    size_t count;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa", 3},  // replacements never chain
      {"a_b_c", "_", " ", "a b c", 2},
      {"abc", "", "x", "abc", 0},
      {"abc", nullptr, "x", "abc", 0},
      {"", "a", "b", "", 0},
      {"abcabc", "bc", "", "aa", 2},
      {"abc", "abcd", "x", "abc", 0},
  };
  for (auto& c : cases) {
    // Works on a copy, so a failure message still shows the original text.
    std::string s = c.text;
    EXPECT_EQ(gfn_vReplaceSubstr(s, c.from, c.to), c.count) << c.text;
    EXPECT_EQ(s, c.expect) << c.text;
  }
}
