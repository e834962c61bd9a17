// The shipped tables of build/Data against the open data they were built from: the glyph map
// against OpenCC's traditional-to-simplified characters, the pinyin tables against Unihan's
// kMandarin readings.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Pinyin.h"
#include "StrTran.h"
#include "base/TableIO.h"
#include "TestUtil.h"

using testutil::G;

namespace {

const std::string kData = std::string(PROJECT_BUILD_DIR) + "/Data";
const std::string kWork = std::string(PROJECT_BUILD_DIR) + "/data-work";

// Code point of one UTF-8 character at s[i], advancing i.
unsigned NextCodePoint(const std::string& s, size_t& i) {
  // The lead byte gives the length, so i must stand at the start of a character and inside the
  // string.
  const auto c = static_cast<unsigned char>(s[i]);
  const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  // The mask keeps the lead byte's payload bits, and each following byte adds six: E4 B8 AD gives
  // 4, then 0x138, then 0x4E2D.
  unsigned cp = n == 1 ? c : c & (0xFF >> (n + 1));
  for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  // Advances by the full length even if the string ends early, so callers must test i with < and
  // not with !=.
  i += static_cast<size_t>(n);
  return cp;
}

// Unihan's toneless reading: tone-marked vowels to plain letters, ü to v.
std::string PlainReading(const std::string& marked) {
  // Unused slots hold 0 and are skipped in the search. A non-ASCII code point missing from the
  // table is dropped; "lǜ" becomes "lv".
  struct Vowel {
    const char* letter;
    unsigned forms[5];
  } const vowels[] = {{"a", {0x101, 0xE1, 0x1CE, 0xE0, 0}},   {"e", {0x113, 0xE9, 0x11B, 0xE8, 0xEA}},
                      {"i", {0x12B, 0xED, 0x1D0, 0xEC, 0}},   {"o", {0x14D, 0xF3, 0x1D2, 0xF2, 0}},
                      {"u", {0x16B, 0xFA, 0x1D4, 0xF9, 0}},   {"v", {0x1D6, 0x1D8, 0x1DA, 0x1DC, 0xFC}},
                      {"n", {0x144, 0x148, 0x1F9, 0, 0}},     {"m", {0x1E3F, 0, 0, 0, 0}}};
  std::string out;
  size_t i = 0;
  while (i < marked.size()) {
    const unsigned cp = NextCodePoint(marked, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
      continue;
    }
    for (const Vowel& v : vowels) {
      for (unsigned f : v.forms) {
        if (f != 0 && f == cp) out += v.letter;
      }
    }
  }
  return out;
}

std::string Utf8Char(unsigned cp) {
  // Little-endian bytes of the code point: 0x4E2D gives 2D 4E 00 00. The length is passed
  // explicitly below, since the zero bytes would otherwise end the string.
  const char bytes[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                         static_cast<char>((cp >> 16) & 0xFF), 0};
  return testutil::Iconv(std::string(bytes, 4), "UTF-32LE", "UTF-8");
}

// The GBK form of one UTF-8 character; "" unless it is one two-byte GBK character.
std::string Gbk(const std::string& utf8) {
  const std::string g = testutil::Iconv(utf8, "UTF-8", "GBK");
  // The lead byte check keeps out two single-byte characters, which also have size 2.
  return g.size() == 2 && static_cast<unsigned char>(g[0]) >= 0x81 ? g : "";
}

}  // namespace

TEST(ScannerData, GlyphMapAgreesWithOpenCCCharacterByCharacter) {
  CStrTran map((kData + "/").c_str(), "Xing", "Zi", "");
  CTextLineReader reader;
  ASSERT_TRUE(std::filesystem::exists(kData + "/Xing2Zi.map")) << "glyph map not built";
  ASSERT_TRUE(reader.Open((kWork + "/TSCharacters.txt").c_str())) << "OpenCC table not unpacked";
  ASSERT_TRUE(map.Load());
  std::string line;
  size_t compared = 0;
  while (reader.Next(line)) {
    std::istringstream fields(line);
    std::string from, to;
    // Reads up to blank space, so where a line offers several simplified forms only the first is
    // compared.
    fields >> from >> to;
    const std::string a = Gbk(from), b = Gbk(to);
    // Pairs that GBK cannot hold on both sides, or that do not change, say nothing about the map.
    if (a.empty() || b.empty() || a == b) continue;
    ++compared;
    const int id = map.GetSrcDict()->Find(a.c_str());
    // Stops the test on a missing character, because the id is used as a lookup key next.
    ASSERT_GE(id, 0) << from;
    EXPECT_EQ(map.SrcID2Dsn(id), b) << from << " -> " << to;
  }
  // Without a minimum, a source file that yields no usable lines would let the test pass with
  // nothing compared.
  EXPECT_GT(compared, 2000u);
  std::string result;
  ASSERT_NE(map.Src2Dsn(G("中華人民共和國").c_str(), result), nullptr);
  EXPECT_EQ(result, G("中华人民共和国"));
}

TEST(ScannerData, PrimaryReadingIsUnihanMandarin) {
  CPinyin pinyin(kData.c_str());
  CTextLineReader reader;
  ASSERT_TRUE(std::filesystem::exists(kData + "/hanzi2pinyin.map")) << "pinyin tables not built";
  ASSERT_TRUE(reader.Open((kWork + "/Unihan_Readings.txt").c_str())) << "Unihan readings not unpacked";
  ASSERT_EQ(pinyin.Load(), 1);
  std::string line;
  size_t compared = 0;
  while (reader.Next(line)) {
    std::istringstream fields(line);
    std::string code, field, value;
    fields >> code >> field >> value;
    // Keeps lines such as "U+4E2D kMandarin zhōng"; comments, blank lines and other fields fail
    // one of the two conditions.
    if (field != "kMandarin" || code.rfind("U+", 0) != 0) continue;
    // The digits after "U+" are hexadecimal; characters without a two-byte GBK form are skipped
    // below.
    const std::string hanzi = Gbk(Utf8Char(static_cast<unsigned>(std::stoul(code.substr(2), nullptr, 16))));
    if (hanzi.empty()) continue;
    ++compared;
    const std::vector<std::string> readings = pinyin.GetReadings(hanzi.c_str());
    // Must be an ASSERT: readings[0] on an empty vector is undefined.
    ASSERT_FALSE(readings.empty()) << code;
    EXPECT_EQ(readings[0], PlainReading(value)) << code;
    // Transcribing the character alone must pick the same first reading that GetReadings lists.
    std::string result, initials;
    pinyin.Hanzi2Pinyin(hanzi.c_str(), result, initials);
    EXPECT_EQ(result, readings[0]) << code;
  }
  EXPECT_GT(compared, 20000u);
  std::string result, initials;
  // Each character adds one letter to the initials, so zhong gives "z" and the "h" after it comes
  // from hua.
  pinyin.Hanzi2Pinyin(G("中华人民共和国").c_str(), result, initials);
  EXPECT_EQ(result, "zhonghuarenmingongheguo");
  EXPECT_EQ(initials, "zhrmghg");
}
