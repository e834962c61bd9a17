/*
 * Checks the GBK conversions from the table index through single characters up to buffers and
 * files. Fixed rows give expected bytes, and two loops over 0x8140 to 0xFEFE compare the table
 * with the converters and the converters with iconv. Both loops skip codes for which cd2sub gives
 * a negative index, so they rely on the index layout pinned down in the first test.
 */
#include "GbkConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestUtil.h"

namespace {

TEST(GbkConvert, IndexOfCodes) {
  // The pairs mark block borders. Leads 81 to A0 have 190 trail bytes each (40 to FE without 7F),
  // so 32 * 190 = 6080 codes end at index 6079. Rows A1 to A7 have 94 each and end at 6080 + 658 -
  // 1 = 6737. Leads AA to AF and F8 to FE stop at trail A0, 96 each, which puts the last index at
  // 22045.
  const struct { unsigned code; int index; } cases[] = {
      {0x8140, 0},     {0xA0FE, 6079},  {0xA1A1, 6080},  {0xA7FE, 6737},  {0xA840, 6738},
      {0xA9FE, 7117},  {0xAA40, 7118},  {0xAFA0, 7693},  {0xB040, 7694},  {0xF7FE, 21373},
      {0xF840, 21374}, {0xFE4F, 21965}, {0xFEA0, 22045}, {0xFEA1, -1},    {0x817F, -1},
      {0x8040, -1},    {0xFF40, -1},    {0xA1A0, -1},    {0x813F, -1},    {0x81FF, -1},
      {0x41, -1},      {0x10000, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.index, cd2sub(c.code)) << std::hex << c.code;
}

TEST(GbkConvert, CharacterRows) {
  // GBK code, BIG5 code (0: none), UTF-8 bytes.
  const struct { unsigned gbk; unsigned big5; const char* utf8; } rows[] = {
      {0xD6D0, 0xA4A4, "\xE4\xB8\xAD"},  // 中
      {0xA1A3, 0xA143, "\xE3\x80\x82"},  // 。
      {0x8140, 0, "\xE4\xB8\x82"},       // 丂
      {0xA7D1, 0, "\xD0\xB0"},           // Cyrillic a: two UTF-8 bytes, no BIG5
      {0xB9FA, 0xB0EA, "\xE5\x9B\xBD"},  // 国 -> 國
      // The quotes and delimiters the sentence cutter converts.
      {0xA1B0, 0xA1A7, "\xE2\x80\x9C"}, {0xA1B1, 0xA1A8, "\xE2\x80\x9D"}, {0xA1AE, 0xA1A5, "\xE2\x80\x98"},
      {0xA1AF, 0xA1A6, "\xE2\x80\x99"}, {0xA3A1, 0xA149, "\xEF\xBC\x81"}, {0xA3BF, 0xA148, "\xEF\xBC\x9F"},
      {0xA3BB, 0xA146, "\xEF\xBC\x9B"}, {0xA1AD, 0xA14B, "\xE2\x80\xA6"},
  };
  for (const auto& r : rows) {
    char utf8[4], big5[3];
    // ASSERT stops the test here, since after a failed conversion the comparison would read a
    // buffer that may not be filled.
    ASSERT_EQ(0, char_gbk2utf8(r.gbk, utf8)) << std::hex << r.gbk;
    EXPECT_EQ(std::string(r.utf8), utf8) << std::hex << r.gbk;
    if (r.big5 == 0) {
      EXPECT_EQ(-1, char_gbk2big5(r.gbk, big5)) << std::hex << r.gbk;
    } else {
      ASSERT_EQ(0, char_gbk2big5(r.gbk, big5)) << std::hex << r.gbk;
      EXPECT_EQ(r.big5, (unsigned(static_cast<unsigned char>(big5[0])) << 8) | static_cast<unsigned char>(big5[1]));
      EXPECT_EQ('\0', big5[2]);
    }
  }
  char out[4];
  // -2 stands for a code below the GBK range, -1 for one within it that has no conversion, such as
  // 0x817F.
  EXPECT_EQ(-2, char_gbk2utf8(0x41, out));
  EXPECT_EQ(-2, char_gbk2big5(0x7FFF, out));
  EXPECT_EQ(-1, char_gbk2utf8(0x817F, out));
}

// The table read by index gives, for every code, what the converters write.
TEST(GbkConvert, TableEntriesMatchTheConverters) {
  for (unsigned code = 0x8140; code <= 0xFEFE; ++code) {
    const int index = cd2sub(code);
    if (index < 0) continue;
    const GBKHanzi e = GBKHanzis[index];
    char utf8[4], big5[3];
    if (char_gbk2utf8(code, utf8) == 0) {
      // The bytes are packed from the top, and a two-byte character leaves the lowest byte 0: D0
      // B0 for 0xA7D1 gives 0xD0B000.
      EXPECT_EQ(e.unicode, uint32_t(uint8_t(utf8[0])) << 16 | uint32_t(uint8_t(utf8[1])) << 8 | uint8_t(utf8[2]))
          << std::hex << code;
    } else {
      EXPECT_EQ(e.unicode, 0u) << std::hex << code;
    }
    if (char_gbk2big5(code, big5) == 0) {
      EXPECT_EQ(e.big5code, uint16_t(uint8_t(big5[0]) << 8 | uint8_t(big5[1]))) << std::hex << code;
    } else {
      EXPECT_EQ(e.big5code, 0u) << std::hex << code;
    }
  }
  const GBKHanzi guo = GBKHanzis[cd2sub(0xB9FA)];  // 国 -> 國
  EXPECT_EQ(guo.big5code, 0xB0EA);
  EXPECT_EQ(guo.unicode, 0xE59BBDu);
  // Indexing outside the table must yield an all-zero entry, so the -1 of cd2sub can be used as an
  // index without a check.
  for (int outside : {-1, GBK_HANZI_COUNT}) {
    EXPECT_EQ(GBKHanzis[outside].big5code, 0) << outside;
    EXPECT_EQ(GBKHanzis[outside].unicode, 0u) << outside;
  }
}

// The UTF-8 column is glibc's GBK mapping: every code iconv converts must agree.
TEST(GbkConvert, Utf8ColumnMatchesIconv) {
  int compared = 0;
  for (unsigned code = 0x8140; code <= 0xFEFE; ++code) {
    if (cd2sub(code) < 0) continue;
    const char gbk[3] = {char(code >> 8), char(code & 0xFF), 0};
    const std::string expected = testutil::Iconv(gbk, "GBK", "UTF-8");
    char got[4];
    // An empty result means iconv has no mapping, and the converter must then refuse the code too.
    if (expected.empty()) {
      EXPECT_EQ(-1, char_gbk2utf8(code, got)) << std::hex << code;
      continue;
    }
    ASSERT_EQ(0, char_gbk2utf8(code, got)) << std::hex << code;
    EXPECT_EQ(expected, got) << std::hex << code;
    ++compared;
  }
  // Keeps the test from passing without having compared anything, for instance if Iconv returned
  // only empty strings.
  EXPECT_GT(compared, 20000);
}

TEST(GbkConvert, BufferToUtf8) {
  char out[64];
  EXPECT_EQ(5, buffer_gbk2utf8("abc d", sizeof out, out));
  EXPECT_STREQ("abc d", out);
  EXPECT_EQ(3, buffer_gbk2utf8("\xA1\xA3", sizeof out, out));
  EXPECT_STREQ("\xE3\x80\x82", out);
  // Three bytes and the NUL need room for four; when they do not fit, the output is left empty.
  EXPECT_EQ(-1, buffer_gbk2utf8("\xA1\xA3", 3, out));  // no room for the NUL
  EXPECT_STREQ("", out);
  // One byte and three bytes plus the NUL fill the five exactly; the result does not count the
  // NUL.
  EXPECT_EQ(4, buffer_gbk2utf8("a\xD6\xD0", 5, out));
  // A lone lead byte at the end: the prefix is converted, the result is -1.
  EXPECT_EQ(-1, buffer_gbk2utf8("a\xD6\xD0\xD6", sizeof out, out));
  EXPECT_STREQ("a\xE4\xB8\xAD", out);
  EXPECT_EQ(-1, buffer_gbk2utf8(nullptr, sizeof out, out));
  // Without an output buffer the length is still worked out: 1 + 3 + 3.
  EXPECT_EQ(7, buffer_gbk2utf8("x\xD6\xD0\xA1\xA3", 100, nullptr));  // counting only
}

TEST(GbkConvert, BufferToBig5) {
  char out[16];
  EXPECT_EQ(5, buffer_gbk2big5("\xD6\xD0\xB9\xFA!", out));
  EXPECT_STREQ("\xA4\xA4\xB0\xEA!", out);
  // The second character (丂) has no BIG5 code: the first stays converted.
  EXPECT_EQ(-1, buffer_gbk2big5("\xD6\xD0\x81\x40", out));
  EXPECT_STREQ("\xA4\xA4", out);
  EXPECT_EQ(-1, buffer_gbk2big5(nullptr, out));
}

TEST(GbkConvert, Files) {
  ASSERT_TRUE(testutil::WriteFile("in.txt", "a\xD6\xD0\x81\x40\n\xB9\xFA"));
  ASSERT_EQ(0, file_gbk2utf8("in.txt", "out8.txt"));
  EXPECT_EQ("a\xE4\xB8\xAD\xE4\xB8\x82\n\xE5\x9B\xBD", testutil::Slurp("out8.txt"));
  // 丂 has no BIG5 code: the file version writes the given substitute and goes on, where the buffer
  // version stops with -1.
  ASSERT_EQ(0, file_gbk2big5("in.txt", "out5.txt", "?"));
  EXPECT_EQ("a\xA4\xA4?\n\xB0\xEA", testutil::Slurp("out5.txt"));
  // A lead byte at the end of the file has no character.
  ASSERT_TRUE(testutil::WriteFile("cut.txt", "b\xD6"));
  // A cut character at the end is dropped and the call still succeeds, unlike buffer_gbk2utf8.
  ASSERT_EQ(0, file_gbk2utf8("cut.txt", "cut8.txt"));
  EXPECT_EQ("b", testutil::Slurp("cut8.txt"));
  EXPECT_EQ(-1, file_gbk2utf8("missing.txt", "x.txt"));
  EXPECT_EQ(-1, file_gbk2big5("in.txt", "no-such-dir/x.txt", "?"));
}

}  // namespace
