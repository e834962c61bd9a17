// HTML to text, query and file-name folding, and percent decoding.
#include "text/TextFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Globals.h"
#include "TestUtil.h"

using testutil::G;

namespace {

std::string Html(const std::string& in, size_t capacity = 0) {
  std::vector<char> out(in.size() + 1, 'X');
  size_t len = capacity;
  EXPECT_EQ(vHtmlToText(in.data(), in.size(), out.data(), len), 0u);
  EXPECT_EQ(out[len], 0);
  return std::string(out.data(), len);
}

std::string Fold(std::string text, bool bQuery) {
  const size_t n = str_normalization(&text[0], text.size(), bQuery);
  EXPECT_EQ(text[n], 0);
  return text.substr(0, n);
}

}  // namespace

TEST(CodeTranFilter, HtmlToText) {
  struct Case {
    std::string html;
    std::string text;
  } cases[] = {
      {"<p>a&lt;b</p>", "a<b "},
      {"<script>var x = 1;</script>", ""},
      {"&#20013;", "\xE4\xB8\xAD"},
      {"x&#160;y", "x y"},
      {"x&#0;y", "x y"},                    // a NUL would end the text
      {"x&#55296;y", "x y"},                // a surrogate is no character
      {"a&amp;b&gt;c", "a b>c"},
      {"a &notareference here", "a &notareference here"},
      {"<!-- note -->t", "t"},
      {"<!-- open", "<!-- open"},
      {"a < b", "a < b"},                   // "<" before a blank opens no markup
      {"1 <b 2", "1 <b 2"},                 // no ">": ordinary text
      {"50%41%4a", "50A%4a"},               // upper-case digits only
      {"a%00b", "a b"},
      {"a  \t b\r\n\r\nc", "a \t b\r\n\r\nc"},
      {"   lead", "lead"},
      {"x nbsp; y", "x y"},
      {std::string("a\0b", 3), "a"},       // a NUL ends the text ...
      {std::string("a\0\0b", 4), "a"},    // ... the first of two is dropped, the second ends it
      {"\xEF\xBB\xBF<b>x</b>", "x "},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.html), c.text) << testing::PrintToString(c.html);
  EXPECT_EQ(Html("abcdefgh", 3), "abc");
  EXPECT_EQ(Html("a&#20013;", 3), "a");  // the character does not fit: nothing of it is written
}

TEST(CodeTranFilter, QueryAndFileNameFolding) {
  const int saved = g_nLangType;
  g_nLangType = 1;
  EXPECT_EQ(Fold(G("（Ａ１，ｂ）"), true), "(a1\tb)");
  EXPECT_EQ(Fold(G("“引”　【号】"), true), "\"" + G("引") + "\"\t(" + G("号") + ")");
  EXPECT_EQ(Fold("Ab,c/d_e", false), "ab\tc\td\te");
  EXPECT_EQ(Fold("Ab,c/d_e", true), "ab,c/d_e");
  std::string zip = G("文件，名");
  EXPECT_EQ(zipname_normalization(&zip[0], zip.size(), false), 7u);
  EXPECT_EQ(zip.substr(0, 7), G("文件") + "\t" + G("名"));
  // Without two-byte characters every byte stands alone.
  g_nLangType = 0;
  EXPECT_EQ(Fold(G("（"), true), G("（"));
  // A lead byte at the end stays a single byte.
  g_nLangType = 1;
  EXPECT_EQ(Fold("a\xA3", true), "a\xA3");
  g_nLangType = saved;
}

TEST(CodeTranFilter, PercentDecoding) {
  EXPECT_EQ(x2c("4A"), 'J');
  EXPECT_EQ(x2c("4a"), 'J');
  EXPECT_EQ(static_cast<unsigned char>(x2c("CD")), 0xCD);
  char out[16];
  int len = -1;
  EXPECT_EQ(iURIDecode("a%41b%4", 7, out, len), 0);
  EXPECT_EQ(std::string(out, len), "aAb%4");
}
