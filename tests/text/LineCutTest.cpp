/*
 * Covers cutting text into lines, finding sentence bounds in GBK text, telling titles from
 * sentences, and testing whether a position lies between two tags. StrLine cuts in place and needs
 * its caller to put the overwritten byte back, whereas sgets copies into a separate buffer. The
 * sentence searches return byte offsets, and are checked first on fixed examples and then on
 * random texts against simple reference walks written here.
 */
#include "text/LineCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"

using testutil::G;

namespace {

// One cut line as StrLine reported it. The status is 1 for text enclosed by a pair of ^^ marks and
// 0 otherwise; sep is the byte that the cut replaced.
struct Line {
  std::string text;
  int status;
  char sep;
};

// Takes every line of text with StrLine, restoring the cut byte after each as callers do.
std::vector<Line> Lines(std::string text, bool marks) {
  // The text parameter is a copy taken by value because StrLine writes into it; the pointers below
  // stay valid as long as that copy is not resized.
  std::vector<Line> out;
  char* cur = text.data();
  while (cur != nullptr) {
    char* next = nullptr;
    char sep = 'x';
    int status = -1;
    char* line = StrLine(cur, &next, &sep, &status, marks);
    // Only line breaks and blanks were left. No line is reported then, and next must be null too,
    // or the loop of a caller would not end.
    if (line == nullptr) {
      EXPECT_EQ(next, nullptr);
      break;
    }
    // The line is copied before the cut byte is restored, since afterwards it would run on into
    // the following text. Without the restoring, the next call would start at a NUL.
    out.push_back({line, status, sep});
    if (next != nullptr) {
      *next = sep;
    }
    cur = next;
  }
  return out;
}

}  // namespace

// With marks on, "ab^^cd^^ef" gives three lines, of which only the middle one has status 1. Inside
// a span a line break is ordinary text, so "a\nb" stays whole. Blanks at the start of a line are
// dropped, those at its end are kept.
TEST(StrLine, Table) {
  struct Case {
    std::string text;
    bool marks;
    std::vector<std::string> lines;
    std::vector<int> status;
  } cases[] = {
      {"one\r\ntwo", false, {"one", "two"}, {0, 0}},
      {"ab^^cd^^ef", true, {"ab", "cd", "ef"}, {0, 1, 0}},
      {"ab^^cd^^ef", false, {"ab^^cd^^ef"}, {0}},
      {"\r\n  \t\n", false, {}, {}},
      {"^^a\nb^^c", true, {"a\nb", "c"}, {1, 0}},  // a closing pair beyond the line end
      {"x^^y\nz", true, {"x^^y", "z"}, {0, 0}},     // no closing pair: no span
      {"  lead\n\n\ntrail  ", false, {"lead", "trail  "}, {0, 0}},
  };
  for (auto& c : cases) {
    std::vector<Line> got = Lines(c.text, c.marks);
    ASSERT_EQ(got.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.lines[i]) << c.text;
      EXPECT_EQ(got[i].status, c.status[i]) << c.text;
    }
  }
}

TEST(StrLine, SeparatorAndNextPointer) {
  char text[] = "one\r\ntwo";
  char* next = nullptr;
  char sep = 0;
  int status = 7;
  EXPECT_STREQ(StrLine(text, &next, &sep, &status, false), "one");
  EXPECT_EQ(sep, '\r');
  // next points at the cut byte itself, offset 3, not past the break. The following call skips the
  // restored "\r\n" on its own.
  EXPECT_EQ(next, text + 3);
  EXPECT_EQ(status, 0);
  *next = sep;
  EXPECT_STREQ(StrLine(next, &next, &sep, &status, false), "two");
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(StrLine(nullptr, &next, &sep, nullptr, false), nullptr);
  char empty[] = "";
  EXPECT_EQ(StrLine(empty, &next, &sep, nullptr, true), nullptr);
}

// The returned pointer passes over the whole run of breaks, four bytes here, so empty lines are
// not delivered. Null signals that the line just copied was the last.
TEST(Sgets, CopiesLineAndSkipsBreaks) {
  const char* text = "a\r\n\r\nb";
  char line[8];
  const char* next = sgets(text, line, sizeof(line));
  EXPECT_STREQ(line, "a");
  EXPECT_EQ(next, text + 5);
  next = sgets(next, line, sizeof(line));
  EXPECT_STREQ(line, "b");
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(sgets(nullptr, line, sizeof(line)), nullptr);
  EXPECT_STREQ(line, "");
}

