// Addresses and typed numbers in running text, through the core's processing calls: each comes out
// as one word with its own tag id, named by every tag map, and as the same word untagged.
#include <gtest/gtest.h>

#include <string>

#include "CoreTestUtil.h"
#include "TAVRO.h"
#include "TagIds.h"

using testutil::G;

namespace {

class AddressTags : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("addresses").c_str(), 0)); }
  void TearDown() override { TAVRO_Exit(); }
};

struct Case {
  const char* text;  // UTF-8
  const char* word;  // the word it must hold (ASCII)
  int tag;
};

const Case kCases[] = {
    {"请访问http://www.example.com/index.html了解详情", "http://www.example.com/index.html", TAG_URL},
    {"下载地址：https://example.org/a/b-c_d.html?id=3&x=y。", "https://example.org/a/b-c_d.html?id=3&x=y", TAG_URL},
    {"网址是www.pku.edu.cn，欢迎访问", "www.pku.edu.cn", TAG_URL},
    {"见example.com/news/2024页面", "example.com/news/2024", TAG_URL},
    {"来信请寄zhang.san@pku.edu.cn。", "zhang.san@pku.edu.cn", TAG_EMAIL},
    {"他的邮箱是12345@qq.com，请联系", "12345@qq.com", TAG_EMAIL},
    {"联系电话13912345678。", "13912345678", TAG_TELEPHONE},
    {"请拨打010-62751234咨询", "010-62751234", TAG_TELEPHONE},
    {"身份证号码11010519491231002X，", "11010519491231002X", TAG_ID_CARD},
    {"身份证号码320106198506123417。", "320106198506123417", TAG_ID_CARD},
    {"会议定于2024-05-01举行", "2024-05-01", TAG_TIME},
};

// Names of the ids in the four maps (TAVRO.map, TAVRO_First.map, PKU.map, PKU_First.map).
std::string MapName(int tag, int map) {
  static const struct {
    int tag;
    const char* names[4];
  } kNames[] = {{TAG_URL, {"url", "n", "nx", "n"}},
                {TAG_EMAIL, {"email", "n", "nx", "n"}},
                {TAG_TELEPHONE, {"tel", "m", "m", "m"}},
                {TAG_ID_CARD, {"idc", "m", "m", "m"}},
                {TAG_TIME, {"t", "t", "t", "t"}}};
  for (const auto& n : kNames) {
    if (n.tag == tag) return n.names[map];
  }
  return "?";
}

}  // namespace

TEST_F(AddressTags, OneWordWithItsTagInEveryMap) {
  for (int map = 0; map < 4; ++map) {
    TAVRO_SetPOSmap(map);
    for (const Case& c : kCases) {
      const std::string text = G(c.text);
      int n = 0;
      const result_t* r = TAVRO_ParagraphProcessA(text.c_str(), &n);
      ASSERT_NE(r, nullptr) << c.text;
      bool bFound = false;
      for (int k = 0; k < n; ++k) {
        if (text.substr(static_cast<size_t>(r[k].start), static_cast<size_t>(r[k].length)) != c.word) continue;
        bFound = true;
        EXPECT_EQ(r[k].iPOS, c.tag) << c.text << " map " << map;
        EXPECT_EQ(std::string(r[k].sPOS), MapName(c.tag, map)) << c.text << " map " << map;
      }
      EXPECT_TRUE(bFound) << c.text << " map " << map << ": " << TAVRO_ParagraphProcess(text.c_str(), 1);
      // The same word in the untagged text (words end in a blank).
      const std::string untagged = TAVRO_ParagraphProcess(text.c_str(), 0);
      EXPECT_NE((" " + untagged).find(" " + std::string(c.word) + " "), std::string::npos) << untagged;
    }
  }
}

// Near misses are no addresses: a number with a dot and a slash, dotted letters without a scheme,
// "www." or a path, a lone '@'.
TEST_F(AddressTags, NearMissesAreNoAddresses) {
  for (const char* sText : {"比例为1.5/2左右", "美国U.S.A.的Mr.Smith先生", "请发邮件至@某处", "版本v2.0发布"}) {
    const std::string text = G(sText);
    int n = 0;
    const result_t* r = TAVRO_ParagraphProcessA(text.c_str(), &n);
    ASSERT_NE(r, nullptr) << sText;
    for (int k = 0; k < n; ++k) {
      EXPECT_NE(r[k].iPOS, TAG_URL) << sText << ": " << TAVRO_ParagraphProcess(text.c_str(), 1);
      EXPECT_NE(r[k].iPOS, TAG_EMAIL) << sText;
    }
  }
}
