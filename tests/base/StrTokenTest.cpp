/*
 * Checks that CStrToken cuts a writable line into tokens in place, one per call, and has put the
 * line's bytes back once the walk is over. The first call passes the line and later calls pass
 * null to go on, so the object carries the position between calls. Walk drives that loop for the
 * table, while the other tests step by hand to look at separators, the output flag and the line
 * end.
 */
#include "base/StrToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the whole line and returns the tokens; the buffer must come back unchanged.
std::vector<std::string> Walk(std::string& text, const char* delims, bool english) {
  const std::string before = text;
  CStrToken token(english);
  std::vector<std::string> out;
  for (char* t = token.GetToken(text.data(), nullptr, delims); t != nullptr;
       t = token.GetToken(nullptr, nullptr, delims)) {
    // The token is copied at once: t points into text, and the NUL that ends it there is gone when
    // the line is restored.
    out.emplace_back(t);
  }
  EXPECT_EQ(text, before) << "buffer not restored";
  return out;
}

}  // namespace

TEST(StrToken, Table) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    const char* delims;
    bool english;
    V expect;
  } cases[] = {
      {"a  b", " ", false, {"a", "b"}},
      {"3,900 items, 2,1", " ,", true, {"3,900", "items", "2,1"}},
      {"3,900 items, 2,1", " ,", false, {"3", "900", "items", "2", "1"}},
      {"  x y\tz", "\t", false, {"x y", "z"}},  // leading blanks skipped, inner ones kept
      {"e.g. end..x", " .", true, {"e.g", "end", "x"}},
      {"a#b##c#", "#", false, {"a", "b", "c"}},
      {"", " ", false, {}},
      {" \t\r ", " ", false, {}},
      {"word", "", false, {"word"}},
      {"a,b", nullptr, false, {"a,b"}},
  };
  for (auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(Walk(text, c.delims, c.english), c.expect) << c.text;
  }
}

TEST(StrToken, SeparatorsAfterTokenAndEndFlag) {
  std::string text = "ab, \tcd";
  CStrToken token(false);
  char* t = token.GetToken(text.data(), nullptr, ",");
  ASSERT_STREQ(t, "ab");
  EXPECT_FALSE(token.IsOutputSep());
  // The whole run after "ab" is collected, blank and tab included, although only the comma was
  // passed as a delimiter.
  EXPECT_EQ(token.GetSeparators(), (std::vector<char>{',', ' ', '\t'}));
  t = token.GetToken(nullptr, nullptr, ",");
  ASSERT_STREQ(t, "cd");
  EXPECT_TRUE(token.IsOutputSep());
  // The last token ends at the string's NUL, which is reported as a single 0 separator.
  EXPECT_EQ(token.GetSeparators(), (std::vector<char>{0}));
  EXPECT_EQ(token.GetToken(nullptr, nullptr, ","), nullptr);
  EXPECT_EQ(text, "ab, \tcd");
}

TEST(StrToken, LineEndBoundsTheWalk) {
  std::string text = "a b c d";
  CStrToken token(false);
  EXPECT_EQ(token.GetToken(text.data(), text.data() + 3, " "), text.data());
  // The token that reaches the line end is not cut: the caller bounds it by pEnd.
  EXPECT_EQ(token.GetToken(nullptr, nullptr, " "), text.data() + 2);
  EXPECT_TRUE(token.IsOutputSep());
  EXPECT_EQ(token.GetToken(nullptr, nullptr, " "), nullptr);
  EXPECT_EQ(text, "a b c d");
}

TEST(StrToken, NulInsideLineEndsWalk) {
  char buf[] = {'a', ' ', 'b', '\0', 'c', '\0'};
  CStrToken token(false);
  // buf + 5 lies beyond 'c', so it is the NUL at index 3 that stops the walk after "b".
  EXPECT_STREQ(token.GetToken(buf, buf + 5, " "), "a");
  EXPECT_STREQ(token.GetToken(nullptr, nullptr, " "), "b");
  EXPECT_EQ(token.GetToken(nullptr, nullptr, " "), nullptr);
  EXPECT_EQ(token.GetToken(nullptr, nullptr, " "), nullptr);
  EXPECT_EQ(buf[1], ' ');
}

TEST(StrToken, NoLineGivesNull) {
  CStrToken token(true);
  EXPECT_EQ(token.GetToken(nullptr, nullptr, " "), nullptr);
}