// A size of 5 leaves room for four characters and the NUL. The remainder of a long line is
// discarded, not handed out by the next call: the pointer already stands on "next".
TEST(Sgets, NeverWritesPastTheBuffer) {
  const char* text = "0123456789\nnext";
  char line[6] = {'#', '#', '#', '#', '#', '#'};
  char guard = 'G';
  const char* next = sgets(text, line, 5);
  EXPECT_STREQ(line, "0123");
  EXPECT_EQ(line[5], '#');
  EXPECT_EQ(guard, 'G');
  EXPECT_STREQ(next, "next");

  std::string s;
  EXPECT_STREQ(sgets(text, s), "next");
  EXPECT_EQ(s, "0123456789");
}

// The Chinese text is 10 bytes long with its mark in bytes 4 and 5, so the first sentence ends at
// 6, just after the mark. When the limit runs out first, the end search answers the text length
// and the start search answers 0, not the place where the walk stopped.
TEST(Sentence, EndAndStart) {
  const std::string t = G("你好。再见");
  EXPECT_EQ(FindSentenceEnd(t.c_str(), 0, 100), 6u);
  EXPECT_EQ(FindSentenceEnd(t.c_str(), 0, 2), 10u);
  EXPECT_EQ(FindSentenceEnd(t.c_str(), 6, 100), 10u);
  EXPECT_EQ(FindSentenceStart(t.c_str(), 8, 100), 6u);
  EXPECT_EQ(FindSentenceStart(t.c_str(), 4, 100), 0u);
  EXPECT_EQ(FindSentenceStart(t.c_str(), 0, 100), 0u);
  EXPECT_EQ(FindSentenceStart(t.c_str(), 8, 1), 0u);  // limit reached before the mark

  const char* en = "Hi! How are you? Fine";
  EXPECT_EQ(FindSentenceEnd(en, 4, 100), 16u);
  EXPECT_EQ(FindSentenceStart(en, 19, 100), 16u);
  EXPECT_EQ(FindSentenceEnd(en, 17, 100), std::strlen(en));
  EXPECT_EQ(FindSentenceStart(en, 500, 100), 16u);  // a position past the text starts at its end
  EXPECT_EQ(FindSentenceEnd(en, 500, 100), std::strlen(en));

  // The single "a" puts the characters after it on odd offsets, so the walk must advance by
  // character width to pair the bytes of the last mark.
  const std::string mixed = G("问？") + "a" + G("答！");
  EXPECT_EQ(FindSentenceEnd(mixed.c_str(), 0, 100), 4u);
  EXPECT_EQ(FindSentenceEnd(mixed.c_str(), 4, 100), 9u);
}

TEST(Sentence, KnownLengthFormsAnswerAsTheTextForms) {
  const std::string texts[] = {G("你好。再见"), "Hi! How are you? Fine", G("问？") + "a" + G("答！"), ""};
  for (const std::string& t : texts) {
    // Running two bytes past the end checks that both forms treat positions outside the text
    // alike.
    for (size_t pos = 0; pos <= t.size() + 2; ++pos) {
      for (size_t limit : {1u, 2u, 15u, 100u}) {
        EXPECT_EQ(FindSentenceEnd(t.c_str(), t.size(), pos, limit), FindSentenceEnd(t.c_str(), pos, limit)) << t << pos;
        EXPECT_EQ(FindSentenceStart(t.c_str(), t.size(), pos, limit), FindSentenceStart(t.c_str(), pos, limit))
            << t << pos;
      }
    }
  }
}

namespace {

// The walks as the rule states them, one character at a time.
size_t WalkedEnd(const std::string& t, size_t pos, size_t limit) {
  // The limit counts bytes and is tested before each character, so a two-byte character may carry
  // the walk one byte over it.
  for (size_t walked = 0; pos < t.size() && walked < limit;) {
    const unsigned char c = static_cast<unsigned char>(t[pos]);
    // A high byte that is the last of the text has no partner and counts as a single byte.
    const size_t n = (c & 0x80) != 0 && pos + 1 < t.size() ? 2 : 1;
    const unsigned char next = n == 2 ? static_cast<unsigned char>(t[pos + 1]) : 0;
    // The pairs are the GBK codes of 。 and of ！, ？ and ；. strchr also matches the terminating NUL
    // of its list, hence the separate test for zero.
    const bool bMark = n == 2 ? (c == 0xA1 && next == 0xA3) || (c == 0xA3 && (next == 0xA1 || next == 0xBF || next == 0xBB))
                              : std::strchr(".!;?\r\n\t", c) != nullptr && c != 0;
    if (bMark) return pos + n;
    pos += n;
    walked += n;
  }
  return t.size();
}

size_t WalkedStart(const std::string& t, size_t pos, size_t limit) {
  if (pos == 0) return 0;
  // Clamping an empty text brings pos to 0, so it is tested again before pos - 1 could wrap
  // around.
  pos = std::min(pos, t.size());
  if (pos == 0) return 0;
  // The byte at offset 0 is never examined: a mark there gives the same answer, 0, as finding
  // none.
  for (size_t examined = 0, at = pos - 1; at > 0 && examined < limit;) {
    const unsigned char b = static_cast<unsigned char>(t[at]);
    size_t step = 1;
    // Going backwards, a high byte is taken as a trail byte and joined with the one before it. At
    // offset 1 this is not done, so a two-byte mark opening the text is stepped over and the
    // answer is 0.
    if ((b & 0x80) != 0 && at > 1) {
      const unsigned char lead = static_cast<unsigned char>(t[at - 1]);
      if ((lead == 0xA1 && b == 0xA3) || (lead == 0xA3 && (b == 0xA1 || b == 0xBF || b == 0xBB))) return at + 1;
      step = 2;
    } else if (std::strchr(".!;?\r\n\t", b) != nullptr && b != 0) {
      return at + 1;
    }
    examined += step;
    at = at > step ? at - step : 0;
  }
  return 0;
}

}  // namespace

