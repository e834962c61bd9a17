/*
 * Checks a finite state automaton that is read from text or from a binary file and asked for next
 * states, accepting states and their tags. Text import skips bad entries but needs valid sizes,
 * while a binary load refuses the whole file on one bad value. Import, save, load and export are
 * chained once to show that nothing is lost.
 */
#include <gtest/gtest.h>

#include "lexicon/FSA.h"
#include "LexTestUtil.h"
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
  // With 3 states and 4 inputs the valid numbers are 0..2 and 0..3, so each of these lines breaks
  // a bound or lacks a number. None may change the table or make the import fail.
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
  // States and tags are paired by position: 27 belongs to state 1, while 28 and 29 go with states
  // 5 and -1 and are dropped with them.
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
  // The layout is input count 4, state count 3, three accepting flags, three tags, then one row of
  // four next states per state, with -1 for no transition.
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
    // A refused file must leave the automaton imported above in place.
    EXPECT_EQ(2, fsa.GetNextState(1, 2));
  }
}
