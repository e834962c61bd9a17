#include "segmenter/NumUtility.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"

using testutil::G;

namespace {

struct HeadingCase {
  std::string heading;  // UTF-8, converted to GBK for the parser
  int format;
  std::string prefix;  // UTF-8
  std::string chapter_id;
  std::string sep;  // UTF-8
  std::string text;  // UTF-8
  int order;
  std::string post;  // UTF-8
  int level;
  int section_type;
};

}  // namespace

TEST(NumUtility, ExtractOrderTable) {
  const HeadingCase cases[] = {
      // heading            fmt  prefix  chapter  sep  text  order post  level type
      {"1.2.3 引言", 0, "", "1.2", ".", "3", 3, "", 3, 0},
      {"第三章 总则", 2, "第", "", "", "三", 3, "章", 1, 0},
      {"（二）", 2, "（", "", "", "二", 2, "）", -1, 0},
      {"图 3-2", 0, "图 ", "3", "-", "2", 2, "", 1, 1},
      {"表 4", 0, "表 ", "", "", "4", 4, "", 0, 2},
      {"图 1.2.3 流程", 0, "图 ", "1.2.3", "", "", 0, "", 2, 1},
      {"3－1 总则", 0, "", "3", "－", "1", 1, "", 2, 0},
      {"1. 概述", 0, "", "", "", "1", 1, ".", 1, 0},
      {"1.2. 范围", 0, "", "1", ".", "2", 2, ".", 2, 0},
      {"12、目标", 0, "", "", "", "12", 12, "、", 1, 0},
      {"(3) 说明", 0, "(", "", "", "3", 3, ")", -1, 0},
      {"第二十一章", 2, "第", "", "", "二十一", 21, "章", 1, 0},
      {"第１２章", 1, "第", "", "", "１２", 12, "章", 1, 0},
      {"IV. Results", 6, "", "", "", "IV", 4, ".", 1, 0},
      {"XII", 6, "", "", "", "XII", 12, "", 1, 0},
      {"ix)", 7, "", "", "", "ix", 9, ")", 1, 0},
      {"⑶ 第三项", 9, "", "", "", "⑶", 3, "", 1, 0},
      {"③", 10, "", "", "", "③", 3, "", 1, 0},
      {"㈡、", 11, "", "", "", "㈡", 2, "、", 1, 0},
      {"Ｃ．", 12, "", "", "", "Ｃ", 3, "", 1, 0},
      {"ｂ）", 13, "", "", "", "ｂ", 2, "）", 1, 0},
      {"乙、合同", 14, "", "", "", "乙", 2, "、", 1, 0},
      {"附录 5", 0, "附录 ", "", "", "5", 5, "", 1, 0},
  };
  for (const HeadingCase& c : cases) {
    CNumUtility u;
    SECTION_INFO s;
    EXPECT_EQ(u.ExtractOrder(G(c.heading).c_str(), s, -1), c.format) << c.heading;
    EXPECT_EQ(s.num_format, c.format) << c.heading;
    EXPECT_EQ(s.prefix, G(c.prefix)) << c.heading;
    EXPECT_EQ(s.chapter_id, c.chapter_id) << c.heading;
    EXPECT_EQ(s.section_sep, G(c.sep)) << c.heading;
    EXPECT_EQ(s.text, G(c.text)) << c.heading;
    EXPECT_EQ(s.order, c.order) << c.heading;
    EXPECT_EQ(s.post, G(c.post)) << c.heading;
    EXPECT_EQ(s.level, c.level) << c.heading;
    EXPECT_EQ(s.section_type, c.section_type) << c.heading;
    EXPECT_EQ(s.chapter_format, c.chapter_id.empty() ? -1 : 0) << c.heading;
  }
}

TEST(NumUtility, HeadingsWithoutNumber) {
  CNumUtility u;
  SECTION_INFO s;
  // No numbering character within the first characters: the prefix holds what was read.
  EXPECT_EQ(u.ExtractOrder(G("前言部分说明").c_str(), s, -1), -1);
  EXPECT_EQ(s.order, 0);
  EXPECT_EQ(s.num_format, -1);
  EXPECT_EQ(s.prefix, G("前言部分"));
  EXPECT_EQ(u.ExtractOrder("", s, -1), -1);
  EXPECT_EQ(u.ExtractOrder(nullptr, s, -1), -1);
  EXPECT_EQ(u.m_nFormat, -1);  // only a heading with a number sets the first style
  // A Chinese run that is no valid numeral: order -1.
  EXPECT_EQ(u.ExtractOrder(G("第三三章").c_str(), s, -1), 2);
  EXPECT_EQ(s.order, -1);
  // The caller's type is kept; a typed figure-like prefix does not override it.
  EXPECT_EQ(u.ExtractOrder(G("图 3").c_str(), s, 5), 0);
  EXPECT_EQ(s.section_type, 5);
  // The first numbered heading set the first style.
  EXPECT_EQ(u.m_nFormat, 2);
  EXPECT_EQ(u.m_sPrefix, G("第"));
}