// Random texts, mostly runs of Chinese characters (sentence marks, 0xA1/0xA3 as trail bytes, "，"
// among them) with some ASCII (fixed seed): at every position and limit the walks answer as the
// rule read one character at a time, inside long Chinese runs as well as across mixed bytes.
TEST(Sentence, WalksOfRandomTextsFollowTheRule) {
  // The lone 0xA3 shifts the pairing of what follows. Put before 。, whose bytes are A1 A3, it
  // makes the walk read A3 A1, which is ！.
  const std::vector<std::string> units = {G("中华人民共和国"), G("你好"), G("。"), G("！"), G("？"), G("；"),
                                          G("，"),           G("啊"),   G("、"), "a",      "1",      ".",
                                          "\n",              "\xA3"};
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::string t;
    for (int k = static_cast<int>(rng() % 25); k > 0; --k) t += units[rng() % units.size()];
    for (size_t pos = 0; pos <= t.size() + 1; ++pos) {
      // Limit 0 allows no step at all, and the upper values reach past the 14 bytes of the longest
      // unit.
      for (size_t limit = 0; limit <= 18; ++limit) {
        ASSERT_EQ(FindSentenceEnd(t.c_str(), t.size(), pos, limit), WalkedEnd(t, pos, limit)) << t << " " << pos << " " << limit;
        ASSERT_EQ(FindSentenceStart(t.c_str(), t.size(), pos, limit), WalkedStart(t, pos, limit))
            << t << " " << pos << " " << limit;
      }
    }
  }
}

// These lines are UTF-8, unlike the GBK texts above, so a Chinese mark takes three bytes. The two
// answers are not opposites: a line ending in a period, colon or closing bracket passes as both,
// while one ending in a semicolon is a sentence only.
TEST(Sentence, TitleAndSentenceEnds) {
  struct Case {
    const char* line;
    bool title;
    bool sentence;
  } cases[] = {
      {"", true, false},
      {"Chapter one", true, false},
      {"end;", false, true},
      {"end.", true, true},
      {"a:", true, true},
      {"(x)", true, true},
      {"\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0", true, false},          // 第一章
      {"\xE5\xA5\xBD\xE3\x80\x82", false, true},                      // 好。
      {"\xE5\xA5\xBD\xEF\xBC\x81", false, true},                      // 好！
      {"\xE5\xA5\xBD\xEF\xBC\x9A", true, true},                       // 好：
      {"\xE5\xA5\xBD\xEF\xBC\x89", true, true},                       // 好）
      {"\xE3\x80\x82", true, false},                                  // 。 alone: at most 3 bytes
  };
  for (auto& c : cases) {
    EXPECT_EQ(IsValidTitle(c.line), c.title) << c.line;
    EXPECT_EQ(IsValidSentence(c.line), c.sentence) << c.line;
  }
}

// The range starts after the opening tag and still includes offset 7, where the closing tag
// begins. Offset 16 follows a second opening tag that is never closed, so it is outside.
TEST(IsInRange, Table) {
  const std::string text = "ab<x>cd</x>ef<x>gh";
  struct Case {
    size_t loc;
    bool in;
  } cases[] = {{0, false}, {5, true}, {6, true}, {7, true}, {12, false}, {16, false}};
  for (auto& c : cases) {
    EXPECT_EQ(IsInRange(text, "<x>", "</x>", c.loc), c.in) << c.loc;
  }
}
