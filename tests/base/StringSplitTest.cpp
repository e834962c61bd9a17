/*
 * Checks the string helpers that replace, split, join, trim and indent, mostly as tables of input
 * and expected result. Many results come back through strings and vectors the caller supplies, and
 * several tests prefill these with stale values to show that old content is dropped even for empty
 * or null input. The two split functions share one table because they take the same arguments and
 * differ in reading the delimiter as a whole string or as a set of bytes.
 */
#include "base/StringSplit.h"

#include <gtest/gtest.h>

#include "TestUtil.h"

using testutil::G;
using V = std::vector<std::string>;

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
      {"abab", "ab", nullptr, "", 2},
  };
  for (auto& c : cases) {
    std::string s = c.text;
    // The text is edited in place and the return value counts replacements. In "aaa" the search
    // goes on behind each inserted "aa", giving six letters and a count of 3. A null or empty
    // search text replaces nothing, while a null replacement deletes the match.
    EXPECT_EQ(gfn_vReplaceSubstr(s, c.from, c.to), c.count) << c.text;
    EXPECT_EQ(s, c.expect) << c.text;
  }
}

TEST(GetStrVector, Table) {
  struct Case {
    const char* line;
    const char* delims;
    V expect;
  } cases[] = {
      {"a\tb\r\n", "\t", {"a", "b"}},
      {"  a b \tc", "\t", {"a b ", "c"}},  // inner and trailing blanks stay
      {"a b  c", " ", {"a", "b", "c"}},
      {"\t\t", "\t", {}},
      {"", "\t", {}},
      {nullptr, "\t", {}},
      {"x\n\t\ny", "\t", {"x", "\ny"}},  // LF is no separator: only trailing ones go
  };
  for (auto& c : cases) {
    V out{"stale"};
    EXPECT_EQ(GetStrVector(c.line, c.delims, out), c.expect.size());
    EXPECT_EQ(out, c.expect) << (c.line ? c.line : "(null)");
  }
}

TEST(Vector2Str, JoinsSkippingDelimiterAfterEmptyItems) {
  std::string s;
  EXPECT_STREQ(Vector2Str({"a", "", "b"}, ",", s), "a,b");
  // An item that isn't empty is followed by the delimiter unless it is last. Here "a" brings its
  // comma although the last item adds nothing, whereas in the case above the empty middle item
  // brings none, so "a" and "b" are one comma apart.
  EXPECT_STREQ(Vector2Str({"a", ""}, ",", s), "a,");
  EXPECT_STREQ(Vector2Str({}, ",", s), "");
  EXPECT_STREQ(Vector2Str({"x", "y", "z"}, "--", s), "x--y--z");
}

TEST(StrTokenSplitter, Table) {
  char text[] = ",,ab,cd";
  char* next = reinterpret_cast<char*>(1);
  char* t = StrToken(text, ",", &next);
  EXPECT_STREQ(t, "ab");
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "cd");
  // The caller carries the position: next from one call is the text of the following one, and null
  // means nothing is left.
  t = StrToken(next, ",", &next);
  EXPECT_STREQ(t, "cd");
  EXPECT_EQ(next, nullptr);

  char seps[] = ",,,";
  // next is already null from the call above, so it gets a non-null value to show that this call
  // writes the null itself.
  next = reinterpret_cast<char*>(1);
  t = StrToken(seps, ",", &next);
  EXPECT_EQ(t, seps + 3);  // only separators: the terminating NUL
  EXPECT_EQ(next, nullptr);

  char* untouched = seps;
  EXPECT_EQ(StrToken(nullptr, ",", &untouched), nullptr);
  // With null text the caller's pointer is left as it was, not set to null.
  EXPECT_EQ(untouched, seps);
}

