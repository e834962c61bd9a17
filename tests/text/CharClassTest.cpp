/*
 * Checks the character functions on GBK and UTF-8 text, mostly with tables of inputs and expected
 * results. G() turns the UTF-8 literals into GBK, while \x escapes supply broken text such as a
 * lead byte without its partner. Where a table cannot cover enough, random bytes from a fixed seed
 * test a relation instead, for example that the walked characters joined together give the text
 * back. The tables also pin results that look odd but are the present behaviour, so a changed
 * function shows up as a failing row. The tests share no state and need no order.
 */
#include "text/CharClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"

using testutil::G;

namespace {

// The pointer leads into the string itself, so the string must outlive its use.
const unsigned char* UC(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

// Random bytes mixing ASCII, GBK lead bytes and trail bytes, with no NUL.
std::string RandomBytes(std::mt19937& rng, size_t maxLen) {
  // Starts at 1 because the functions read C strings, and a NUL would cut the text short of
  // s.size(). The distribution runs over int since the standard does not allow it for character
  // types.
  std::uniform_int_distribution<int> len(0, static_cast<int>(maxLen)), byte(1, 255);
  std::string s(len(rng), 'x');
  for (auto& c : s) c = static_cast<char>(byte(rng));
  return s;
}

}  // namespace

// ---- Walking --------------------------------------------------------------------------------

TEST(CharClassWalk, GetcharCopiesOneCharacter) {
  struct Case {
    std::string text;
    std::string expect;
  } cases[] = {
      {G("中a"), G("中")},
      {"ab", "a"},
      {"\xD6", "\xD6"},  // lone lead byte at the end: one byte
      {"", ""},
      {"\x80\x41", "\x80\x41"},  // any high-bit byte pairs with a following non-NUL byte
  };
  for (const auto& c : cases) {
    // Room for two bytes and the NUL. The '#' filling makes a missing terminator visible in the
    // comparison below.
    char out[3] = {'#', '#', '#'};
    EXPECT_EQ(Getchar(c.text.c_str(), out), c.expect.size()) << c.text;
    EXPECT_EQ(std::string(out), c.expect) << c.text;
  }
}

TEST(CharClassWalk, GetcharGivesCode) {
  // A two-byte code has the lead byte on top: D6 D0 gives 0xD6D0. The end of the text gives -1
  // with length 0. A lone lead byte is sign-extended, so D6 gives -42 and not 214.
  struct Case {
    std::string text;
    int code;
    size_t len;
  } cases[] = {
      {G("中"), 0xD6D0, 2}, {"A", 'A', 1}, {"", -1, 0}, {"\xD6", static_cast<signed char>('\xD6'), 1},
  };
  for (const auto& c : cases) {
    // A value that no row expects, so a call that leaves the code unset is noticed.
    int code = 12345;
    EXPECT_EQ(Getchar(c.text.c_str(), &code), c.len) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
  int code = 0;
  Getchar("\xD6", &code);
  EXPECT_LT(code, 0);
}

TEST(CharClassWalk, GetCharCodeFoldsAsciiCapitalsAndPairsWithinLine) {
  // Five bytes, D6 D0 41 7A B0, give four codes: the pair, both letters in lower case, and the
  // last byte alone. The function moves i on by itself, and the loop relies on that to end.
  std::string line = G("中") + "Az\xB0";
  size_t i = 0;
  std::vector<size_t> codes;
  while (i < line.size()) codes.push_back(GetCharCode(line.c_str(), i, line.size()));
  EXPECT_EQ(codes, (std::vector<size_t>{0xD6D0, 'a', 'z', 0xB0}));
  EXPECT_EQ(i, line.size());
  // The line length decides, not a NUL: "\xB0" is the last byte of a 3-byte line here.
  size_t j = 2;
  // A1 would complete the character, but it lies outside the stated length of 3, so B0 is returned
  // alone and j moves on by one only.
  EXPECT_EQ(GetCharCode("ab\xB0\xA1", j, 3), 0xB0u);
  EXPECT_EQ(j, 3u);
  EXPECT_EQ(GetCharCode("ab", j, 3), 0u);  // past the end: nothing, i unchanged
  EXPECT_EQ(j, 3u);
}

TEST(CharClassWalk, GetUTF8CharLengthFromFirstByte) {
  // The first byte alone sets the length, up to six bytes for FC, and the end of the text cuts it:
  // E4 asks for three bytes but only two are there.
  struct Case {
    std::string text;
    std::string expect;
  } cases[] = {
      {"中x", "中"},
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\x80\x80", "\x80"},  // stray continuation byte stands alone
      {"\xE4\xB8", "\xE4\xB8"},  // cut to the bytes left
      {"\xFC\x80\x80\x80\x80\x80z", "\xFC\x80\x80\x80\x80\x80"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Six bytes for the longest form and one for the NUL.
    char out[7];
    EXPECT_EQ(GetUTF8Char(c.text.c_str(), out), c.expect.size()) << c.text;
    EXPECT_EQ(std::string(out), c.expect) << c.text;
  }
}

TEST(CharClassWalk, Str2CharVectorSplitsGbkAndUtf8) {
  // The old entry must be gone after the call, which shows that the vector is cleared and not
  // appended to.
  std::vector<std::string> v{"stale"};
  EXPECT_EQ(Str2CharVector((G("中文") + "a\xB0").c_str(), v, false), 4u);
  EXPECT_EQ(v, (std::vector<std::string>{G("中"), G("文"), "a", "\xB0"}));
  EXPECT_EQ(Str2CharVector("中a文", v, true), 3u);
  EXPECT_EQ(v, (std::vector<std::string>{"中", "a", "文"}));
  EXPECT_EQ(Str2CharVector("", v, true), 0u);
  EXPECT_TRUE(v.empty());
}

// Splitting must neither lose nor add a byte, even in text that is valid in neither encoding. The
// pieces then serve as an independent count for CharStat.
TEST(CharClassWalk, WalkingReassemblesAnyText) {
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::string s = RandomBytes(rng, 40);
    for (bool utf8 : {false, true}) {
      std::vector<std::string> v;
      Str2CharVector(s.c_str(), v, utf8);
      std::string joined;
      for (const auto& c : v) joined += c;
      EXPECT_EQ(joined, s);
      size_t single = 0, multi = 0, white = 0;
      // Length alone decides the group: a lone high-bit byte counts as single. strchr would also
      // match a NUL, but the random text has none.
      for (const auto& c : v) {
        if (c.size() > 1) ++multi;
        else if (strchr(" \t\r\n", c[0])) ++white;
        else ++single;
      }
      size_t gotSingle, gotMulti;
      // The return value is the sum of both counts, without white space.
      EXPECT_EQ(CharStat(s.c_str(), gotSingle, gotMulti, utf8), static_cast<int>(single + multi));
      EXPECT_EQ(gotSingle, single);
      EXPECT_EQ(gotMulti, multi);
    }
  }
}

TEST(CharClassWalk, CharStatSkipsWhiteSpace) {
  // Starting values other than 0 show that the counts are set anew and not added to.
  size_t single = 9, multi = 9;
  EXPECT_EQ(CharStat((G("中") + "a b").c_str(), single, multi, false), 3);
  EXPECT_EQ(single, 2u);
  EXPECT_EQ(multi, 1u);
  EXPECT_EQ(CharStat("中a\tb\r\n", single, multi, true), 3);
  EXPECT_EQ(CharStat("", single, multi, false), 0);
  EXPECT_EQ(single + multi, 0u);
}

TEST(CharClassWalk, MaxPrefixAndCountChar) {
  EXPECT_EQ(MaxPrefix("abcd", "abxy"), 2u);
  EXPECT_EQ(MaxPrefix("ab", "abc"), 2u);
  EXPECT_EQ(MaxPrefix("", "abc"), 0u);
  std::string zz = G("中中");
  EXPECT_EQ(countChar(zz.c_str(), 4, 0xD6D0), 2u);
  EXPECT_EQ(countChar(zz.c_str(), 3, 0xD6D0), 1u);  // the last lead byte has no partner within 3
  // Cut to three bytes, the second 中 leaves its lead byte alone, which then counts as a character
  // with the code 0xD6.
  EXPECT_EQ(countChar(zz.c_str(), 3, 0xD6), 1u);
  // The walk sees a, D0D6 and D0. The bytes D6 D0 do stand in the text, but across two characters.
  EXPECT_EQ(countChar("a\xD0\xD6\xD0", 4, 0xD6D0), 0u);  // walks characters, not every offset
  // Case matters here: A is not folded to a, unlike in GetCharCode.
  EXPECT_EQ(countChar("aAa", 3, 'a'), 2u);
}

// ---- Set look-ups ---------------------------------------------------------------------------

TEST(CharClassSet, CCFindMembershipIsAlignedFirstOccurrence) {
  // Set of three characters C1B2 B3C4 B2B3: B2B3 occurs first straddling offset 1, so it is no
  // member even though it stands aligned at offset 4.
  const char set[] = "\xC1\xB2\xB3\xC4\xB2\xB3";
  EXPECT_EQ(CC_Find(set, "\xB2\xB3"), nullptr);
  // A hit is returned as a pointer into the set, so the offset tells which member it is: 2 means
  // the second two-byte character.
  EXPECT_EQ(CC_Find(set, "\xB3\xC4"), set + 2);
  EXPECT_EQ(CC_Find(set, "\xC1\xB2"), set);
  EXPECT_EQ(CC_Find(set, "\xC4\xB2"), nullptr);  // straddles 1..2 of the set's characters
  EXPECT_EQ(CC_Find(set, ""), nullptr);
  EXPECT_EQ(CC_Find(set, nullptr), nullptr);
  EXPECT_EQ(CC_Find(nullptr, "a"), nullptr);
  std::string digits = G("０１２");
  EXPECT_EQ(CC_Find(digits.c_str(), G("１").c_str()), digits.c_str() + 2);
  EXPECT_EQ(CC_Find(digits.c_str(), G("３").c_str()), nullptr);
}

TEST(CharClassSet, GetCharCountTable) {
  std::string set = G("零一二") + "ab";
  // nLen limits the bytes at which a character may start, and 0 means the whole word. For 一二三, 2
  // admits 一 only, while 3 also reaches 二 at byte 2. 三 is not in the set and never counts.
  struct Case {
    std::string word;
    size_t nLen;
    size_t expect;
  } cases[] = {
      {G("一二三"), 0, 2},
      {G("一二三"), 2, 1},
      {G("一二三"), 3, 2},  // the lead byte at position 2 still takes its trail byte
      {"abc", 0, 2},
      {"xyz", 0, 0},
      {"", 0, 0},
      {G("啊") + "a", 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCharCount(set.c_str(), c.word.c_str(), c.nLen), c.expect) << c.word;
  // Single bytes are looked up anywhere in the set, aligned or not.
  EXPECT_EQ(GetCharCount("x\xB0\xA1", "\xA1", 0), 1u);
}

// ---- Class tests ----------------------------------------------------------------------------

TEST(CharClassTests, GetCCPrefixStopsBeforeLoneLastByte) {
  // The prefix is counted in bytes, two for each hanzi, and ends at the first character that is
  // none. F7 41 B0 30 counts in full because the second byte of a pair is not looked at.
  struct Case {
    std::string text;
    size_t expect;
  } cases[] = {
      {G("中文abc"), 4},
      {G("中文"), 4},
      {G("中") + "\xB0", 2},  // lone lead byte in range: not counted, never past the text
      {"\xB0", 0},
      {G("，中"), 0},  // A3 row is no hanzi row
      {"", 0},
      {"\xF7\x41\xB0\x30", 4},  // only first bytes are tested
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetCCPrefix(UC(c.text)), c.expect) << c.text;
    EXPECT_LE(GetCCPrefix(UC(c.text)), c.text.size());
  }
}

TEST(CharClassTests, CCPrefixCoversTextExactlyWhenAllChinese) {
  std::mt19937 rng(3);
  for (int round = 0; round < 2000; ++round) {
    std::string s = RandomBytes(rng, 8);
    // Maps each byte into A8 to FF (0x58 values), so hanzi lead bytes and others are both
    // frequent. Evenly spread bytes would rarely give a text that is all Chinese.
    for (auto& c : s) c = static_cast<char>(0xA8 + (static_cast<unsigned char>(c) % 0x58));  // around the hanzi rows
    size_t prefix = GetCCPrefix(UC(s));
    EXPECT_EQ(prefix % 2, 0u);
    EXPECT_LE(prefix, s.size());
    // Ties the two functions together: a text is all Chinese exactly when the prefix reaches its
    // end. This holds for the empty text too, where both sides are 0.
    EXPECT_EQ(IsAllChinese(UC(s)), prefix == s.size()) << s;
  }
}

TEST(CharClassTests, WholeTextClasses) {
  // The empty text passes every test, so callers must check for it themselves. The letter test
  // wants two-byte letters: ＡＢｚ passes, abc does not. Two-byte letters also pass as delimiters.
  // For an index the order counts: ⑴⑵ab passes, ab⑴ fails.
  struct Case {
    std::string text;
    bool chinese, nonChinese, single, index, letter, delimiter;
  } cases[] = {
      {"", true, true, true, true, true, true},
      {G("中文"), true, false, false, false, false, false},
      {G("中") + "\xB0", false, false, false, false, false, false},
      {"abc", false, true, true, true, false, false},
      {G("，。"), false, true, false, false, false, true},
      {G("ＡＢｚ"), false, true, false, false, true, true},
      {G("Ａ") + "b", false, true, false, false, false, false},
      {G("⑴⑵") + "ab", false, true, false, true, false, false},
      {"ab" + G("⑴"), false, true, false, false, false, false},
      {"\x80\xB0", false, false, false, false, false, false},  // 0x80 is one byte, then a hanzi lead
      {"\x81\xB0", false, true, false, false, false, false},   // 0x81 pairs with 0xB0
  };
  for (const auto& c : cases) {
    const unsigned char* s = UC(c.text);
    EXPECT_EQ(IsAllChinese(s), c.chinese) << c.text;
    EXPECT_EQ(IsAllNonChinese(s), c.nonChinese) << c.text;
    EXPECT_EQ(IsAllSingleByte(s, 0), c.single) << c.text;
    EXPECT_EQ(IsAllIndex(s), c.index) << c.text;
    EXPECT_EQ(IsAllLetter(s), c.letter) << c.text;
    EXPECT_EQ(IsAllDelimiter(s), c.delimiter) << c.text;
  }
  std::string mixed = "ab" + G("中");
  // The length is in bytes: 2 stops behind "ab", while 3 takes in the lead byte of 中.
  EXPECT_TRUE(IsAllSingleByte(UC(mixed), 2));
  EXPECT_FALSE(IsAllSingleByte(UC(mixed), 3));
}

TEST(CharClassTests, DelimiterLetterDigit) {
  for (const char* d : {" ", "\t", "\n", ",", "\"", "'", "_", "=", "^"}) EXPECT_TRUE(IsDelimiter(d)) << d;
  // The text must be exactly one delimiter, so both the empty text and ",," fail.
  for (const char* d : {"", "a", "5", ",,", "!", "|", "\\"}) EXPECT_FALSE(IsDelimiter(d)) << d;
  EXPECT_FALSE(IsDelimiter(G("，").c_str()));
  // C1 is 'A' and B0 is '0' with the high bit set, so a test that drops this bit would take them
  // for a letter and a digit.
  EXPECT_TRUE(isLetter('a') && isLetter('Z') && !isLetter('5') && !isLetter('\xC1'));
  EXPECT_TRUE(isDigit('0') && isDigit('9') && !isDigit('a') && !isDigit('\xB0'));
}

TEST(CharClassTests, EnglishTextSamplesTenBytes) {
  // Digits alone are not English, and neither is an empty text. Short texts are sampled as well:
  // the single byte of "a" is looked at ten times.
  struct Case {
    std::string text;
    bool expect;
  } cases[] = {
      {"The quick brown fox jumps.", true},
      {"1234567890 12345", false},
      {"Hello " + G("中国") + " world and more text", false},
      {"abcd\xB1\xA1xyz", true},  // 0xA1 and 0xB1 are tolerated
      {"", false},
      {"a", true},  // one byte sampled ten times
      {"ab" + G("中"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEnglishText(c.text.c_str()), c.expect) << c.text;
  EXPECT_FALSE(IsEnglishText(nullptr));
  // A high-bit byte at position 1 rules English out even when no sample falls on it.
  EXPECT_FALSE(IsEnglishText(("a\xC0" + std::string(30, 'z')).c_str()));
}

TEST(CharClassTests, EnglishTextFile) {
  ASSERT_TRUE(testutil::WriteFile("en.txt", "Plain English text in a file.\n"));
  ASSERT_TRUE(testutil::WriteFile("zh.txt", G("中文的文本，不是英文。")));
  ASSERT_TRUE(testutil::WriteFile("empty.txt", ""));
  EXPECT_TRUE(IsEnglishTextFile("en.txt"));
  EXPECT_FALSE(IsEnglishTextFile("zh.txt"));
  // An empty file and a missing one both give false, so the result does not tell them apart.
  EXPECT_FALSE(IsEnglishTextFile("empty.txt"));
  EXPECT_FALSE(IsEnglishTextFile("missing.txt"));
}

// ---- Numbers and dates ----------------------------------------------------------------------

TEST(CharClassNumbers, IsAllNumTable) {
  // The accepted form is an optional sign or 第, digits, a fraction, then magnitudes or one percent
  // sign. Digits are optional, so "-" and "" pass, but ".5" needs a sign in front. In "1.5ab" the
  // a is consumed as the end of the fraction and the b left over makes it fail, while "1.5a" has
  // nothing left.
  struct Case {
    std::string text;
    bool expect;
  } cases[] = {
      {"", true},          {G("第"), true},     {"-5", true},        {"+.5", true},
      {"5%", true},        {"1.5", true},       {G("12万"), true},   {G("万5"), false},
      {".5", false},       {"12", true},        {"-", true},         {G("５"), false},
      {G("5％"), true},    {G("3‰"), true},     {G("±2"), true},     {G("—3"), true},
      {G("＋．5"), true},  {"1/2", true},       {G("1．5"), true},   {G("12万亿"), true},
      {G("12百千万"), true}, {"12a", false},    {"a1", false},
      {"1.", true},        {"1.5.5", false},    {G("3亿元"), false}, {"5%%", false},
      // The byte that ends a fraction is consumed whatever it is: a trailing letter passes, and
      // a magnitude after a fraction is cut in half and fails.
      {"1.5a", true},      {"1.5%", true},      {"1.5ab", false},    {G("1.5万"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllNum(c.text.c_str(), 0), c.expect) << c.text;
  // With length 2 only "12" is read; length 3 adds the a and fails.
  EXPECT_TRUE(IsAllNum("12ab", 2));
  EXPECT_FALSE(IsAllNum("12ab", 3));
}

TEST(CharClassNumbers, IsAllChineseNumTable) {
  // 第 is accepted at the front only: 第三 passes, 三第 does not. The parts need not form a sensible
  // number, as 分之 alone shows, but a lone lead byte at the end fails.
  struct Case {
    std::string text;
    bool expect;
  } cases[] = {
      {G("三分之一"), true}, {G("第三"), true},   {G("三第"), false},   {G("数十"), true},
      {G("一百二十"), true}, {G("几千"), true},   {G("三点五"), true},  {G("分之"), true},
      {G("三个"), false},    {"12", false},       {G("三") + "\xD2", false}, {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllChineseNum(c.text.c_str(), 0), c.expect) << c.text;
  std::string s = G("三个");
  EXPECT_TRUE(IsAllChineseNum(s.c_str(), 2));
}

TEST(CharClassNumbers, YearAndDayTables) {
  // Both tests go by form and not by the calendar: 45 passes as a day, and 98 passes as a year and
  // as a day, whereas 12 is a day only. The unit is not part of the text, so 二十一日 fails both.
  struct Case {
    std::string text;
    bool year, day;
  } cases[] = {
      {"1998", true, false},      {"98", true, true},          {"45", false, true},
      {G("二〇〇八"), true, false}, {G("一九九八"), true, false}, {G("二○○八"), true, false},
      {"12", false, true},        {G("十五"), false, true},     {"345", false, false},
      {"199801", true, false},    {G("二千零八"), true, false},  {G("千"), true, false},
      {G("十"), false, true},     {G("３１"), false, true},      {G("三十一"), false, true},
      {G("二十一日"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsYearTime(c.text.c_str(), 0), c.year) << c.text;
    EXPECT_EQ(IsDayTime(c.text.c_str(), 0), c.day) << c.text;
  }
  EXPECT_TRUE(IsYearTime("1998x", 4));
  EXPECT_TRUE(IsDayTime("12x", 2));
}

// ---- Foreign names and place suffixes -------------------------------------------------------

TEST(CharClassForeign, CountsAndTypes) {
  // type is 0 for Western, 1 for Russian and 2 for Japanese, and count is the number of characters
  // found in that set. Type 0 is also the result when no character matches, as for 我们, so it means
  // something only together with count. all requires every byte to be covered: 阿x has one hit but
  // three bytes.
  struct Case {
    std::string word;
    size_t count;
    int type;
    bool all;
  } cases[] = {
      {G("阿诺德"), 3, 0, true},    // 阿 诺 德 are Western and Russian: the tie keeps Western
      {G("伊万诺夫"), 4, 1, true},  // 伊 is straddled in the Western set; Russian has all four
      {G("田中"), 2, 2, true},      // Japanese only (中 is also Western)
      {G("我们"), 0, 0, false},
      {"ab", 0, 0, false},
      {G("阿") + "x", 1, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetForeignCharCount(c.word.c_str()), c.count) << c.word;
    EXPECT_EQ(GetForeignType(c.word.c_str()), c.type) << c.word;
    EXPECT_EQ(IsAllForeign(c.word.c_str()), c.all) << c.word;
  }
}

TEST(CharClassForeign, IsForeignTakesEveryWordLongerThanTwoBytes) {
  EXPECT_TRUE(IsForeign(G("阿").c_str()));
  EXPECT_FALSE(IsForeign(G("我").c_str()));
  // 我们 passes although GetForeignCharCount gives 0 for it: only words of up to two bytes are
  // really looked up.
  EXPECT_TRUE(IsForeign(G("我们").c_str()));
  EXPECT_FALSE(IsForeign("ab"));
  EXPECT_TRUE(IsForeign(G("阿b").c_str()));
}

TEST(CharClassPlace, PostfixSplitTable) {
  // The longest suffix is taken: 京沪高速公路 gives 高速公路 and not 公路. A word that is nothing but a suffix
  // leaves an empty stem, and one without a suffix goes whole into the stem.
  struct Case {
    std::string word, stem, suffix;
  } cases[] = {
      {G("京沪高速公路"), G("京沪"), G("高速公路")},
      {G("北京市"), G("北京"), G("市")},
      {G("广西壮族自治区"), G("广西壮族"), G("自治区")},
      {G("长江大桥"), G("长江"), G("大桥")},
      {G("公路"), "", G("公路")},
      {G("小明"), G("小明"), ""},
      {"a", "a", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Either part can be the whole word, so each buffer needs its full length and the NUL.
    std::vector<char> stem(c.word.size() + 1, '#'), suffix(c.word.size() + 1, '#');
    // The result is true for every row, even with no suffix found, so only an empty suffix tells
    // that case.
    EXPECT_TRUE(PostfixSplit(c.word.c_str(), stem.data(), suffix.data()));
    EXPECT_EQ(std::string(stem.data()), c.stem) << c.word;
    EXPECT_EQ(std::string(suffix.data()), c.suffix) << c.word;
  }
  std::string inPlace = G("北京市");
  std::vector<char> buf(inPlace.begin(), inPlace.end());
  // The iterators copy the text without its terminator, which the function needs.
  buf.push_back(0);
  char suffix[8];
  // Word and stem may share one buffer: 北京市 is shortened to 北京 in place, and the suffix still
  // comes out whole.
  PostfixSplit(buf.data(), buf.data(), suffix);
  EXPECT_EQ(std::string(buf.data()), G("北京"));
  EXPECT_EQ(std::string(suffix), G("市"));
}