TEST(NumUtility, Utf8InputKeepsSampleInUtf8) {
  CNumUtility u(true);
  SECTION_INFO s;
  EXPECT_EQ(u.ExtractOrder("  第三章 总则 ", s, -1), 2);
  EXPECT_EQ(s.sample, "第三章 总则");
  EXPECT_EQ(s.prefix, G("第"));
  EXPECT_EQ(s.order, 3);
  CNumUtility g;
  g.ExtractOrder(G("  第三章 总则 ").c_str(), s, -1);
  EXPECT_EQ(s.sample, G("第三章 总则"));
}

TEST(NumUtility, GenerateNumTable) {
  struct Case {
    int num;
    int format;
    std::string text;  // UTF-8
  } cases[] = {
      {4, 6, "IV"},   {4, 7, "iv"},   {3, 10, "③"},  {2, 13, "ｂ"},  {15, 2, "十五"},
      {15, 3, "拾伍"}, {13, 6, "XIII"}, {14, 6, ""},   {0, 6, ""},    {25, 10, ""},
      {20, 9, "⒇"},   {21, 9, ""},    {10, 11, "㈩"}, {26, 12, "Ｚ"}, {27, 12, ""},
      {7, 0, "7"},    {12, 1, "１２"}, {-1, 1, ""},   {3, 14, "丙"},  {11, 14, ""},
      {5, 4, ""},     {5, 5, ""},     {5, 8, ""},    {5, -1, ""},   {-2, 2, ""},
  };
  CNumUtility u;
  for (const Case& c : cases) EXPECT_EQ(u.GenerateNum(c.num, c.format), G(c.text)) << c.num << " " << c.format;
}

TEST(NumUtility, GeneratedNumbersReadBack) {
  // Every value a format writes reads back with the same format and value: as one character
  // through GetNumFormat, and as a whole heading through ExtractOrder.
  struct Range {
    int format;
    int from;
    int to;
  } ranges[] = {{0, 0, 2000}, {1, 0, 300}, {2, 1, 20000}, {6, 1, 13}, {7, 1, 13}, {9, 1, 20},
                {10, 1, 10}, {11, 1, 10}, {12, 1, 26}, {13, 1, 26}, {14, 1, 10}};
  CNumUtility u;
  for (const Range& r : ranges) {
    for (int v = r.from; v <= r.to; ++v) {
      const std::string text = u.GenerateNum(v, r.format);
      ASSERT_FALSE(text.empty()) << r.format << " " << v;
      SECTION_INFO s;
      ASSERT_EQ(u.ExtractOrder((text + " x").c_str(), s, -1), r.format) << text;
      EXPECT_EQ(s.order, v) << text;
      EXPECT_EQ(s.text, text);
      const bool oneChar = text.size() == 1 || (text.size() == 2 && static_cast<unsigned char>(text[0]) >= 0x80);
      if (oneChar) {
        int digit = 0;
        EXPECT_EQ(u.GetNumFormat(text.c_str(), digit), r.format) << text;
        EXPECT_EQ(digit, v) << text;
      }
    }
  }
  // Financial numerals read as Chinese numerals.
  SECTION_INFO s;
  EXPECT_EQ(u.ExtractOrder(u.GenerateNum(305, 3), s, -1), 2);
  EXPECT_EQ(s.order, 305);
}

TEST(NumUtility, GetNumFormatOfOtherCharacters) {
  CNumUtility u;
  int d = 0;
  for (const std::string& c : {std::string("a"), std::string("."), G("章"), G("（"), G("Ａ").substr(0, 1),
                               G("⒈"), std::string()}) {
    EXPECT_EQ(u.GetNumFormat(c.c_str(), d), -1) << c;
    EXPECT_EQ(d, -2);
  }
  EXPECT_EQ(u.GetNumFormat(nullptr, d), -1);
}

namespace {

// Collects headings (UTF-8) into u and runs the check.
void Check(CNumUtility& u, const std::vector<std::string>& headings, int nLevel = 0, int nStartId = 0,
           const char* sChapId = nullptr) {
  unsigned para = 0;
  for (const std::string& h : headings) u.AddSections(G(h).c_str(), para++);
  EXPECT_EQ(u.CheckOrder(nLevel, nStartId, sChapId), 1);
}

struct Expect {
  std::string error_id;
  int orderNew;
  std::string textNew;  // UTF-8
};

void ExpectResults(const CNumUtility& u, const std::vector<Expect>& want) {
  const auto& got = u.GetSections();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].error_id, want[i].error_id) << i;
    EXPECT_EQ(got[i].orderNew, want[i].orderNew) << i;
    EXPECT_EQ(got[i].textNew, G(want[i].textNew)) << i;
    EXPECT_EQ(got[i].para_id, i);
  }
}

}  // namespace

