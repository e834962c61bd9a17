// The English path over the fixture English tables.
#include "EnglishParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "IDMaps.h"
#include "LexTestUtil.h"
#include "PDAT.h"
#include "POS.h"
#include "ProcessorTestUtil.h"
#include "TagIds.h"
#include "WordList.h"

namespace {

// Gives each test its own parser, default settings and freshly loaded tables, since the parser
// reads its tables from globals that some tests replace.
class English : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(proctest::LoadFixtureTables()); }
  void SetUp() override {
    proctest::DefaultSettings();
    ASSERT_TRUE(proctest::LoadFixtureTables());
  }

  // Runs the tokenizer and returns the words, checking on the way that each term's start and
  // length cut exactly that word from the text. In "China, bob." the term "bob" has start 7 and
  // length 3. The check is an EXPECT because gtest's ASSERT needs a function returning void.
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

// Hands the English parser tables of a test for the scope's life, then restores the loaded ones.
class EnglishTablesScope {
 public:
  // The initialisers save the four globals before the body overwrites them. The scope owns none of
  // the tables, and an omitted list or map sets that global to null instead of keeping the loaded
  // one. Declare the scope after the tables it is given: it is then destroyed first, and the
  // globals stop pointing at them while they still exist.
  EnglishTablesScope(CPDAT* pDict, CPOS* pPOS, CWordList* pList = nullptr, CIDMaps* pMaps = nullptr)
      : m_pDict(g_pEnglishDict), m_pPOS(g_pEnglishPOS), m_pList(g_pEnglishWordList), m_pMaps(g_pEnglishIrre2Reg) {
    g_pEnglishDict = pDict;
    g_pEnglishPOS = pPOS;
    g_pEnglishWordList = pList;
    g_pEnglishIrre2Reg = pMaps;
  }
  // Runs on an early return from a failed ASSERT too, so later tests don't see dangling pointers.
  ~EnglishTablesScope() {
    g_pEnglishDict = m_pDict;
    g_pEnglishPOS = m_pPOS;
    g_pEnglishWordList = m_pList;
    g_pEnglishIrre2Reg = m_pMaps;
  }

 private:
  CPDAT* m_pDict;
  CPOS* m_pPOS;
  CWordList* m_pList;
  CIDMaps* m_pMaps;
};

}  // namespace

// A comma between digits stays in the number, one after a word becomes a term, and 's is split
// from its word. Spaces leave no term but a line feed does.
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

