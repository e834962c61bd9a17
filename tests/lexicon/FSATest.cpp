#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include "lexicon/FSA.h"
#include "LexTestUtil.h"
#include "dict/PDAT.h"
#include "lexicon/POS.h"
#include "lexicon/TagIds.h"
#include "TestUtil.h"

using lextest::I32;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
// Three states, four inputs: 0 -1-> 1 -2-> 2 (accepting, tag 24), 2 -2-> 2.
const char* kText =
    "state count\n3\ninput size\n4\nAccepted State\n2\t\nAccepted Tag\n24\t\n"
    "Transitive State-Input-NextState\n0\t1\t1\n1\t2\t2\n2\t2\t2\n";

// One record of a role or tag table.
POS_elem Record(int handle, unsigned char id, int freq) {
  POS_elem e;
  e.handle = handle;
  e.POS_id = id;
  e.freq = freq;
  return e;
}

// The words of a line of one character, a merged name and one character: the name is word 1, of
// the type tag and the handle h; the characters are of type outer.
std::vector<word_t> AroundName(const std::string& line, unsigned char tag, int h, unsigned char outer) {
  std::vector<word_t> words(3);
  words[0].start = 0;
  words[0].end = 2;
  words[0].type = outer;
  words[1].start = 2;
  words[1].end = static_cast<int>(line.size()) - 2;
  words[1].type = tag;
  words[1].handle = h;
  words[2].start = words[1].end;
  words[2].end = static_cast<int>(line.size());
  words[2].type = outer;
  return words;
}
}  // namespace

TEST(FSA, ImportIgnoresTransitionsOutOfRange) {
  std::string text = kText;
  text += "0 4 1\n3 0 0\n0 0 3\n-1 0 0\n0 0\nbad line\n";
  ASSERT_TRUE(WriteFile("a.txt", text));
  CFSA fsa;
  ASSERT_TRUE(fsa.Import("a.txt"));
  EXPECT_EQ(3, fsa.GetStateCount());
  EXPECT_EQ(4, fsa.GetInputSetSize());
  EXPECT_EQ(1, fsa.GetNextState(0, 1));
  EXPECT_EQ(-1, fsa.GetNextState(0, 0));
  EXPECT_EQ(-1, fsa.GetNextState(0, 4));  // the line with input = I was ignored
  EXPECT_EQ(2, fsa.GetNextState(2, 2));
  EXPECT_TRUE(fsa.IsAccepted(2));
  EXPECT_FALSE(fsa.IsAccepted(1));
  EXPECT_EQ(24, fsa.GetAcceptedPOS(2));
  EXPECT_EQ(-1, fsa.GetNextState(3, 0));
}

TEST(FSA, ImportIgnoresAcceptingStatesOutOfRange) {
  ASSERT_TRUE(WriteFile("a.txt", "h\n2\nh\n1\nh\n1 5 -1\nh\n27 28 29\nh\n0 0 1\n"));
  CFSA fsa;
  ASSERT_TRUE(fsa.Import("a.txt"));
  EXPECT_TRUE(fsa.IsAccepted(1));
  EXPECT_EQ(27, fsa.GetAcceptedPOS(1));
  EXPECT_FALSE(fsa.IsAccepted(0));
}

TEST(FSA, ImportFailsWithoutSizes) {
  CFSA fsa;
  for (const char* text : {"h\nx\nh\n4\n", "h\n3\nh\n0\n", "h\n3\n", "h\n-2\nh\n4\n", "h\n3\nh\n300\n"}) {
    ASSERT_TRUE(WriteFile("a.txt", text));
    EXPECT_FALSE(fsa.Import("a.txt")) << text;
  }
  EXPECT_FALSE(fsa.Import("missing.txt"));
}

TEST(FSA, SaveIsByteExactAndExportImportsBack) {
  ASSERT_TRUE(WriteFile("a.txt", kText));
  CFSA fsa;
  ASSERT_TRUE(fsa.Import("a.txt"));
  ASSERT_TRUE(fsa.Save("a.fsa"));
  EXPECT_EQ(I32({4, 3, 0, 0, 1, 0, 0, 24, -1, 1, -1, -1, -1, -1, 2, -1, -1, -1, 2, -1}), Slurp("a.fsa"));
  CFSA loaded;
  ASSERT_TRUE(loaded.Load("a.fsa"));
  EXPECT_EQ(2, loaded.GetNextState(1, 2));
  ASSERT_TRUE(loaded.Export("b.txt"));
  EXPECT_EQ(kText, Slurp("b.txt"));
}