TEST(NumUtility, CheckOrderGap) {
  CNumUtility u;
  Check(u, {"1 引言", "2 方法", "4 结论"});
  ExpectResults(u, {{"", 0, ""}, {"", 0, ""}, {"1.3.6", 3, "3"}});
  // The run goes on from the corrected number.
  CNumUtility v;
  Check(v, {"第一章", "第二章", "第四章", "第五章"});
  ExpectResults(v, {{"", 0, ""}, {"", 0, ""}, {"1.3.6", 3, "第三章"}, {"1.3.6", 4, "第四章"}});
}

TEST(NumUtility, CheckOrderDominantFormat) {
  // A heading in a minority format with the expected number is rewritten in the dominant format.
  CNumUtility u;
  Check(u, {"一、", "二、", "3、", "四、"});
  ExpectResults(u, {{"", 0, ""}, {"", 0, ""}, {"1.3.6", 3, "三、"}, {"", 0, ""}});
  EXPECT_EQ(u.m_nFormat, 2);
  EXPECT_EQ(u.m_sPostfix, G("、"));
}

TEST(NumUtility, CheckOrderMissingNumber) {
  CNumUtility u;
  Check(u, {"1 引言", "2 方法", "结果", "3 结论"});
  ExpectResults(u, {{"", 0, ""}, {"", 0, ""}, {"1.3.8", -138, "3"}, {"", 0, ""}});
  // The missing number is written in the dominant style, postfix included.
  CNumUtility c;
  Check(c, {"第一章", "第二章", "概述", "第三章"});
  ExpectResults(c, {{"", 0, ""}, {"", 0, ""}, {"1.3.8", -138, "第三章"}, {"", 0, ""}});
  // With nothing numbered after it, or for nested lists, the check stops at the gap.
  CNumUtility v;
  Check(v, {"1 引言", "2 方法", "结果"});
  ExpectResults(v, {{"", 0, ""}, {"", 0, ""}, {"", 0, ""}});
  CNumUtility w;
  Check(w, {"1 引言", "结果", "5 结论"}, -1);
  ExpectResults(w, {{"", 0, ""}, {"", 0, ""}, {"", 0, ""}});
}

TEST(NumUtility, CheckOrderStartId) {
  CNumUtility u;
  Check(u, {"3 甲", "4 乙", "5 丙"}, 0, 1);
  ExpectResults(u, {{"1.3.6", 1, "1"}, {"1.3.6", 2, "2"}, {"1.3.6", 3, "3"}});
  // Unnumbered headings before the first number continue the run backwards, not below 1.
  CNumUtility v;
  Check(v, {"前言", "概述", "说明", "3 方法", "4 结论"}, 0, 0);
  ExpectResults(v, {{"", 0, ""}, {"", 1, "1"}, {"", 2, "2"}, {"", 0, ""}, {"", 0, ""}});
  // A start number at or above the first order changes nothing.
  CNumUtility w;
  Check(w, {"2 方法", "3 结论"}, 0, 2);
  ExpectResults(w, {{"", 0, ""}, {"", 0, ""}});
}

TEST(NumUtility, CheckOrderNestedLevels) {
  // nLevel < 0 accepts a number one below the expected one (the run of an enclosing level).
  CNumUtility u;
  Check(u, {"1 a", "2 b", "2 c", "3 d"}, -1);
  ExpectResults(u, {{"", 0, ""}, {"", 0, ""}, {"", 0, ""}, {"", 0, ""}});
  CNumUtility v;
  Check(v, {"1 a", "2 b", "2 c", "3 d"}, 0);
  ExpectResults(v, {{"", 0, ""}, {"", 0, ""}, {"1.3.6", 3, "3"}, {"1.3.6", 4, "4"}});
}

TEST(NumUtility, CheckOrderNewStyleRun) {
  // A list in another style inside the run starts its own count instead of being corrected.
  CNumUtility u;
  Check(u, {"第一章", "第二章", "第三章", "（1）", "（2）"});
  ExpectResults(u, {{"", 0, ""}, {"", 0, ""}, {"", 0, ""}, {"", 0, ""}, {"", 0, ""}});
}

