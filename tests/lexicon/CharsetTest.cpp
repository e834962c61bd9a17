/*
 * Checks the character class table of CCharset, which gives each GBK code of one or two bytes a
 * class number. The tests write small text or binary files, bring them in through Import or Load,
 * and read the table back through GetType, Save or Export. Import reports how many lines it took,
 * and a Load that fails must leave the earlier table in place.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "lexicon/Charset.h"
#include "LexTestUtil.h"
#include "TestUtil.h"

using lextest::I32;
using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

TEST(Charset, GetTypeEdges) {
  ASSERT_TRUE(WriteFile("c.txt", "a 8\n\xB0 7\n" + G("啊") + " 14\n"));
  CCharset charset;
  ASSERT_EQ(3, charset.Import("c.txt"));
  EXPECT_EQ(-1, charset.GetType(-1));
  EXPECT_EQ(-1, charset.GetType(0x10000));
  EXPECT_EQ(8, charset.GetType("a"));
  EXPECT_EQ(8, charset.GetType(0x61));
  EXPECT_EQ(14, charset.GetType(G("啊").c_str()));
  // 0xB0A1 is the lead byte of 啊 in the high half and its trail byte in the low half, so the
  // string lookup and the number lookup meet at one entry.
  EXPECT_EQ(14, charset.GetType(0xB0A1));
  // A lone lead byte as the whole string is looked up as that byte.
  EXPECT_EQ(7, charset.GetType("\xB0"));
  EXPECT_EQ(-1, charset.GetType(static_cast<const char*>(nullptr)));
}

TEST(Charset, ImportForcesBlankClassAndKeepsLowByte) {
  ASSERT_TRUE(WriteFile("c.txt", "\t 3\n  \n# 259\n"));
  CCharset charset;
  EXPECT_EQ(3, charset.Import("c.txt"));
  // Tab is listed with class 3 in the file, yet it comes back as the blank class: the four blank
  // codes win over whatever the text says.
  for (int code : {9, 10, 13, 32}) EXPECT_EQ(CCharset::kBlankClass, charset.GetType(code)) << code;
  EXPECT_EQ(3, charset.GetType('#'));  // 259 & 0xFF
  EXPECT_EQ(0, charset.Import("missing.txt"));
}

TEST(Charset, SaveIsByteExactAndLoadsBack) {
  ASSERT_TRUE(WriteFile("c.txt", "a 8\n" + G("一") + " 9\n"));
  CCharset charset;
  ASSERT_EQ(2, charset.Import("c.txt"));
  ASSERT_TRUE(charset.Save("charset.type"));
  // The file is a 4-byte count followed by one class byte for each 16-bit code, so the class of a
  // code sits at offset 4 + code. The count is 2, the imported lines, without the four forced
  // blanks.
  std::string expected = I32({2}) + std::string(65536, '\0');
  for (int code : {9, 10, 13, 32}) expected[4 + code] = 28;
  expected[4 + 0x61] = 8;
  expected[4 + 0xD2BB] = 9;  // 一 is D2 BB in GBK
  EXPECT_EQ(expected, Slurp("charset.type"));

  CCharset loaded;
  ASSERT_TRUE(loaded.Load("charset.type"));
  EXPECT_EQ(9, loaded.GetType(G("一").c_str()));
  EXPECT_EQ(28, loaded.GetType(' '));
}

TEST(Charset, LoadRejectsWrongSizesAndKeepsTable) {
  ASSERT_TRUE(WriteFile("c.txt", "a 8\n"));
  CCharset charset;
  charset.Import("c.txt");
  const std::string good = I32({1}) + std::string(65536, '\x05');
  // A valid file has 4 + 65536 = 65540 bytes. These are one byte short, one byte long, empty, and
  // of the right size but with a negative count.
  for (const std::string& bad : {good.substr(0, 65539), good + "x", std::string(), I32({-1}) + std::string(65536, '\0')}) {
    ASSERT_TRUE(WriteFile("bad.type", bad));
    EXPECT_FALSE(charset.Load("bad.type"));
    EXPECT_EQ(8, charset.GetType('a'));
  }
  EXPECT_FALSE(charset.Load("missing.type"));
  EXPECT_FALSE(charset.Load("."));
}

TEST(Charset, ExportListsAsciiAndGbkCodesOnly) {
  ASSERT_TRUE(WriteFile("c.txt", "! 1\n" + G("啊") + " 14\n"));
  CCharset charset;
  charset.Import("c.txt");
  // The result counts the characters that have a class, here 2, while the file lists far more
  // codes, as the line count below shows.
  ASSERT_EQ(2, charset.Export("out.txt"));
  std::string text = Slurp("out.txt");
  EXPECT_EQ(0u, text.find("!\t1\n"));
  EXPECT_NE(std::string::npos, text.find(G("啊") + "\t14\n"));
  EXPECT_EQ(std::string::npos, text.find(" \t"));        // code 0x20 is not listed
  EXPECT_EQ(std::string::npos, text.find("\xA1\xFF"));   // low byte 0xFF is not listed
  // 0x21..0x80 plus the GBK block A1..F7 x A1..FE.
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  // That is 96 single-byte codes plus 87 * 94 = 8178 double-byte ones, 8274 lines in all.
  EXPECT_EQ(0x80u - 0x21u + 1u + (0xF7u - 0xA1u + 1u) * (0xFEu - 0xA1u + 1u), lines);
}
