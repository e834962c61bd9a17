// The place list of the location tables: lines read into places (GBK names), repeated names,
// containers without lines of their own, comments, Windows line ends, and lines that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlaceList.h"
#include "TestUtil.h"

namespace {


// A place as "name:level:container,container" in UTF-8.
std::string Describe(const placelist::Place& p) {
  std::string s = testutil::Iconv(p.sName, "CP936", "UTF-8") + ":" + std::to_string(p.nLevel) + ":";
  for (size_t k = 0; k < p.containers.size(); ++k)
    s += (k ? "," : "") + testutil::Iconv(p.containers[k], "CP936", "UTF-8");
  return s;
}

TEST(PlaceList, LinesBecomePlaces) {
  struct Case {
    const char* sName;
    const char* sText;
    std::vector<std::string> places;  // in list order
  };
  const std::vector<Case> cases = {
      {"a place and its containers", "广州\t0\t广东省\n广东省\t2\t中国\n中国\t1\n",
       {"广州:0:广东省", "广东省:2:中国", "中国:1:"}},
      {"a repeated name adds containers, keeps the first level", "深圳\t0\t广东省\n深圳\t2\t广州\t广东省\n",
       {"深圳:0:广东省,广州", "广东省:0:", "广州:0:"}},
      {"no self-containment, no empty container", "孤岛\t0\t孤岛\t\t\n", {"孤岛:0:"}},
      {"comments, blank lines and CRLF", "# name\tlevel\n\r\n\n日本\t1\r\n", {"日本:1:"}},
      {"empty input", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    placelist::PlaceList list;
    std::string sError;
    ASSERT_TRUE(placelist::Parse(c.sText, list, sError)) << sError;
    std::vector<std::string> got;
    for (const placelist::Place& p : list.places) got.push_back(Describe(p));
    EXPECT_EQ(got, c.places);
  }
}

TEST(PlaceList, LineWithoutLevelIsRefused) {
  placelist::PlaceList list;
  std::string sError;
  EXPECT_FALSE(placelist::Parse("中国\t1\n火星\n", list, sError));
  EXPECT_NE(sError.find("火星"), std::string::npos) << sError;
}

// Names the dictionary's lookup would not find as they stand, and names it takes for one another
// (ASCII letters of another case), are refused by name, and no table is written.
TEST(PlaceList, NamesTheDictionaryCannotHoldAreRefused) {
  const struct {
    const char* sLines;  // after the line of a country
    const char* sName;   // named in the message
  } cases[] = {
      {"甲\r乙\t0\t中国\n", "甲\r乙"},
      {"甲  乙\t0\t中国\n", "甲  乙"},
      {"\"甲乙\"\t0\t中国\n", "\"甲乙\""},
      {"Paris\t2\t中国\nPARIS\t0\t中国\n", "PARIS"},
      {"ab\t0\nAb\t0\n", "Ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sLines);
    placelist::PlaceList list;
    std::string sError;
    ASSERT_TRUE(placelist::Parse(std::string("中国\t1\n") + c.sLines, list, sError)) << sError;
    std::filesystem::create_directories("refused/Data");
    EXPECT_FALSE(placelist::SaveTables(list.places, "refused/Data", sError));
    EXPECT_NE(sError.find(testutil::G(c.sName)), std::string::npos) << sError;
    EXPECT_FALSE(std::filesystem::exists("refused/Data/location.pdat"));
  }
}

}  // namespace
