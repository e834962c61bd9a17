// The compiled-in code tables and the whole-text conversions, checked against glibc iconv for every
// character of each code set and for random mixed texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "encoding/CodeTable.h"
#include "CodeTranTestUtil.h"
#include "encoding/EncodingDetector.h"
#include "encoding/UnicodeCoders.h"

using codetran_test::FirstDiff;
using codetran_test::kSame;
using codetran_test::Conv;

namespace {

// iconv's character for a two-byte code, 0 when iconv rejects it or gives more than one unit.
uint16_t IconvPair(const char* sCodeSet, unsigned lead, unsigned trail) {
  const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::string out;
  if (!ConvertCodeSet(std::string(in, 2), sCodeSet, "UTF-16LE", out) || out.size() != 2) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

std::string Utf8Of(unsigned cp) {
  std::string s;
  unsigned char buf[8];
  const int n = unicode_to_utf8_one(cp, buf, sizeof buf);
  s.assign(reinterpret_cast<char*>(buf), n);
  return s;
}

// Every code of the code set, one after another.
std::string AllCodes(const uint16_t* decode) {
  std::string s;
  for (unsigned code = 0x8140; code <= 0xFEFE; ++code) {
    if (decode[code] && code != kGBKEuro) {
      s += static_cast<char>(code >> 8);
      s += static_cast<char>(code & 0xFF);
    }
  }
  return s;
}

}  // namespace

TEST(CodeTranTables, DecodeTablesEqualIconvForEveryPair) {
  const struct {
    const char* set;
    const uint16_t* table;
    int expected;
  } sets[] = {{"CP936", GBKDecodeTable(), 21791}, {"CP950", Big5DecodeTable(), 13911}};
  for (const auto& s : sets) {
    int count = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const unsigned code = lead << 8 | trail;
        if (code == kGBKEuro && s.table == GBKDecodeTable()) continue;
        ASSERT_EQ(s.table[code], IconvPair(s.set, lead, trail)) << s.set << std::hex << " " << code;
        count += s.table[code] != 0;
      }
    }
    EXPECT_EQ(count, s.expected) << s.set;
  }
  // The euro is read back from its two-byte code; pairs outside the lead range are no characters.
  EXPECT_EQ(GBKDecodeTable()[kGBKEuro], 0x20AC);
  EXPECT_EQ(GBKDecodeTable()[0x8041], 0);
  EXPECT_EQ(Big5DecodeTable()[0xFF41], 0);
}

TEST(CodeTranTables, EncodeTablesEqualIconvForEveryCodePoint) {
  const struct {
    const char* set;
    const uint16_t* table;
  } sets[] = {{"CP936", CodeTable()}, {"CP950", Big5EncodeTable()}};
  for (const auto& s : sets) {
    for (unsigned u = 1; u < 0x10000; ++u) {
      if (u >= 0xD800 && u < 0xE000) {
        EXPECT_EQ(s.table[u], 0) << s.set;
        continue;
      }
      std::string code;
      const bool ok = ConvertCodeSet(Utf8Of(u), "UTF-8", s.set, code);
      uint16_t expected = 0;
      if (u == 0x20AC && s.table == CodeTable()) {
        expected = kGBKEuro;  // iconv writes the one-byte 0x80
      } else if (ok && code.size() == 1 && u < 0x80) {  // (code page 950 also writes U+0080 as one byte)
        expected = static_cast<unsigned char>(code[0]);
      } else if (ok && code.size() == 2) {
        expected = static_cast<uint16_t>(static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
      }
      ASSERT_EQ(s.table[u], expected) << s.set << std::hex << " " << u;
    }
  }
  // BIG5 characters with two codes: the hanzi, not the numeral row; the box drawings' first code.
  EXPECT_EQ(Big5EncodeTable()[0x5341], 0xA451);
  EXPECT_EQ(Big5EncodeTable()[0x5345], 0xA4CA);
  EXPECT_EQ(Big5EncodeTable()[0x2550], 0xA2A4);
}

TEST(CodeTranTables, EveryCharacterConvertsLikeIconvAndRoundTrips) {
  // GBK <-> UTF-8.
  const std::string gbk = AllCodes(GBKDecodeTable());
  std::string utf8, back;
  EXPECT_TRUE(CodeToUtf8(kCodeTypeGBK, gbk.data(), gbk.size(), utf8));
  EXPECT_EQ(FirstDiff(utf8, Conv(gbk, "CP936", "UTF-8")), kSame);
  EXPECT_TRUE(Utf8ToGBK(utf8.data(), utf8.size(), back));
  EXPECT_EQ(FirstDiff(back, gbk), kSame);
  // The same through the unit coders.
  std::vector<char> units(2 * utf8.size() + 2);
  const int n = utf8tou(utf8.c_str(), units.data());
  EXPECT_EQ(FirstDiff(std::string(units.data(), 2 * n), Conv(utf8, "UTF-8", "UTF-16LE")), kSame);
  std::vector<char> viaUnits(gbk.size() + 1);
  EXPECT_EQ(utf8toGbk(utf8.c_str(), viaUnits.data()), gbk.size());
  EXPECT_EQ(FirstDiff(std::string(viaUnits.data()), gbk), kSame);

  // BIG5 -> UTF-8 and -> GBK through Unicode. Characters with two codes come back as one.
  const std::string big5 = AllCodes(Big5DecodeTable());
  std::string big5utf8, big5gbk;
  EXPECT_TRUE(CodeToUtf8(kCodeTypeBig5, big5.data(), big5.size(), big5utf8));
  EXPECT_EQ(FirstDiff(big5utf8, Conv(big5, "CP950", "UTF-8")), kSame);
  EXPECT_FALSE(Big5ToGBK(big5.data(), big5.size(), big5gbk));  // a few BIG5 characters are not in GBK
  std::string expected;
  for (size_t i = 0; i < big5.size(); i += 2) {
    std::string one;
    ConvertCodeSet(big5.substr(i, 2), "CP950", "UTF-8", one);
    std::string g;
    if (one == "€") {
      g = "\xA2\xE3";
    } else if (!ConvertCodeSet(one, "UTF-8", "CP936", g) || g.size() != 2) {
      g = "\xA1\xA1";
    }
    expected += g;
  }
  EXPECT_EQ(FirstDiff(big5gbk, expected), kSame);

  // UCS-2 -> UTF-8 for the whole basic plane except the surrogates.
  std::string ucs2;
  for (unsigned u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u < 0xE000) continue;
    ucs2 += static_cast<char>(u & 0xFF);
    ucs2 += static_cast<char>(u >> 8);
  }
  std::string ucs2utf8;
  Ucs2ToUtf8(ucs2.data(), ucs2.size(), ucs2utf8);
  EXPECT_EQ(FirstDiff(ucs2utf8, Conv(ucs2, "UTF-16LE", "UTF-8")), kSame);
  EXPECT_TRUE(IsValidUtf8(ucs2utf8.data(), ucs2utf8.size()));
}