TEST(Split, WholeDelimiterAndAnyByte) {
  struct Case {
    const char* text;
    const char* delim;
    bool ok;
    V whole;
    V any;
  } cases[] = {
      {"a;;b;", ";", true, {"a", "b"}, {"a", "b"}},
      {"a;;b;", "", true, {"a;;b;"}, {"a;;b;"}},
      {"a;;b;", nullptr, true, {"a;;b;"}, {"a;;b;"}},
      {"a<>b<c>d", "<>", true, {"a", "b<c>d"}, {"a", "b", "c", "d"}},
      {"aaaa", "aa", true, {}, {}},
      {"", ";", false, {}, {}},
      {nullptr, ";", false, {}, {}},
  };
  for (auto& c : cases) {
    V out{"stale"};
    // The result tells whether there was text to split, not whether pieces came out: "aaaa" split
    // by "aa" leaves no pieces and still returns true.
    EXPECT_EQ(gfn_bSplit(c.text, out, c.delim), c.ok);
    EXPECT_EQ(out, c.whole);
    out = {"stale"};
    EXPECT_EQ(gfn_bSplitOR(c.text, out, c.delim), c.ok);
    EXPECT_EQ(out, c.any);
  }
}

TEST(Split, AnyByteSplitsBeyondTenThousandBytes) {
  std::string text(12000, 'x');
  text[11000] = ',';
  V out;
  ASSERT_TRUE(gfn_bSplitOR(text.c_str(), out, ","));
  ASSERT_EQ(out.size(), 2u);
  // The comma at index 11000 leaves pieces of 11000 and 999 bytes, together one less than the
  // 12000 of the text.
  EXPECT_EQ(out[0].size() + out[1].size(), 11999u);
}

TEST(TrimWord, Table) {
  // Both blanks take two bytes, so trimming has to remove them as pairs.
  const std::string fullSpace = "\xA1\xA1";
  const std::string ideoSpace = "\xA3\xA0";
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {" \t" + fullSpace + G("中文") + fullSpace + "\r\n", true, G("中文")},
      {ideoSpace + "a b" + ideoSpace + " ", true, "a b"},
      {"   ", true, ""},
      {fullSpace + fullSpace, true, ""},
      {"", false, ""},
      {"x", true, "x"},
  };
  for (auto& c : cases) {
    std::string s = c.in;
    // Only the empty input gives false; a text made up of blanks is trimmed to nothing and still
    // counts as success.
    EXPECT_EQ(gfn_bTrimWord(s), c.ok);
    EXPECT_EQ(s, c.out);
  }
}

TEST(GetWordPos, Table) {
  struct Case {
    std::string entry;
    std::string delim;
    bool ok;
    std::string word;
    std::string pos;
  } cases[] = {
      {" word /n ", "/", true, "word", "n"},
      {" word n", "", true, " word n", ""},  // no delimiter: untrimmed
      {"word", "/", true, "word", ""},
      {" /n", "/", false, "", "n"},
      {"", "/", false, "", ""},
      {"a//b", "//", true, "a", "b"},
  };
  for (auto& c : cases) {
    std::string w = "stale";
    std::string p = "stale";
    // The result follows the word: " /n" fails because its word is empty, yet pos is still filled
    // with "n". Both outputs are overwritten on failure too, so no stale value survives.
    EXPECT_EQ(gfn_bGetWordPos(c.entry, w, p, c.delim), c.ok) << c.entry;
    EXPECT_EQ(w, c.word);
    EXPECT_EQ(p, c.pos);
  }
}

TEST(StringEdits, TrimDeleteReplaceIndent) {
  std::string s = "--a-b--";
  trim(s, '-');
  EXPECT_EQ(s, "a-b");
  s = "----";
  trim(s, '-');
  EXPECT_EQ(s, "");

  char buf[] = "a-b-c--";
  EXPECT_EQ(deleteChar(buf, 5, '-'), 3u);  // only the first 5 bytes
  // "a-b-c" closes up to "abc", the two freed places are filled with NUL, and the "--" beyond the
  // given length stays.
  EXPECT_EQ(std::string(buf, 7), std::string("abc\0\0--", 7));
  EXPECT_EQ(deleteChar(nullptr, 5, '-'), 0u);
  // 'a' does occur in buf, so the next check shows that a zero length touches nothing.
  EXPECT_EQ(deleteChar(buf, 0, 'a'), 0u);
  EXPECT_EQ(buf[0], 'a');

  EXPECT_EQ(replaceChar("a b c", ' ', "&nbsp;"), "a&nbsp;b&nbsp;c");
  EXPECT_EQ(replaceChar("abc", 'b', ""), "ac");

  std::string r = "x";
  TextIndent(r, 3, '\t');
  EXPECT_EQ(r, "x\r\n\t\t\t");
}
