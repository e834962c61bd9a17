#include "text/TextNormalize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"

using testutil::G;

namespace {

// Runs an in-place function on a writable copy and returns the resulting text.
template <typename F>
std::string InPlace(const std::string& text, F f) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back(0);
  f(buf.data());
  return std::string(buf.data());
}

}  // namespace

TEST(TextNormalize, WordStandardTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {G("ＡＢｃ４５"), "abc45"},
      {"Win-32 Test", "win-32 test"},
      {"a,b", "ab"},
      {G("中国＋日本"), G("中国") + "+" + G("日本")},
      {G("Ｃ＃；［］｛｝＠"), "c" + G("＃") + ";;;;;;"},  // A3 row from A3BB on: ';'
      {G("（，）！"), G("（，）！")},          // A3 row below A3BB: kept as two-byte characters
      {"a  b", "a b"},                        // only the blank right before the letter stays
      {"x \xA3\xC1", "xa"},                  // a blank before a full-width letter is dropped
      {"{a};+-\r\n", "{a};+-\r\n"},
      {"a.b_c!d\t", "abcd"},
      {G("中") + "\xD6", G("中")},             // a lone lead byte at the end is dropped
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InPlace(c.in, [](char* s) { WordStandard(s); }), c.out) << c.in;
  char word[] = "AB";
  EXPECT_EQ(WordStandard(word), word);
  EXPECT_EQ(WordStandard(nullptr), nullptr);
}

// Random texts with long runs of Chinese characters, full-width forms among them (fixed seed): the
// form with source places writes what the in-place form writes, and each place starts the unit
// (read from the text's start) whose bytes a kept two-byte character is.
TEST(TextNormalize, WordStandardPlacesOfRandomTexts) {
  const std::vector<std::string> units = {G("中华人民共和国"), G("你好"), G("ＡＢ"), G("，"), G("４"), G("！"),
                                          G("＋"),           G("？"),   G("："),   G("０"), G("ｚ"), G("＊"),
                                          "a", "B", " ", "1", ",", "\r\n", "\xD6"};
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string in;
    for (int k = static_cast<int>(rng() % 30); k > 0; --k) in += units[rng() % units.size()];
    std::string out;
    std::vector<int> places;
    WordStandard(in, out, places);
    ASSERT_EQ(out, InPlace(in, [](char* s) { WordStandard(s); })) << in;
    ASSERT_EQ(places.size(), out.size());
    std::vector<bool> unitStart(in.size() + 1, false);
    for (size_t i = 0; i < in.size(); i += (in[i] & 0x80) != 0 && i + 1 < in.size() ? 2 : 1) unitStart[i] = true;
    for (size_t j = 0; j < out.size(); ++j) {
      const size_t at = static_cast<size_t>(places[j]);
      ASSERT_TRUE(at < in.size() && unitStart[at]) << in << " " << j;
      if (j > 0) {
        EXPECT_LE(places[j - 1], places[j]);
      }
      if ((out[j] & 0x80) != 0 && (j == 0 || places[j - 1] != places[j])) {
        EXPECT_EQ(in.substr(at, 2), out.substr(j, 2));
      }
    }
  }
}

TEST(TextNormalize, QuanJiao2BanJiaoTable) {
  struct Case {
    std::string in, out;
    bool changed;
  } cases[] = {
      {G("４５ＡＢ，"), "45AB,", true},
      {"plain ascii line", "plain ascii line", false},
      {G("ａｂｃ"), "abc", true},
      {G("“引号”（括号）"), "\"" + G("引号") + "\"(" + G("括号") + ")", true},
      {G("全　角！"), G("全　角！"), false},  // full-width space and '！' stay
      {G("﹫﹨˙―"), "@\\.-", true},
      {G("中文") + "\xA1", G("中文") + "\xA1", false},  // a lone lead byte is no punctuation
      {"", "", false},
  };
  for (const auto& c : cases) {
    bool changed = false;
    EXPECT_EQ(InPlace(c.in, [&](char* s) { changed = QuanJiao2BanJiao(s); }), c.out) << c.in;
    EXPECT_EQ(changed, c.changed) << c.in;
  }
}

TEST(TextNormalize, QuanJiao2BanJiaoFoldsEveryFullWidthForm) {
  // Oracle: Unicode's full-width block FF01..FF5E is ASCII + 0xFEE0; every digit and letter there
  // and every mark the table lists must fold to that ASCII byte.
  const std::string marks = "（）＊＋，－．／：；＜＝＞？［］＿｛｜｝";
  std::string utf8 = "０１２３４５６７８９ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
                     "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ" + marks;
  std::string expect = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()*+,-./:;<=>?[]_{|}";
  EXPECT_EQ(InPlace(G(utf8), [](char* s) { QuanJiao2BanJiao(s); }), expect);
}