// GetWordType returns a shape code and, for some words, also sets the term's tag. The loop checks
// the code alone; the two terms after it check the tags of a number and a line feed.
TEST_F(English, ShapeCodes) {
  struct Case {
    const char* word;
    int shape;
  } cases[] = {{"China", 1}, {"bank", 7}, {"NASA", 3}, {"4x4", 4}, {"3,900", 6}, {"12.5%", 6}, {"-5", 6},
               {".", 100}, {"?", 100}, {"\r", 100}, {",", 8}, {"\"", 8}, {"iPhone", 7}, {"#", 0}};
  for (const Case& c : cases) {
    // A new term for each case, so a tag set for one word can't carry over to the next.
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

// The shape of a word can decide its tag: an "@" in front gives a person and one in the middle an
// e-mail address, while one at the end gives only the default tag.
TEST_F(English, TagsOfUnknownWords) {
  struct Case {
    const char* text;
    int tag;
  } cases[] = {{"@abc", TAG_PERSON}, {"ab@cd", TAG_EMAIL}, {"abc@", TAG_DEFAULT}, {"13912345678", TAG_TELEPHONE},
               {"3,900", TAG_NUMERAL}, {"zzz", TAG_DEFAULT}, {"paris", TAG_PLACE}, {"the", 47}};
  for (const Case& c : cases) {
    const auto& terms = *en.ProcessA(c.text);
    // Guards terms[0] below, and shows that "@" and the inner comma don't split the word.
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
  // The second argument is the number of handles the table covers, here one; handles may lack
  // records.
  pos.Import(recs, 1);
  const EnglishTablesScope tables(&dict, &pos, g_pEnglishWordList, g_pEnglishIrre2Reg);
  int h = -1;
  // The dictionary holds only the lower-case form, and both spellings reach handle 0. The
  // lower-case word takes the most frequent tag (50 against 10), the capitalised one the person
  // tag in spite of its lower count.
  EXPECT_EQ(en.GetWordPos("jordan", 6, h), 2);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(en.GetWordPos("Jordan", 6, h), TAG_PERSON);
  EXPECT_EQ(en.GetWordPos("xyz", 3, h), TAG_NONE);
  EXPECT_EQ((*en.ProcessA("Jordan"))[0].iPOS, TAG_PERSON);
  EXPECT_EQ((*en.ProcessA("jordan"))[0].iPOS, 2);
}

// The second argument of Process switches the "/tag" suffix on. A space follows each term except
// the line feed, which stands directly before "hi".
TEST_F(English, ResultString) {
  EXPECT_STREQ(en.Process("China, bob.", 1), "China/ns ,/nw bob/nw ./nw ");
  EXPECT_STREQ(en.Process("China, bob.", 0), "China , bob . ");
  EXPECT_STREQ(en.Process("\nhi", 0), "\nhi ");
}

namespace {

// Irregular forms and base forms from WordNet's exception lists (the first lines of verb.exc and
// noun.exc), or a few pairs when the lists are not installed.
std::vector<std::pair<std::string, std::string>> ExceptionPairs() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* f : {"/usr/share/wordnet/verb.exc", "/usr/share/wordnet/noun.exc"}) {
    const std::string text = testutil::Slurp(f);
    size_t pos = 0;
    for (int n = 0; n < 300 && pos < text.size(); ++n) {
      const size_t eol = text.find('\n', pos);
      // On a last line without a line feed eol is npos; the length is then huge and substr cuts it
      // at the end of the text.
      const std::string line = text.substr(pos, eol - pos);
      pos = eol == std::string::npos ? text.size() : eol + 1;
      const size_t sp = line.find(' ');
      if (sp == std::string::npos) continue;
      // For "a b c" the first space is at 1 and the next at 3, so the base has length 3 - 1 - 1 =
      // 1 and is "b". Without a second space the length again runs to the end of the line.
      const std::string base = line.substr(sp + 1, line.find(' ', sp + 1) - sp - 1);
      if (line.find('_') == std::string::npos) pairs.emplace_back(line.substr(0, sp), base);
    }
  }
  if (pairs.empty()) pairs = {{"went", "go"}, {"mice", "mouse"}, {"ran", "run"}};
  // Forms with more than one base form (aurar: eyir, eyrir) are left out.
  std::map<std::string, int> count;
  for (const auto& p : pairs) ++count[p.first];
  // Removes all entries of a repeated form, not just the later ones, since the test expects
  // exactly one base form for each. A form found in both lists goes too, even with the same base.
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const auto& p) { return count[p.first] > 1; }),
              pairs.end());
  return pairs;
}

}  // namespace