TEST(FSA, LoadRejectsCorruptFiles) {
  CFSA fsa;
  ASSERT_TRUE(WriteFile("a.txt", kText));
  ASSERT_TRUE(fsa.Import("a.txt"));
  for (const std::string& bad : {I32({1, 1, 0, 0, 1}),      // next state = S
                                 I32({1, 1, 0, 0, -2}),     // next state below -1
                                 I32({1, 1, 2, 0, 0}),      // accepting flag 2
                                 I32({1, 1, 1, 256, 0}),    // tag id beyond 8 bits
                                 I32({1, 1, 0, 0}),         // cut short
                                 I32({1000, 1, 0, 0, 0}), I32({-1, 0}), I32({1})}) {
    ASSERT_TRUE(WriteFile("bad.fsa", bad));
    EXPECT_FALSE(fsa.Load("bad.fsa"));
    EXPECT_EQ(2, fsa.GetNextState(1, 2));
  }
}

// A two-character word after a surname becomes a whole given name only when both its characters
// are seen often enough as given-name characters, and only where it has no name role yet.
TEST(PromoteGivenNameWords, OnlyWordsOfGivenNameCharacters) {
  using testutil::G;
  CPDAT dict;
  lextest::BuildDict(dict, {G("永"), G("寿"), G("国"), G("家"), G("李"), G("永寿"), G("国家")});
  auto h = [&](const char* s) { return dict.Find(G(s).c_str()); };
  std::vector<POS_elem> recs;
  auto add = [&](const char* s, unsigned char id, int freq) { recs.push_back(Record(h(s), id, freq)); };
  add("永", ROLE_GIVEN_FIRST, 5);
  add("寿", ROLE_GIVEN_SECOND, 2);
  add("寿", ROLE_GIVEN_SINGLE, 1);  // together enough
  add("国", ROLE_GIVEN_FIRST, 9);
  add("家", ROLE_GIVEN_SECOND, 2);  // too few
  CPOS roles;
  roles.Import(recs, 100);
  struct Case {
    const char* first;
    unsigned char firstRole;
    const char* second;
    unsigned char secondRole;
    unsigned char expected;
  } cases[] = {
      {"李", ROLE_SURNAME, "永寿", 22, ROLE_GIVEN_WORD},
      {"李", ROLE_SURNAME, "国家", 22, 22},             // 家 is seldom a given name
      {"李", 22, "永寿", 22, 22},                        // no surname before it
      {"李", ROLE_SURNAME, "永寿", ROLE_GIVEN_FIRST, ROLE_GIVEN_FIRST},  // a name role already
  };
  for (const Case& c : cases) {
    const std::string line = G(c.first) + G(c.second);
    std::vector<word_t> words(2);
    words[0].start = 0;
    words[0].end = 2;
    words[0].POS_id = c.firstRole;
    words[1].start = 2;
    words[1].end = static_cast<int>(line.size());
    words[1].POS_id = c.secondRole;
    PromoteGivenNameWords(line.c_str(), words.data(), 2, roles, dict);
    EXPECT_EQ(words[1].POS_id, c.expected) << c.first << c.second;
    EXPECT_EQ(words[0].POS_id, c.firstRole);
  }
}

