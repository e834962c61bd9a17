#include "base/IconvConvert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"

using testutil::G;

namespace {
const size_t kFail = static_cast<size_t>(-1);
}

TEST(CodeConvert, AnsiToUtf8) {
  struct Case {
    std::string gbk;
    std::string utf8;
    size_t chars;
  } cases[] = {
      {G("中文abc"), "中文abc", 5},
      {"", "", 0},
      {"\x80", "€", 1},                   // code page 936's single-byte euro
      {"\x81", "\x81", kFail},           // a lone lead byte: passed through unchanged
      {"a\xff\xfe", "a\xff\xfe", kFail},  // not GBK
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(ANSIToUTF8(c.gbk.c_str(), out), c.chars) << c.utf8;
    EXPECT_EQ(out, c.utf8);
  }
  std::string out = "stale";
  EXPECT_EQ(ANSIToUTF8(nullptr, out), 0u);
  EXPECT_EQ(out, "");
}

TEST(CodeConvert, Utf8ToAnsiNeverCutsTheTextShort) {
  const std::string space = "\xA1\xA1";  // stands in for a character GBK lacks
  struct Case {
    std::string utf8;
    std::string gbk;
    size_t result;
  } cases[] = {
      {"中文abc", G("中文abc"), 1},
      {"", "", 1},
      {"中한文", G("中") + space + G("文"), kFail},      // a Hangul syllable used to end the text
      {"a😀b", "a" + space + "b", kFail},              // beyond the 16-bit range
      {"a\xff" "b\x80" "c", "abc", kFail},              // bytes that are not UTF-8 are dropped
      {"中\xE4\xB8", G("中"), kFail},                   // cut-off sequence at the end
      {"\xED\xA0\x80x", "x", kFail},                   // an encoded surrogate is not UTF-8
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(UTF8ToANSI(c.utf8.c_str(), out), c.result) << c.utf8;
    EXPECT_EQ(out, c.gbk) << c.utf8;
  }
}

TEST(CodeConvert, RoundTripOverEveryGbkCharacter) {
  // Every two-byte code iconv accepts as CP936 survives GBK -> UTF-8 -> GBK, one character each.
  size_t valid = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      if (testutil::Iconv(gbk, "CP936", "UTF-8").empty()) continue;
      ++valid;
      std::string utf8, back;
      ASSERT_EQ(ANSIToUTF8(gbk.c_str(), utf8), 1u) << lead << "," << trail;
      ASSERT_EQ(UTF8ToANSI(utf8.c_str(), back), 1u);
      ASSERT_EQ(back, gbk);
      std::wstring wide;
      ASSERT_EQ(ANSIToUnicode(gbk, wide), 1u);
      ASSERT_EQ(UnicodeToANSI(wide, back), 2u);
      ASSERT_EQ(back, gbk);
    }
  }
  EXPECT_GT(valid, 21000u);
}

TEST(CodeConvert, WideStrings) {
  std::wstring w;
  EXPECT_EQ(ANSIToUnicode(G("中a文"), w), 3u);
  EXPECT_EQ(w, L"\u4E2Da\u6587");
  EXPECT_EQ(ANSIToUnicode("a\x81", w), kFail);
  EXPECT_EQ(w, L"a");
  std::string s;
  EXPECT_EQ(UnicodeToANSI(L"\u4E2Da", s), 3u);
  EXPECT_EQ(s, G("中a"));
  EXPECT_EQ(UnicodeToANSI(L"a\uD55Cb", s), kFail);  // Hangul: stops there, as documented
  EXPECT_EQ(s, "a");
  EXPECT_EQ(UnicodeToANSI(std::wstring(1, static_cast<wchar_t>(0x110000)), s), kFail);
}

TEST(CodeConvert, ConvertCodeSet) {
  std::string out;
  EXPECT_TRUE(ConvertCodeSet("中文", "UTF-8", "BIG5", out));
  EXPECT_EQ(out, testutil::Iconv("中文", "UTF-8", "BIG5"));
  EXPECT_TRUE(ConvertCodeSet(std::string("a\0b", 3), "UTF-8", "CP936", out));
  EXPECT_EQ(out, std::string("a\0b", 3));  // NUL bytes are ordinary
  EXPECT_FALSE(ConvertCodeSet("abc", "NO-SUCH-SET", "UTF-8", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(ConvertCodeSet("ab中cd", "UTF-8", "ASCII", out));
  EXPECT_EQ(out, "ab");  // what was converted before the fault
  EXPECT_FALSE(ConvertCodeSet("x", nullptr, "UTF-8", out));
  const std::string big(100000, 'z');  // output growth
  EXPECT_TRUE(ConvertCodeSet(big, "UTF-8", "UTF-16LE", out));
  EXPECT_EQ(out.size(), 200000u);
}

TEST(CodeConvertConcurrency, ThreadsConvertAtOnce) {
  const std::string gbk = G("多线程同时转换编码");
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        std::string utf8, back;
        if (ANSIToUTF8(gbk.c_str(), utf8) != 9 || UTF8ToANSI(utf8.c_str(), back) != 1 || back != gbk) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}