// Builds the dictionary, word list and irregular map from the pairs, then follows a form to its
// base through GetEngWordOrign, ProcessA and GetWordPos.
TEST_F(English, BaseFormsThroughTheIrregularMap) {
  const auto pairs = ExceptionPairs();
  std::vector<std::string> words;
  for (const auto& p : pairs) words.push_back(p.first);
  for (const auto& p : pairs) words.push_back(p.second);
  CPDAT dict;
  lextest::BuildDict(dict, words);
  CWordList list(false, &dict);
  ASSERT_TRUE(list.AddWordInit());
  for (const std::string& w : words) list.AddWord(w.c_str());
  // The list is filled between AddWordInit and AddWordComplete, and the map likewise between
  // MapInit and MapComplete, before the parser gets to use them.
  ASSERT_TRUE(list.AddWordComplete());
  CIDMaps maps;
  ASSERT_TRUE(maps.MapInit());
  // The map links handles, not strings, so both words must already be in the dictionary.
  for (const auto& p : pairs) maps.MapAdd(dict.Find(p.first.c_str()), dict.Find(p.second.c_str()));
  ASSERT_TRUE(maps.MapComplete());
  // The base form's records decide the tag of a form that has none of its own.
  std::vector<POS_elem> recs(1);
  // Only the first pair's base gets a record. Tag 2 for the inflected form can therefore come only
  // by way of the map.
  recs[0].handle = dict.Find(pairs[0].second.c_str());
  recs[0].POS_id = 2;
  recs[0].freq = 100;
  CPOS pos;
  pos.Import(recs, static_cast<int>(words.size()));
  const EnglishTablesScope tables(&dict, &pos, &list, &maps);
  for (const auto& p : pairs) EXPECT_EQ(std::string(GetEngWordOrign(p.first.c_str())), p.second) << p.first;
  // A word the tables don't know comes back unchanged.
  EXPECT_STREQ(GetEngWordOrign("zzzq"), "zzzq");
  const english_term_result& t = (*en.ProcessA(pairs[0].first.c_str()))[0];
  EXPECT_EQ(t.iPOS, 2);
  EXPECT_EQ(t.original_word, pairs[0].second);
  EXPECT_EQ(t.word_ID, dict.Find(pairs[0].second.c_str()));
  int h = -1;
  EXPECT_EQ(en.GetWordPos(pairs[0].first.c_str(), static_cast<unsigned>(pairs[0].first.size()), h), 2);
  // The handle returned is that of the base form, whose record gave the tag, not that of the word
  // passed in.
  EXPECT_EQ(h, dict.Find(pairs[0].second.c_str()));
}

// An inflected form whose own record is missing or rare takes its base form's most frequent
// record, wherever that record stands among the base's records.
TEST_F(English, BaseFormWithSeveralRecordsGivesItsMostFrequentTag) {
  CPDAT dict;
  lextest::BuildDict(dict, {"go", "went", "ran", "run", "walked", "walk"});
  // Handles are looked up by word so that the test doesn't depend on the order in which the
  // dictionary numbers them.
  auto h = [&](const char* w) { return dict.Find(w); };
  CWordList list(false, &dict);
  ASSERT_TRUE(list.AddWordInit());
  for (const char* w : {"go", "went", "ran", "run", "walked", "walk"}) list.AddWord(w);
  ASSERT_TRUE(list.AddWordComplete());
  CIDMaps maps;
  ASSERT_TRUE(maps.MapInit());
  maps.MapAdd(h("went"), h("go"));
  maps.MapAdd(h("ran"), h("run"));
  maps.MapAdd(h("walked"), h("walk"));
  ASSERT_TRUE(maps.MapComplete());
  struct Rec {
    const char* word;
    unsigned char tag;
    int freq;
  } table[] = {
      {"go", 2, 100}, {"go", 5, 3},                      // most frequent first
      {"run", 3, 4},  {"run", 6, 50}, {"run", 8, 7},     // most frequent in the middle
      {"ran", 7, 1},                                     // a rare record of its own
      {"walk", 3, 9}, {"walk", 6, 9},                    // equals: the first
  };
  std::vector<POS_elem> recs;
  for (const Rec& r : table) {
    POS_elem e;
    e.handle = h(r.word);
    e.POS_id = r.tag;
    e.freq = r.freq;
    recs.push_back(e);
  }
  CPOS pos;
  pos.Import(recs, 6);
  const EnglishTablesScope tables(&dict, &pos, &list, &maps);
  const struct {
    const char* form;
    const char* base;
    int tag;
  } cases[] = {{"went", "go", 2}, {"ran", "run", 6}, {"walked", "walk", 3}};
  // "ran" has a record of its own, but with frequency 1 it yields to "run", whose counts 4, 50 and
  // 7 select tag 6. "walk" has 9 twice, and the first record wins with tag 3.
  for (const auto& c : cases) {
    // Reset for each form, so a handle left from the previous case can't satisfy the check.
    int handle = -1;
    EXPECT_EQ(en.GetWordPos(c.form, static_cast<unsigned>(std::strlen(c.form)), handle), c.tag) << c.form;
    EXPECT_EQ(handle, h(c.base)) << c.form;
    const english_term_result& t = (*en.ProcessA(c.form))[0];
    EXPECT_EQ(t.iPOS, c.tag) << c.form;
    EXPECT_EQ(t.original_word, c.base) << c.form;
  }
}