TEST(NumUtility, CheckOrderChapterParts) {
  // Without a chapter given, a chapter part other than the dominant one is corrected.
  CNumUtility u;
  Check(u, {"1.1 a", "1.2 b", "2.3 c"});
  ExpectResults(u, {{"", 0, ""}, {"", 0, ""}, {"1.3.6", 3, "1.3"}});
  // With a chapter given, every chapter part must start with it; the rest is kept.
  CNumUtility v;
  Check(v, {"1.1 a", "1.2 b", "1.3 c"}, 0, 0, "2");
  ExpectResults(v, {{"1.3.10", 0, "2.1"}, {"1.3.10", 0, "2.2"}, {"1.3.10", 0, "2.3"}});
  CNumUtility w;
  Check(w, {"3.10.1 a", "3.10.2 b"}, 0, 0, "4");
  ExpectResults(w, {{"1.3.10", 0, "4.10.1"}, {"1.3.10", 0, "4.10.2"}});
  CNumUtility x;
  Check(x, {"2.1 a", "2.2 b"}, 0, 0, "2");
  ExpectResults(x, {{"", 0, ""}, {"", 0, ""}});
}

TEST(NumUtility, FindRightFormatAndReset) {
  CNumUtility u;
  u.FindRightFormat();  // nothing collected: nothing changes
  EXPECT_EQ(u.m_nFormat, -1);
  for (const char* h : {"1.1 a", "1.2 b", "第三章", "1.4 c"}) u.AddSections(G(h).c_str(), 0);
  u.AddSections("", 0);  // empty headings are not collected
  EXPECT_EQ(u.GetSections().size(), 4u);
  u.FindRightFormat();
  EXPECT_EQ(u.m_nFormat, 0);
  EXPECT_EQ(u.m_chapter_id, "1");
  EXPECT_EQ(u.m_section_sep, ".");
  EXPECT_EQ(u.m_sPrefix, "");
  u.Reset();
  EXPECT_TRUE(u.GetSections().empty());
  EXPECT_EQ(u.m_nFormat, -1);
  EXPECT_EQ(u.m_chapter_id, "");
}

TEST(NumUtility, SetNewSectionNo) {
  CNumUtility u;
  SECTION_INFO s;
  SECTION_FORMAT f;
  SECTION_INFO fig;
  u.ExtractOrder(G("图 ⑴：").c_str(), fig, -1);
  f = fig;
  u.ExtractOrder(G("图 3-2").c_str(), s, -1);
  // The format's prefix, separator and number format with the section's chapter and order; the
  // format's postfix because it is a figure style. Returned in UTF-8.
  EXPECT_STREQ(u.SetNewSectionNo(s, f), "图 3⑵：");
  f.section_type = 0;
  EXPECT_STREQ(u.SetNewSectionNo(s, f), "图 3⑵");
  // Second form: each given part replaces the section's own.
  EXPECT_EQ(std::string(u.SetNewSectionNo(s, 7)), G("图 3-7"));
  EXPECT_EQ(std::string(u.SetNewSectionNo(s, 7, "Fig ", "5", 2, ".")), G("Fig 5-七."));
  s.orderNew = 9;
  EXPECT_EQ(std::string(u.SetNewSectionNo(s)), G("图 3-9"));
  s.orderNew = 0;
  EXPECT_EQ(std::string(u.SetNewSectionNo(s)), G("图 3-2"));
  EXPECT_TRUE(CNumUtility::IsSameFormat(s, s));
  EXPECT_FALSE(CNumUtility::IsSameFormat(s, fig));
}

TEST(NumUtility, HostileHeadings) {
  // Long chapter parts, lone lead bytes and random bytes parse without reading or writing out of
  // bounds (checked under the sanitizers), and the check runs over whatever was collected.
  std::string longChapter;
  for (int k = 0; k < 800; ++k) longChapter += "1.";
  longChapter += "7 x";
  CNumUtility u;
  u.AddSections(longChapter.c_str(), 0);
  EXPECT_EQ(u.CheckOrder(0, 0, "2"), 1);
  const SECTION_INFO& first = u.GetSections()[0];
  EXPECT_EQ(first.order, 7);
  EXPECT_EQ(first.level, 801);
  EXPECT_EQ(first.error_id, "1.3.10");
  EXPECT_EQ(first.textNew.substr(0, 2), "2.");
  EXPECT_EQ(first.textNew.size(), longChapter.size() - 2);

  CNumUtility r;
  r.AddSections("\xB5", 1);
  r.AddSections("9\xA3", 2);
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    std::string s;
    const int len = static_cast<int>(rng() % 12);
    for (int k = 0; k < len; ++k) s += static_cast<char>(1 + rng() % 255);
    r.AddSections(s.c_str(), 3 + n);
  }
  EXPECT_EQ(r.CheckOrder(0, 1, "3"), 1);
  EXPECT_EQ(r.CheckOrder(-1, 0, nullptr), 1);
}