TEST(CodeTranTables, RandomMixedTextsEqualIconv) {
  std::mt19937 rng(20260101);
  std::vector<unsigned> gbkCodes, big5Codes;
  for (unsigned c = 0x8140; c <= 0xFEFE; ++c) {
    if (GBKDecodeTable()[c] && c != kGBKEuro) gbkCodes.push_back(c);
    if (Big5DecodeTable()[c]) big5Codes.push_back(c);
  }
  const std::string ascii = "aZ09 \t\r\n.,;/[]^_";
  for (int round = 0; round < 300; ++round) {
    std::string gbk, big5;
    const int len = static_cast<int>(rng() % 200);
    for (int i = 0; i < len; ++i) {
      if (rng() % 3 == 0) {
        const char c = ascii[rng() % ascii.size()];
        gbk += c, big5 += c;
      } else {
        const unsigned g = gbkCodes[rng() % gbkCodes.size()], b = big5Codes[rng() % big5Codes.size()];
        gbk += static_cast<char>(g >> 8), gbk += static_cast<char>(g & 0xFF);
        big5 += static_cast<char>(b >> 8), big5 += static_cast<char>(b & 0xFF);
      }
    }
    std::string utf8, back, big5utf8;
    ASSERT_TRUE(CodeToUtf8(kCodeTypeGBK, gbk.data(), gbk.size(), utf8));
    ASSERT_EQ(utf8, Conv(gbk, "CP936", "UTF-8"));
    ASSERT_TRUE(Utf8ToGBK(utf8.data(), utf8.size(), back));
    ASSERT_EQ(back, gbk);
    ASSERT_TRUE(CodeToUtf8(kCodeTypeBig5, big5.data(), big5.size(), big5utf8));
    ASSERT_EQ(big5utf8, Conv(big5, "CP950", "UTF-8"));
    // The converters of the C interface give the same bytes.
    std::vector<char> out(3 * gbk.size() + 1);
    size_t cap = 0;
    CodeTrans_ToUtf8(kCodeTypeGBK, gbk.data(), gbk.size(), out.data(), cap);
    ASSERT_EQ(std::string(out.data(), cap), utf8);
    cap = 0;
    CodeTrans_ToAnsi(kCodeTypeUTF8, utf8.data(), utf8.size(), out.data(), cap);
    ASSERT_EQ(std::string(out.data(), cap), gbk);
  }
}

TEST(CodeTranTables, TheEuroStaysWalkable) {
  // Code page 936's one-byte euro would make the next byte its trail byte.
  std::string gbk;
  EXPECT_TRUE(Utf8ToGBK("€A", 4, gbk));
  EXPECT_EQ(gbk, "\xA2\xE3" "A");
  std::string utf8;
  EXPECT_TRUE(CodeToUtf8(kCodeTypeGBK, "\x80" "A\xA2\xE3", 4, utf8));  // both forms read back
  EXPECT_EQ(utf8, "€A€");
  const unsigned short units[] = {0x20AC, 0x41, 0};
  char out[8];
  EXPECT_EQ(utoGbk(reinterpret_cast<const char*>(units), out, 2), 3u);
  EXPECT_STREQ(out, "\xA2\xE3" "A");
}

TEST(CodeTranTables, ConversionGoesOnPastWhatItCannotConvert) {
  struct Case {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"a\xED\x95\x9C" "b", "a\xA1\xA1" "b"},        // Hangul: not in GBK
      {"\xF0\x9F\x98\x80" "c", "\xA1\xA1" "c"},      // beyond the basic plane
      {"d\xC3" "e", "de"},                           // cut sequence: the byte is dropped, not 'e'
      {"\xC0\x80" "f", "f"},                         // overlong NUL
      {"\xED\xA0\x80" "g", "g"},                     // encoded surrogate
  };
  for (const Case& c : cases) {
    std::string gbk;
    EXPECT_FALSE(Utf8ToGBK(c.utf8.data(), c.utf8.size(), gbk)) << c.utf8;
    EXPECT_EQ(gbk, c.gbk) << c.utf8;
  }
  std::string utf8;
  EXPECT_FALSE(CodeToUtf8(kCodeTypeGBK, "\xA1" "A\xFF", 3, utf8));  // a bad pair keeps its follower
  EXPECT_EQ(utf8, "\xEF\xBF\xBD" "A\xEF\xBF\xBD");
}