TEST(TextNormalize, Delimiter2DictFormatTable) {
  const std::string marks = ".,;:?!%(){+}[]/=";
  const std::string full = G("。，；：？！％（）｛＋｝［］／＝");
  for (size_t i = 0; i < marks.size(); ++i) {
    char out[3] = {'#', '#', '#'};
    EXPECT_TRUE(Delimiter2DictFormat(marks[i], out)) << marks[i];
    EXPECT_EQ(std::string(out), full.substr(2 * i, 2)) << marks[i];
  }
  for (char c : {'a', '-', '"', ' ', '\0', '\xA1'}) {
    char out[3] = {'#', '#', '#'};
    EXPECT_FALSE(Delimiter2DictFormat(c, out)) << c;
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], 0);
  }
}

TEST(TextNormalize, StrNormalizeTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a \t\t b  ", "a b"},
      {"a\r\nb", "a b"},
      {"   ", ""},
      {"", ""},
      {"ab", "ab"},
      {"a b ", "a b"},
      {G("纽 约") + "\n", G("纽 约")},
  };
  for (const auto& c : cases) EXPECT_EQ(InPlace(c.in, [](char* s) { StrNormalize(s); }), c.out) << c.in;
  EXPECT_EQ(StrNormalize(nullptr), nullptr);
}

TEST(TextNormalize, StrNormalizeAgreesWithTokenJoin) {
  // Oracle: the result is the white-space separated tokens joined by single blanks.
  std::mt19937 rng(11);
  const char alphabet[] = " \t\r\nab";
  for (int round = 0; round < 300; ++round) {
    std::string s(rng() % 20, ' ');
    for (auto& ch : s) ch = alphabet[rng() % 6];
    std::vector<std::string> tokens;
    std::string cur;
    for (char ch : s + " ") {
      if (strchr(" \t\r\n", ch)) {
        if (!cur.empty()) tokens.push_back(cur);
        cur.clear();
      } else {
        cur += ch;
      }
    }
    std::string expect;
    for (const auto& t : tokens) expect += (expect.empty() ? "" : " ") + t;
    EXPECT_EQ(InPlace(s, [](char* p) { StrNormalize(p); }), expect) << s;
  }
}

TEST(TextNormalize, TextStandardTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {G("中 国 2008 年"), G("中国2008年")},
      {"New York " + G("纽约"), "New York " + G("纽约")},
      {G("在 Beijing 市"), G("在 Beijing 市")},
      {"a\tb", "a\tb"},  // a kept blank keeps its value
      {"x\r\n", "x"},
      {"\n", ""},  // the last byte is not trimmed, but as a lone blank it goes
      {"1 2", "12"},
      {"a ", "a "},
      {" a", " a"},
      // 0xA842 ends in the byte of 'B': no letter, so the blank after it goes.
      {"\xA8\x42 1", "\xA8\x42" "1"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    TextStandard(c.in.c_str(), out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(TextNormalize, StrlenNoSpaceAndToLower) {
  EXPECT_EQ(strlen_nospace(" a\tb\r\nc "), 3u);
  EXPECT_EQ(strlen_nospace(G("中 文").c_str()), 4u);
  EXPECT_EQ(strlen_nospace(""), 0u);

  // 0x8141 and 0x8161 are GBK characters whose trail bytes look like 'A' and 'a'.
  std::string s = "AbC\x81\x41Z" + G("中");
  toLower(s);
  EXPECT_EQ(s, "abc\x81\x41z" + G("中"));
  char buf[] = "ABC\x81\x41";
  toLower(buf, 2);
  EXPECT_STREQ(buf, "abC\x81\x41");
  char lone[] = "X\x81";
  toLower(lone, 3);  // the lead byte pairs with the NUL inside nLen; the letter before still folds
  EXPECT_STREQ(lone, "x\x81");
}

TEST(TextNormalize, CodeListsCoverTheirRows) {
  ASSERT_TRUE(GB2312_Generate("gb2312.txt"));
  ASSERT_TRUE(CC_Generate("cc.txt"));
  const std::string gb = testutil::Slurp("gb2312.txt"), cc = testutil::Slurp("cc.txt");
  auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) v.push_back(text.substr(start, nl - start));
    return v;
  };
  auto gbLines = lines(gb), ccLines = lines(cc);
  ASSERT_EQ(gbLines.size(), 94u * 94u);
  ASSERT_EQ(ccLines.size(), 79u * 94u);
  EXPECT_EQ(gbLines.front(), "\xA1\xA1,161,161");
  EXPECT_EQ(gbLines[1], "\xA1\xA2,161,162");
  EXPECT_EQ(gbLines.back(), "\xFE\xFE,254,254");
  EXPECT_EQ(ccLines.front(), G("啊") + ",176,161");
  // The hanzi list is the tail of the full list.
  EXPECT_TRUE(std::equal(ccLines.begin(), ccLines.end(), gbLines.end() - ccLines.size()));
  EXPECT_FALSE(GB2312_Generate("no/such/dir/out.txt"));
  EXPECT_FALSE(CC_Generate(nullptr));
}
