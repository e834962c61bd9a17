// The English path over the fixture English tables.
#include "EnglishParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LexTestUtil.h"
#include "PDAT.h"
#include "POS.h"
#include "ProcessorTestUtil.h"
#include "TagIds.h"

namespace {

class English : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(proctest::LoadFixtureTables()); }
  void SetUp() override { proctest::DefaultSettings(); }

  std::vector<std::string> Terms(const char* text) {
    std::vector<std::string> v;
    for (const english_term_result& t : *en.ProcessA(text)) {
      EXPECT_EQ(std::string(text).substr(static_cast<size_t>(t.start), static_cast<size_t>(t.length)), t.word);
      v.push_back(t.word);
    }
    return v;
  }

  CEnglish en;
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(English, Tokens) {
  struct Case {
    const char* text;
    V terms;
  } cases[] = {
      {"China, bob.", {"China", ",", "bob", "."}},
      {"Mr. Smith went home", {"Mr", ".", "Smith", "went", "home"}},
      {"Obama's, car", {"Obama", "'s", ",", "car"}},
      {"3,900 people", {"3,900", "people"}},
      {"\nhello", {"\n", "hello"}},
      {"  hello", {"hello"}},
      {"a (b) c", {"a", "b", ")", "c"}},  // the delimiter after a token; the rest of the run is skipped
      {"x?!y", {"x", "?", "y"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Terms(c.text), c.terms) << c.text;
}

TEST_F(English, ShapeCodes) {
  struct Case {
    const char* word;
    int shape;
  } cases[] = {{"China", 1}, {"bank", 7}, {"NASA", 3}, {"4x4", 4}, {"3,900", 6}, {"12.5%", 6}, {"-5", 6},
               {".", 100}, {"?", 100}, {"\r", 100}, {",", 8}, {"\"", 8}, {"iPhone", 7}, {"#", 0}};
  for (const Case& c : cases) {
    english_term_result t;
    t.word = c.word;
    EXPECT_EQ(en.GetWordType(t), c.shape) << c.word;
  }
  english_term_result num;
  num.word = "3,900";
  en.GetWordType(num);
  EXPECT_EQ(num.iPOS, TAG_NUMERAL);
  english_term_result lf;
  lf.word = "\n";
  EXPECT_EQ(en.GetWordType(lf), 100);
  EXPECT_EQ(lf.iPOS, TAG_LINE_BREAK);
}

TEST_F(English, TagsOfUnknownWords) {
  struct Case {
    const char* text;
    int tag;
  } cases[] = {{"@abc", TAG_PERSON}, {"ab@cd", TAG_EMAIL}, {"abc@", TAG_DEFAULT}, {"13912345678", TAG_TELEPHONE},
               {"3,900", TAG_NUMERAL}, {"zzz", TAG_DEFAULT}, {"paris", TAG_PLACE}, {"the", 47}};
  for (const Case& c : cases) {
    const auto& terms = *en.ProcessA(c.text);
    ASSERT_EQ(terms.size(), 1u) << c.text;
    EXPECT_EQ(terms[0].iPOS, c.tag) << c.text;
  }
}

TEST_F(English, CapitalisedWordsPreferNameTags) {
  // A table where "jordan" is mostly a verb-like word but also a person name.
  CPDAT dict;
  lextest::BuildDict(dict, {"jordan"});
  std::vector<POS_elem> recs(2);
  recs[0].handle = 0;
  recs[0].POS_id = 2;
  recs[0].freq = 50;
  recs[1].handle = 0;
  recs[1].POS_id = TAG_PERSON;
  recs[1].freq = 10;
  CPOS pos;
  pos.Import(recs, 1);
  CPDAT* savedDict = g_pEnglishDict;
  CPOS* savedPOS = g_pEnglishPOS;
  g_pEnglishDict = &dict;
  g_pEnglishPOS = &pos;
  int h = -1;
  EXPECT_EQ(en.GetWordPos("jordan", 6, h), 2);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(en.GetWordPos("Jordan", 6, h), TAG_PERSON);
  EXPECT_EQ(en.GetWordPos("xyz", 3, h), TAG_NONE);
  EXPECT_EQ((*en.ProcessA("Jordan"))[0].iPOS, TAG_PERSON);
  EXPECT_EQ((*en.ProcessA("jordan"))[0].iPOS, 2);
  g_pEnglishDict = savedDict;
  g_pEnglishPOS = savedPOS;
}

TEST_F(English, ResultString) {
  EXPECT_STREQ(en.Process("China, bob.", 1), "China/ns ,/nw bob/nw ./nw ");
  EXPECT_STREQ(en.Process("China, bob.", 0), "China , bob . ");
  EXPECT_STREQ(en.Process("\nhi", 0), "\nhi ");
}