// A merged transliterated name that spells a core word whose tag records show no person tag is
// that word again (its handle, the type its first word had, out of the merged list); a Chinese
// name, a word with a person record, a word without records and a text outside the dictionary stay
// merged person words.
TEST(KeepTaggedWords, TransliteratedRunsThatSpellNonPersonWords) {
  using testutil::G;
  CPDAT dict;
  lextest::BuildDict(dict, {G("索尼"), G("克林顿"), G("马里兰"), G("王平")});
  auto h = [&](const char* s) { return dict.Find(G(s).c_str()); };
  std::vector<POS_elem> recs;
  auto add = [&](const char* s, unsigned char id, int freq) { recs.push_back(Record(h(s), id, freq)); };
  add("索尼", TAG_PROPER, 4);
  add("克林顿", TAG_PERSON_TRANSLIT, 2);
  add("克林顿", TAG_PLACE, 9);
  add("王平", TAG_PROPER, 3);
  CPOS tags;
  tags.Import(recs, 100);
  constexpr unsigned char kHanzi = 14;
  constexpr int kPersonHandle = 900;
  struct Case {
    const char* text;
    unsigned char tag;  // the merged word's type after MaxPR
    bool kept;          // given back as the core word
  } cases[] = {
      {"索尼", TAG_PERSON_TRANSLIT, true},
      {"马里兰", TAG_PERSON_TRANSLIT, false},  // no tag records
      {"克林顿", TAG_PERSON_TRANSLIT, false},  // a person record among them
      {"王平", TAG_PERSON, false},             // a Chinese name
      {"索尼亚", TAG_PERSON_TRANSLIT, false},  // not a core word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 的 + the merged name + 的: the name is word 1.
    const std::string line = G("的") + G(c.text) + G("的");
    std::vector<word_t> words = AroundName(line, c.tag, kPersonHandle, kHanzi);
    // Before merging the name was characters, the first of type 14.
    const std::vector<std::pair<int, unsigned char>> types = {{0, kHanzi}, {2, kHanzi}, {4, kHanzi}, {words[2].start, kHanzi}};
    std::vector<int> merged = {1};
    EXPECT_EQ(KeepTaggedWords(line.c_str(), words.data(), merged, types, dict, tags), c.kept ? 1 : 0);
    EXPECT_EQ(merged.empty(), c.kept);
    EXPECT_EQ(words[1].handle, c.kept ? h(c.text) : kPersonHandle);
    EXPECT_EQ(words[1].type, c.kept ? kHanzi : c.tag);
  }
}

// A merged Chinese name of three characters ending in a place-type character that the person roles
// never show ending a given name is a place (out of the merged list, the place handle, ATOM_PLACE);
// a name ending in a place-type character seen ending given names, one ending in another character,
// a transliterated name, and names of two or four characters stay merged person words.
TEST(PlacesNamedAsPersons, ThreeCharacterNamesEndingInAPlaceSuffix) {
  using testutil::G;
  CPDAT dict;
  lextest::BuildDict(dict, {G("镇"), G("村"), G("山"), G("平")});
  auto h = [&](const char* s) { return dict.Find(G(s).c_str()); };
  std::vector<POS_elem> recs;
  recs.push_back(Record(h("山"), ROLE_GIVEN_SECOND, 7));  // 王小山
  recs.push_back(Record(h("村"), ROLE_GIVEN_SINGLE, 1));  // once: too seldom
  recs.push_back(Record(h("平"), ROLE_GIVEN_SECOND, 9));
  CPOS roles;
  roles.Import(recs, 100);
  constexpr int kPersonHandle = 900;
  constexpr int kPlaceHandle = 901;
  struct Case {
    const char* text;
    unsigned char tag;  // the merged word's type after MaxPR
    bool place;
  } cases[] = {
      {"杨宋镇", TAG_PERSON, true},
      {"黄潭村", TAG_PERSON, true},
      {"王小山", TAG_PERSON, false},            // 山 ends given names
      {"王小平", TAG_PERSON, false},            // not a place-type character
      {"宋镇", TAG_PERSON, false},              // two characters
      {"欧阳家村", TAG_PERSON, false},          // four characters
      {"阿里镇", TAG_PERSON_TRANSLIT, false},   // a transliterated name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = G("在") + G(c.text) + G("的");
    std::vector<word_t> words = AroundName(line, c.tag, kPersonHandle, 0);
    std::vector<int> merged = {1};
    EXPECT_EQ(PlacesNamedAsPersons(line.c_str(), words.data(), merged, roles, dict, kPlaceHandle), c.place ? 1 : 0);
    EXPECT_EQ(merged.empty(), c.place);
    EXPECT_EQ(words[1].handle, c.place ? kPlaceHandle : kPersonHandle);
    EXPECT_EQ(words[1].type, c.place ? static_cast<unsigned char>(ATOM_PLACE) : c.tag);
  }
}