// The field dictionary holds the phrase in lower case and still matches "New York". The two terms
// become one, printed in brackets with the tag name from the list.
TEST_F(English, FieldPhraseCoveringTwoTerms) {
  CPDAT field;
  lextest::BuildDict(field, {"new york"});
  CWordList tags;
  ASSERT_TRUE(tags.AddWordInit());
  // The 0 ties the tag name to the phrase with handle 0, the only one in the field dictionary.
  tags.AddWord("ns", 0);
  ASSERT_TRUE(tags.AddWordComplete());
  // These globals are outside EnglishTablesScope and point at locals, so they are cleared by hand
  // at the end. Keep the checks in between as EXPECT: an ASSERT that returned early would leave
  // them dangling.
  g_pFieldDict = &field;
  g_pFieldPOS = &tags;
  EXPECT_STREQ(en.Process("I love New York now", 1), "I/nw love/nw [New York]ns now/nw ");
  EXPECT_EQ(en.m_vecResult.size(), 4u);
  EXPECT_EQ(en.m_vecResult[2].word_type, 1);
  EXPECT_EQ(en.m_vecResult[2].iPOS, 29);
  // A phrase that ends inside a term changes nothing.
  EXPECT_STREQ(en.Process("New Yorker", 0), "New Yorker ");
  g_pFieldDict = nullptr;
  g_pFieldPOS = nullptr;
}

// NER works in place on the terms that ProcessA left in m_vecResult, so ProcessA must run first
// for each text.
TEST_F(English, NamedEntities) {
  en.ProcessA("I saw Paris China and china");
  en.NER();
  // Six words give five terms because "Paris China" is joined; its length 11 includes the space.
  // The last "china" stands apart after "and".
  ASSERT_EQ(en.m_vecResult.size(), 5u);
  EXPECT_EQ(en.m_vecResult[2].word, "Paris China");  // two place names joined
  EXPECT_EQ(en.m_vecResult[2].unit_count, 2);
  EXPECT_EQ(en.m_vecResult[2].iPOS, TAG_PLACE);
  EXPECT_EQ(en.m_vecResult[2].length, 11);
  // A single word seen ten times or more in the English counts is common, not an entity.
  en.ProcessA("We like Paris");
  en.NER();
  EXPECT_EQ(en.m_vecResult[2].unit_count, 1);
  EXPECT_EQ(en.m_vecResult[2].iPOS, TAG_PLACE);  // its own tag record
  en.ProcessA("We like China");
  // Asks about one term directly, without NER: the arguments are the first term and the number of
  // terms to take together.
  EXPECT_EQ(en.RecognizeNEType(en.m_vecResult.begin() + 2, 1), TAG_PLACE);
  en.ProcessA("We like Bank");
  EXPECT_EQ(en.RecognizeNEType(en.m_vecResult.begin() + 2, 1), 0);  // not in the entity tables
}

TEST(IsEnglishWord, Table) {
  // This test doesn't use the fixture class, so it has to load the tables itself.
  ASSERT_TRUE(proctest::LoadFixtureTables());
  struct Case {
    const char* word;
    bool english;
  } cases[] = {{"a", true}, {"bank", true}, {"Xyzzy", true}, {"u2", true}, {"e.g", true}, {"banks", true},
               {"banked", true}, {"running", true}, {"bank's", true}, {"goes", false}, {"qqqq", false},
               {"zz-top", true}};
  for (const Case& c : cases) EXPECT_EQ(IsEnglishWord(c.word), c.english) << c.word;
}
