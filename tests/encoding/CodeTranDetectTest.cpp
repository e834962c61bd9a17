// Encoding detection: loading and validating the model, the scoring walk, and the converters of the
// C interface (capacities, detection, BIG5 to GBK).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "encoding/CodeTable.h"
#include "encoding/EncodingDetector.h"
#include "TestUtil.h"
#include "encoding/UnicodeCoders.h"

using testutil::G;

namespace {

int32_t Pack(int gbk, int big5, int ucs2, int utf8, int direct = 0) {
  return (direct << 20) | ((gbk + 9) + 20 * (big5 + 9) + 400 * (ucs2 + 9) + 8000 * (utf8 + 9));
}

const _stTrieElem_ kUnused = {0, -1, 0, kCodeTransNoScore};

// A model file: both tables (entry `sentinelIndex` of the GBK table set to `sentinel`), the count
// and the cells; `count` overrides the count written.
std::string ModelBytes(const std::vector<_stTrieElem_>& cells, long long count = -1, int sentinelIndex = -1,
                       uint16_t sentinel = 0) {
  std::vector<uint16_t> table(2 * kCodeTransTableSize, 0);
  if (sentinelIndex >= 0) table[sentinelIndex] = sentinel;
  std::string bytes(reinterpret_cast<const char*>(table.data()), table.size() * 2);
  const int32_t n = static_cast<int32_t>(count >= 0 ? count : static_cast<long long>(cells.size()));
  bytes.append(reinterpret_cast<const char*>(&n), 4);
  bytes.append(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(_stTrieElem_));
  return bytes;
}

// Root (cell 0, base 0) with children for the given bytes at cell = byte; each child scores.
std::vector<_stTrieElem_> OneLevel(const std::vector<std::pair<unsigned char, int32_t>>& children) {
  std::vector<_stTrieElem_> cells(256, kUnused);
  cells[0] = {0, -1, 0, kCodeTransNoScore};
  for (const auto& c : children) cells[c.first] = {0, 0, 0, c.second};
  return cells;
}

int Load(const std::string& bytes) {
  EXPECT_TRUE(testutil::WriteFile("m.model", bytes));
  return CodeTrans_Initialize("m.model");
}

std::string RealModel() { return std::string(PROJECT_BUILD_DIR) + "/Data/CodeTrans.model"; }

class CodeTranDetect : public ::testing::Test {
 protected:
  void TearDown() override { CodeTrans_Destroy(); }
};

}  // namespace

TEST_F(CodeTranDetect, LoadReportsEachShortFileAndKeepsNothing) {
  const std::string full = ModelBytes(OneLevel({{'a', Pack(1, 0, 0, 0)}}));
  const size_t tables = 2 * kCodeTransTableSize * 2;
  EXPECT_EQ(CodeTrans_Initialize("missing.model"), -1);
  EXPECT_EQ(CodeTrans_Initialize(nullptr), -1);
  EXPECT_EQ(Load(full.substr(0, 100)), -1);                 // GBK table short
  EXPECT_EQ(Load(full.substr(0, tables / 2)), -2);          // only the GBK table
  EXPECT_EQ(Load(full.substr(0, tables)), -3);              // both tables, no count
  std::vector<_stTrieElem_> four(4, kUnused);
  four[0] = {0, -1, 0, kCodeTransNoScore};
  EXPECT_EQ(Load(ModelBytes(four, 5)), -4);                 // five announced, four there
  EXPECT_EQ(Load(ModelBytes(four, 0x7FFFFFFF)), -4);        // never allocated
  EXPECT_EQ(Load(ModelBytes(four, -1LL & 0xFFFFFFFFLL)), -4);  // negative count
  EXPECT_EQ(Load(full + "x"), -5);                          // bytes after the cells
  EXPECT_EQ(g_pstTrieTable, nullptr);
  EXPECT_EQ(g_mapGBKToUnicode, nullptr);
  EXPECT_NE(GetLastErrorMessage().find("m.model"), std::string::npos);
  EXPECT_EQ(CodeTrans_CodeDetect("abc", 3), kCodeTypeNone);  // nothing loaded
  EXPECT_EQ(Load(full), 0);
}

