#include "text/TextMatch.h"

#include <gtest/gtest.h>

#include "TestUtil.h"

using testutil::G;

TEST(ComputeSim, Table) {
  struct Case {
    const char* a;
    const char* b;
    double expect;
  } cases[] = {
      {nullptr, nullptr, 1},
      {"", "", 1},
      {"abc", "", 0},
      {"abc", nullptr, 0},
      {"", "abc", 0.5},
      {nullptr, "abc", 0.5},
      {"ABC", "abc", 1},
      {"abc", "xabcx", 0.6},
      // a at 1 = 0 + its length (1), b right after it (1), x missing: 2 / 4 * 2 / 3
      {"abx", "zabz", 2.0 / 4 * 2.0 / 3},
      // a at 1 (1), b found later but not right after it (0.9): 1.9 / 4 * 1.9 / 2
      {"ab", "xaxb", 1.9 / 4 * 1.9 / 2},
      // a at 1 (1), b found only before it (0.6): 1.6 / 2 * 1.6 / 2
      {"ab", "ba", 1.6 / 2 * 1.6 / 2},
  };
  for (auto& c : cases) {
    EXPECT_NEAR(ComputeSim(c.a, c.b), c.expect, 1e-12) << (c.a ? c.a : "null") << "/" << (c.b ? c.b : "null");
  }
  // Two-byte characters count by their length: 中 adjacent at 2 (2), 国 missing.
  const std::string a = G("中国");
  const std::string b = G("在中文");
  EXPECT_NEAR(ComputeSim(a.c_str(), b.c_str()), 2.0 / 6 * 2.0 / 4, 1e-12);
}

TEST(PrefixMatch, SkipsLayoutBlanks) {
  std::string p;
  EXPECT_EQ(prefixMatch("ab c\r\nd", "a b cdx", p), 4u);
  EXPECT_EQ(p, "abcd");
  EXPECT_EQ(prefixMatch("xyz", "abc", p), 0u);
  EXPECT_EQ(p, "");
  EXPECT_EQ(prefixMatch("ab", nullptr, p), 0u);
}

TEST(StrLocate, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    int offset;
    int result;
    size_t start;
    size_t end;
    int offsetAfter;
  } cases[] = {
      {"xx hello world", "hello", 0, 0, 3, 8, 0},
      {"xx he llo\nworld", "hel lo w", 0, 0, 3, 11, 0},
      {"hhhello", "hello", 0, 0, 2, 7, 0},           // restarts at the next 'h'
      {"hello hello", "hello", 2, 0, 6, 11, 2},
      {"abc", "xyz", 0, -1, 0, 0, 0},
      {"abc hel", "hello", 0, 3, 4, 7, -7},         // the text ran out after 3 pattern bytes
      {"abc", "   ", 0, -1, 0, 0, 0},
      {"hello", "hello", -5, 0, 0, 5, -5},
  };
  for (auto& c : cases) {
    size_t start = 99;
    size_t end = 99;
    int offset = c.offset;
    EXPECT_EQ(StrLocate(c.text, c.pattern, start, end, offset), c.result) << c.text;
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
    EXPECT_EQ(offset, c.offsetAfter) << c.text;
  }
}

TEST(StrMatch, ToleratesLayoutTagsAndMarks) {
  struct Case {
    const char* a;
    const char* b;
    int maxLen;
    bool expect;
    size_t start;
  } cases[] = {
      {"Hello  world", "Hello world", -1, true, 0},
      {"<b>Hello</b> world", "Hello [1]world", -1, true, 0},
      {"abc", "xyz", -1, false, 0},
      {"world", "Hello world", -1, true, 6},       // found inside the second text
      {"Hello there", "Hello world", -1, true, 0},  // more than 3 ASCII bytes matched before the difference
      {"Hel!", "Hex", -1, false, 0},               // only "He" matched
      {"ab", "ax", -1, false, 0},                   // short first text
      {"wor", "abc world", 2, true, 4},
      {"", "x", -1, false, 0},
  };
  for (auto& c : cases) {
    size_t start = 99;
    EXPECT_EQ(StrMatch(c.a, c.b, start, c.maxLen), c.expect) << c.a << " / " << c.b;
    EXPECT_EQ(start, c.start) << c.a << " / " << c.b;
  }
}
