// Merging of person runs (CFSA::MaxPR) over role sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexicon/FSA.h"
#include "TestUtil.h"

namespace {

// Roles: 0 S surname, 1 G given name, 2 O other, 3 A (accepted alone). States: 0 -S-> 1 -G-> 2
// (accepting, 24) -G-> 3 (accepting, 27); 0 -A-> 4 (accepting, 28).
const char* kAutomaton =
    "state count\n5\ninput size\n4\nAccepted State\n2 3 4\nAccepted Tag\n24 27 28\n"
    "Transitive State-Input-NextState\n0 0 1\n1 1 2\n2 1 3\n0 3 4\n";

struct Case {
  std::vector<int> roles;
  // Expected words: "a-b" for a word spanning input words a..b, merged ones with the tag after ':'.
  std::vector<std::string> words;
  std::vector<int> merged;
};

TEST(SegmentPersonRuns, MergesAcceptedRunsAndCompacts) {
  ASSERT_TRUE(testutil::WriteFile("nr.txt", kAutomaton));
  CFSA fsa;
  ASSERT_TRUE(fsa.Import("nr.txt"));
  const Case cases[] = {
      {{2, 0, 1, 2}, {"0-0", "1-2:24", "3-3"}, {1}},
      // Two merges: later words move down by the removed count.
      {{0, 1, 2, 0, 1, 1, 2}, {"0-1:24", "2-2", "3-5:27", "6-6"}, {0, 2}},
      // Accepting only on the run's first word merges nothing.
      {{3, 2}, {"0-0", "1-1"}, {}},
      {{3, 1}, {"0-0", "1-1"}, {}},
      // A run that dies without acceptance gives up only its first word: S S G holds the name S G.
      {{0, 0, 1}, {"0-0", "1-2:24"}, {1}},
      // The end of the array ends a run: merged, and no word lost after an earlier merge.
      {{2, 0, 1}, {"0-0", "1-2:24"}, {1}},
      {{0, 1, 2, 0}, {"0-1:24", "2-2", "3-3"}, {0}},
      {{0, 1, 1}, {"0-2:27"}, {0}},
      // A role outside the automaton's inputs ends the run.
      {{0, 200, 1}, {"0-0", "1-1", "2-2"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<word_t> words;
    for (size_t i = 0; i < c.roles.size(); i++) {
      word_t w;
      w.start = static_cast<int>(i);
      w.end = static_cast<int>(i) + 1;
      w.handle = static_cast<int>(i);
      w.type = 14;
      w.POS_id = static_cast<unsigned char>(c.roles[i]);
      words.push_back(w);
    }
    int count = static_cast<int>(words.size());
    std::vector<int> merged = {99};
    ASSERT_EQ(0, fsa.MaxPR(words.data(), &count, 500, merged));
    std::vector<std::string> got;
    for (int i = 0; i < count; i++) {
      std::string s = std::to_string(words[i].start) + "-" + std::to_string(words[i].end - 1);
      if (words[i].handle == 500) s += ":" + std::to_string(words[i].type);
      got.push_back(s);
    }
    EXPECT_EQ(c.words, got) << ::testing::PrintToString(c.roles);
    EXPECT_EQ(c.merged, merged) << ::testing::PrintToString(c.roles);
  }
  // No words: nothing happens, the index list is cleared.
  int zero = 0;
  std::vector<int> merged = {1};
  EXPECT_EQ(0, fsa.MaxPR(nullptr, &zero, 500, merged));
  EXPECT_TRUE(merged.empty());
  EXPECT_EQ(0, zero);
}

}  // namespace