TEST_F(CodeTranDetect, UnsoundAutomataAreRejected) {
  // Two cells failing to each other at the same depth would loop for ever.
  std::vector<_stTrieElem_> cycle = OneLevel({{'a', Pack(1, 0, 0, 0)}, {'b', Pack(1, 0, 0, 0)}});
  cycle['a'].m_iFail = 'b';
  cycle['b'].m_iFail = 'a';
  EXPECT_EQ(Load(ModelBytes(cycle)), -5);
  std::vector<_stTrieElem_> outside = OneLevel({{'a', Pack(1, 0, 0, 0)}});
  outside['a'].m_iFail = 100000;
  EXPECT_EQ(Load(ModelBytes(outside)), -5);
  std::vector<_stTrieElem_> badAnswer = OneLevel({{'a', Pack(0, 0, 0, 0, 5)}});
  EXPECT_EQ(Load(ModelBytes(badAnswer)), -5);
  // A parent chain that loops never reaches the root: such cells are unreachable, and harmless.
  std::vector<_stTrieElem_> loop = OneLevel({{'a', Pack(1, 0, 0, 0)}});
  loop.push_back({200, 257, 999, 0});  // cells 256 and 257 name each other as parent
  loop.push_back({200, 256, 999, 0});
  EXPECT_EQ(Load(ModelBytes(loop)), 0);
  // A base that points past the table is checked at each step instead.
  std::vector<_stTrieElem_> far = OneLevel({{'a', Pack(1, 0, 0, 0)}});
  far['a'].m_iBase = 0x7FFFFF00;
  EXPECT_EQ(Load(ModelBytes(far)), 0);
  EXPECT_EQ(CodeTrans_CodeDetect("aaaa\xff", 5), kCodeTypeGBK);
}

TEST_F(CodeTranDetect, EmptyModelDecidesByTheFinalRulesAlone) {
  ASSERT_EQ(Load(ModelBytes({})), 0);
  EXPECT_EQ(CodeTrans_CodeDetect("", 0), kCodeTypeGBK);
  EXPECT_EQ(CodeTrans_CodeDetect(nullptr, 5), kCodeTypeGBK);
  EXPECT_EQ(CodeTrans_CodeDetect("plain ascii", 11), kCodeTypeGBK);
  EXPECT_EQ(CodeTrans_CodeDetect("\xD6\xD0", 2), kCodeTypeNone);  // high bytes, no evidence
}

