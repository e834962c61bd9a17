#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "lexicon/FSA.h"
#include "LexTestUtil.h"
#include "dict/PDAT.h"
#include "lexicon/POS.h"
#include "TestUtil.h"

using lextest::I32;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
// Three states, four inputs: 0 -1-> 1 -2-> 2 (accepting, tag 24), 2 -2-> 2.
const char* kText =
    "state count\n3\ninput size\n4\nAccepted State\n2\t\nAccepted Tag\n24\t\n"
    "Transitive State-Input-NextState\n0\t1\t1\n1\t2\t2\n2\t2\t2\n";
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
  auto add = [&](const char* s, unsigned char role, int freq) {
    POS_elem e;
    e.handle = h(s);
    e.POS_id = role;
    e.freq = freq;
    recs.push_back(e);
  };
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
