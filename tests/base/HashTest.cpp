#include "base/Hash.h"

#include <gtest/gtest.h>

#include <string>

// Reference values recomputed independently (Python) from the definitions of the hashes.
TEST(Hash, ReferenceValues) {
  std::string high;  // bytes 1..255 then "xyz" twenty times: 315 bytes
  for (int c = 1; c < 256; ++c) {
    high += static_cast<char>(c);
  }
  for (int i = 0; i < 20; ++i) {
    high += "xyz";
  }
  struct Case {
    std::string text;
    unsigned long tianl, elf, hfip, hf, str;
  } cases[] = {
      {"", 0, 0, 0, 0, 0},
      {"abc", 33734718ul, 26499ul, 6513249ul, 1770ul, 96354ul},
      {"http://www.Example.com/Index.html", 554170951ul, 144326188ul, 218646898ul, 160602ul,
       7889207521509496738ul},
      {"\xD6\xD0\xCE\xC4\xCD\xF8\xD6\xB7", 122239500ul, 56571815ul, 1930962971ul, 5127ul, 6078385152924ul},
      {high, 4575362252ul, 119483770ul, 2071690107ul, 4072134ul, 17466989123552386624ul},
  };
  for (auto& c : cases) {
    const char* s = c.text.c_str();
    EXPECT_EQ(Tianlhash(s), c.tianl) << c.text.size();
    EXPECT_EQ(ELFhash(s), c.elf) << c.text.size();
    EXPECT_EQ(UrlHash(s), static_cast<unsigned>(c.elf)) << c.text.size();
    EXPECT_EQ(HfIp(s), c.hfip) << c.text.size();
    EXPECT_EQ(_hf(s), c.hf) << c.text.size();
    EXPECT_EQ(Strhash(s), c.str) << c.text.size();
  }
}

TEST(Hash, ElfTakesBytesAsSigned) {
  // The textbook (unsigned) ELF hash of these GBK bytes is 229760039; the signed form differs.
  EXPECT_NE(ELFhash("\xD6\xD0\xCE\xC4\xCD\xF8\xD6\xB7"), 229760039ul);
  EXPECT_EQ(ELFhash("\xD6\xD0\xCE\xC4\xCD\xF8\xD6\xB7"), 56571815ul);
}

TEST(Hash, TianlDependsOnLastBytesAndLength) {
  std::string a(300, 'a');
  std::string b(300, 'b');
  const std::string tail(96, 'Q');
  a.replace(204, 96, tail);
  b.replace(204, 96, tail);
  EXPECT_EQ(Tianlhash(a.c_str()), Tianlhash(b.c_str()));
  // Over 256 bytes the seed is 0xFF000000; 96 bytes alone are seeded with 95 << 24.
  EXPECT_EQ(Tianlhash(a.c_str()) - 0xFF000000ul, Tianlhash(tail.c_str()) - (95ul << 24));
  // Letter case does not count.
  EXPECT_EQ(Tianlhash("ABC"), Tianlhash("abc"));
}

TEST(Hash, NullHashesLikeEmpty) {
  EXPECT_EQ(Tianlhash(nullptr), 0ul);
  EXPECT_EQ(ELFhash(nullptr), 0ul);
  EXPECT_EQ(HfIp(nullptr), 0ul);
  EXPECT_EQ(_hf(nullptr), 0ul);
  EXPECT_EQ(Strhash(nullptr), 0ul);
}