TEST_F(CodeTranDetect, ScoresDecideAndDirectAnswersEndTheWalk) {
  ASSERT_EQ(Load(ModelBytes(OneLevel({{0xB0, Pack(2, -1, -9, -1)},
                                      {0xC0, Pack(-1, 3, -9, -1)},
                                      {0xE0, Pack(-1, -1, -9, 4)},
                                      {0x4E, Pack(-1, -1, 2, -1)},
                                      {'!', Pack(0, 0, 0, 0, kCodeTypeUTF8)}}))),
            0);
  EXPECT_EQ(CodeTrans_CodeDetect("\xB0\xB0", 2), kCodeTypeGBK);
  EXPECT_EQ(CodeTrans_CodeDetect("\xC0\xC0", 2), kCodeTypeBig5);
  EXPECT_EQ(CodeTrans_CodeDetect("\xE0\xE0\xE0", 3), kCodeTypeUTF8);
  EXPECT_EQ(CodeTrans_CodeDetect("NNNN", 4), kCodeTypeUCS2);
  // UCS-2 also needs nearly every scored state in its favour.
  EXPECT_EQ(CodeTrans_CodeDetect("NNNN\xB0", 5), kCodeTypeGBK);
  // Highest score, but too few hits for the high bytes seen: no answer.
  EXPECT_EQ(CodeTrans_CodeDetect("\xB0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9), kCodeTypeNone);
  EXPECT_EQ(CodeTrans_CodeDetect("\xB0\xB0!\xC0\xC0\xC0", 6), kCodeTypeUTF8);
}

TEST_F(CodeTranDetect, FailLinksRetakeTheByte) {
  // Root children 'a' (cell 'a') and 'b' (cell 'b'); 'a' has child 'b' scoring BIG5 at cell 300.
  std::vector<_stTrieElem_> cells = OneLevel({{'a', Pack(0, 0, 0, 0)}, {'b', Pack(1, 0, 0, 0)}});
  cells['a'].m_iBase = 300 - 'b';
  cells.resize(301, kUnused);
  cells[300] = {0, 'a', 'b', Pack(0, 3, 0, 0)};
  ASSERT_EQ(Load(ModelBytes(cells)), 0);
  EXPECT_EQ(CodeTrans_CodeDetect("ab", 2), kCodeTypeBig5);
  EXPECT_EQ(CodeTrans_CodeDetect("bb", 2), kCodeTypeGBK);   // from the root each time
  // 'a' has no child 'a': the walk falls back to the root and takes the second 'a' again, so the
  // following 'b' is still reached from 'a' (skipping the byte instead would score GBK).
  EXPECT_EQ(CodeTrans_CodeDetect("aab", 3), kCodeTypeBig5);
}

TEST_F(CodeTranDetect, ModelTablesServeTheUnitConverter) {
  const int index = 0x56 + 128 * 0x90;  // D6 D0
  ASSERT_EQ(Load(ModelBytes({}, -1, index, 0x1234)), 0);
  char out[8];
  size_t cap = 0;
  EXPECT_EQ(GBKBig5_ToUnicode(kCodeTypeGBK, "\xD6\xD0", 2, out, cap), 2u);
  ASSERT_EQ(cap, 2u);
  EXPECT_EQ(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8, 0x1234);
  CodeTrans_Destroy();
  cap = 0;
  GBKBig5_ToUnicode(kCodeTypeGBK, "\xD6\xD0", 2, out, cap);  // compiled-in table: U+4E2D
  EXPECT_EQ(std::string(out, 2), std::string("\x2D\x4E", 2));
}

TEST_F(CodeTranDetect, TrainedModelTellsTheFourEncodingsApart) {
  ASSERT_EQ(CodeTrans_Initialize(RealModel().c_str()), 0) << "no " << RealModel();
  const std::string utf8 = "中华人民共和国成立五十周年，人民生活水平显著提高。";
  std::string big5, ucs2, trad;
  ASSERT_TRUE(ConvertCodeSet("中華人民共和國成立五十週年，人民生活水平顯著提高。", "UTF-8", "CP950", big5));
  ASSERT_TRUE(ConvertCodeSet(utf8, "UTF-8", "UTF-16LE", ucs2));
  const std::string gbk = G(utf8);
  EXPECT_EQ(CodeTrans_CodeDetect(gbk.data(), gbk.size()), kCodeTypeGBK);
  EXPECT_EQ(CodeTrans_CodeDetect(big5.data(), big5.size()), kCodeTypeBig5);
  EXPECT_EQ(CodeTrans_CodeDetect(utf8.data(), utf8.size()), kCodeTypeUTF8);
  EXPECT_EQ(CodeTrans_CodeDetect(ucs2.data(), ucs2.size()), kCodeTypeUCS2);
  // Blanks or line ends alone pair up like 16-bit units, but they are plain ASCII.
  for (const std::string& blank : {std::string(4096, ' '), std::string(4096, '\n'), std::string("\r\n\t \r\n\t "),
                                   std::string(3, ' ')}) {
    EXPECT_EQ(CodeTrans_CodeDetect(blank.data(), blank.size()), kCodeTypeGBK) << blank.size();
  }

  // BIG5 text reaches the GBK side converted (traditional characters stay traditional).
  std::vector<char> out(2 * big5.size() + 1);
  size_t cap = 0;
  CodeTrans_ToAnsi(kCodeTypeNone, big5.data(), big5.size(), out.data(), cap);
  EXPECT_EQ(std::string(out.data(), cap), G("中華人民共和國成立五十週年，人民生活水平顯著提高。"));
  cap = 0;
  out.resize(3 * big5.size() + 1);
  CodeTrans_ToUtf8(kCodeTypeNone, big5.data(), big5.size(), out.data(), cap);
  EXPECT_EQ(std::string(out.data(), cap), "中華人民共和國成立五十週年，人民生活水平顯著提高。");
  cap = 0;
  CodeTrans_ToAnsi(kCodeTypeNone, ucs2.data(), ucs2.size(), out.data(), cap);
  EXPECT_EQ(std::string(out.data(), cap), gbk);
}

TEST_F(CodeTranDetect, ConvertersKeepToTheCapacityAndWholeCharacters) {
  char out[32];
  size_t cap = 3;
  EXPECT_EQ(CodeTrans_ToUtf8(kCodeTypeUTF8, "0123456789", 10, out, cap), 3u);
  EXPECT_EQ(cap, 3u);
  EXPECT_STREQ(out, "012");
  cap = 4;  // "中文" is 6 bytes; only the first character fits
  EXPECT_EQ(CodeTrans_ToUtf8(kCodeTypeUTF8, "中文", 6, out, cap), 3u);
  EXPECT_STREQ(out, "中");
  const std::string gbk = G("a中文");
  cap = 4;
  EXPECT_EQ(CodeTrans_ToAnsi(kCodeTypeGBK, gbk.data(), gbk.size(), out, cap), 3u);
  EXPECT_EQ(std::string(out), G("a中"));
  cap = 5;  // GBK to UTF-8: "a" + 3 + 3 bytes
  EXPECT_EQ(CodeTrans_ToUtf8(kCodeTypeGBK, gbk.data(), gbk.size(), out, cap), 4u);
  EXPECT_STREQ(out, "a中");
  cap = 3;  // UCS-2 bytes copied in whole units
  EXPECT_EQ(CodeTrans_ToUnicode(kCodeTypeUCS2, "a\0b\0", 4, out, cap), 2u);
  // The source length is honoured: no reading on to a NUL.
  const char unterminated[3] = {'x', 'y', 'z'};
  cap = 0;
  EXPECT_EQ(CodeTrans_ToUtf8(kCodeTypeGBK, unterminated, 2, out, cap), 2u);
  EXPECT_STREQ(out, "xy");
  cap = 0;
  EXPECT_EQ(CodeTrans_ToAnsi(42, "abc", 3, out, cap), 0u);
  EXPECT_EQ(cap, 0u);
}

TEST_F(CodeTranDetect, WithoutAnAnswerTextIsNeverDropped) {
  // No model: detection finds nothing, so well-formed UTF-8 is taken as UTF-8, the rest as GBK.
  char out[32];
  size_t cap = 0;
  CodeTrans_ToAnsi(kCodeTypeNone, "中文", 6, out, cap);
  EXPECT_EQ(std::string(out, cap), G("中文"));
  const std::string gbk = G("中文");
  cap = 0;
  CodeTrans_ToAnsi(kCodeTypeNone, gbk.data(), gbk.size(), out, cap);
  EXPECT_EQ(std::string(out, cap), gbk);
}

TEST(CodeTranCoders, Utf8CharacterDecoding) {
  struct Case {
    std::string bytes;
    int len;
    unsigned short unit;
  } cases[] = {
      {"\xE4\xB8\xAD", 3, 0x4E2D}, {"\xE4\xB8", 3, kUnicodeError}, {"\x80", 1, kUnicodeError},
      {"\xF0\x9F\x98\x80", 4, kUnicodeError}, {"", 1, kUnicodeError}, {"A", 1, 'A'},
      {"\xC3\xA9", 2, 0xE9}, {"\xC0\x80", 2, kUnicodeError},  // overlong NUL
      {"\xED\xA0\x80", 3, kUnicodeError},                        // surrogate
      {"\xFE", 1, kUnicodeError}, {"\xF8\x88\x80\x80\x80", 5, kUnicodeError},
  };
  for (const Case& c : cases) {
    unsigned short u = 0;
    EXPECT_EQ(UTF8Char_ToUnicode(c.bytes.data(), c.bytes.size(), u), c.len) << testing::PrintToString(c.bytes);
    EXPECT_EQ(u, c.unit) << testing::PrintToString(c.bytes);
  }
  // A broken sequence does not swallow the character after it, nor reach past the text.
  char out[16];
  size_t cap = 0;
  EXPECT_EQ(UTF8_ToUnicode("d\xC3" "e\xE4\xB8", 5, out, cap), 5u);
  EXPECT_EQ(std::string(out, cap), std::string("d\0\xFF\xFE" "e\0\xFF\xFE", 8));
  cap = 3;  // room for one unit only
  EXPECT_EQ(UTF8_ToUnicode("ab", 2, out, cap), 1u);
  EXPECT_EQ(cap, 2u);
}

TEST(CodeTranCoders, UnitCodersAndTheirEdges) {
  unsigned char buf[8];
  EXPECT_EQ(unicode_to_utf8_one(0x10000, buf, 8), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "\xF0\x90\x80\x80");
  EXPECT_EQ(unicode_to_utf8_one(0x10000, buf, 5), 0);
  EXPECT_EQ(unicode_to_utf8_one(0x7FFFFFFF, buf, 6), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "\xFD\xBF\xBF\xBF\xBF\xBF");
  EXPECT_EQ(unicode_to_utf8_one(0x80000000UL, buf, 8), 0);
  EXPECT_EQ(unicode_to_utf8_one(0x41, nullptr, 8), 0);

  const unsigned short units[] = {0x4E00, 0x41, 0xAC00, 0, 0x41};
  char gbk[16];
  EXPECT_EQ(utoGbk(reinterpret_cast<const char*>(units), gbk, 5), 5u);  // the 0 unit ends it
  EXPECT_EQ(std::string(gbk), "\xD2\xBB" "A\xA1\xA1");

  char u16[16];
  EXPECT_EQ(utf8tou("a\xF0\x9F\x98\x80\xC3\xA9\xFF", u16), 2);  // 4-byte skipped whole, 0xFF skipped
  EXPECT_EQ(std::string(u16, 5), std::string("a\0\xE9\0\0", 5));

  unsigned short* out = nullptr;
  size_t size = 0;
  ASSERT_EQ(utf8_to_unicode(reinterpret_cast<const unsigned char*>("中a"), &out, &size), 0u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(out[0], 0x4E2D);
  EXPECT_EQ(out[2], 0);
  unsigned char* back = nullptr;
  ASSERT_EQ(unicode_to_utf8(out, 2, &back), 0u);
  EXPECT_STREQ(reinterpret_cast<char*>(back), "中a");
  free(out);
  free(back);

  EXPECT_EQ(UtfStr2Unicode("\xEF\xBB\xBF中"), std::wstring(1, 0x4E2D));
  EXPECT_EQ(utf8_to_unicode("\xEF\xBB\xBF"), std::wstring(1, 0xFEFF));
  EXPECT_EQ(unicode_to_utf8(std::wstring{0x4E2D, 0x41}), "中A");
}

TEST(CodeTranConcurrency, ThreadsDetectAndConvertOnOneModel) {
  ASSERT_EQ(CodeTrans_Initialize(RealModel().c_str()), 0) << "no " << RealModel();
  const std::string utf8 = "并发检测与转换：同一模型，多个线程。";
  const std::string gbk = G(utf8);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> out(3 * utf8.size() + 1);
      for (int i = 0; i < 200; ++i) {
        size_t cap = 0;
        CodeTrans_ToAnsi(kCodeTypeNone, utf8.data(), utf8.size(), out.data(), cap);
        failures[t] += std::string(out.data(), cap) != gbk;
        failures[t] += CodeTrans_CodeDetect(gbk.data(), gbk.size()) != kCodeTypeGBK;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  CodeTrans_Destroy();
  for (int f : failures) EXPECT_EQ(f, 0);
}
