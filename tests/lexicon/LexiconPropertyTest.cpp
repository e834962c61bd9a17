// Imports and binary round trips against plain std::map oracles over random inputs.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "lexicon/Bigram.h"
#include "lexicon/FSA.h"
#include "LexTestUtil.h"
#include "lexicon/POS.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"

using lextest::BuildDict;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
const int kWords = 40;

// The oracles use a word's position in this list as its handle, so the dictionary has to number
// the words in list order.
std::vector<std::string> Words() {
  std::vector<std::string> words;
  for (int i = 0; i < kWords; i++) words.push_back("w" + std::to_string(i));
  return words;
}
}  // namespace

TEST(LexiconProperty, BigramImportSumsPairsLikeAMap) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 20; round++) {
    CPDAT dict(0);
    BuildDict(dict, Words());
    std::map<std::pair<int, int>, int> oracle;
    std::string text;
    int lines = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < lines; i++) {
      int a = static_cast<int>(rng() % (kWords + 3));  // a few words missing from the dictionary
      int b = static_cast<int>(rng() % (kWords + 3));
      int f = static_cast<int>(rng() % 9);
      text += "w" + std::to_string(a) + "@w" + std::to_string(b) + " " + std::to_string(f) + "\n";
      // A line whose first word is unknown is dropped, while an unknown second word is gathered
      // under -1. The += also creates an entry when f is 0, so a pair with sum 0 still counts as a
      // pair in the size check below.
      if (a < kWords) oracle[{a, b < kWords ? b : -1}] += f;
    }
    ASSERT_TRUE(WriteFile("p.txt", text));
    CBigram table(true, 0);
    EXPECT_EQ(static_cast<int>(oracle.size()), table.Import("p.txt", &dict, true));
    ASSERT_TRUE(table.Save("p.big"));
    CBigram loaded(true, 0);
    ASSERT_TRUE(loaded.Load("p.big"));
    // The loops run one step past both ends, so handles -1 and kWords must answer 0 rather than
    // reach a neighbouring cell.
    for (int a = -1; a <= kWords; a++) {
      for (int b = -1; b <= kWords; b++) {
        auto it = oracle.find({a, b});
        // Pairs stored under -1 are part of the number Import returns, but a lookup with second
        // handle -1 still answers 0.
        int expected = it != oracle.end() && b >= 0 ? it->second : 0;
        ASSERT_EQ(expected, loaded.GetFreq(a, b)) << a << "," << b;
      }
    }
    // Dropping rare cells keeps every other count where it was.
    loaded.SelectWithThreshold(4);
    for (const auto& entry : oracle) {
      if (entry.first.second < 0) continue;
      // The threshold itself is kept: a sum of 4 reads back as 4, a sum of 3 as 0.
      ASSERT_EQ(entry.second >= 4 ? entry.second : 0, loaded.GetFreq(entry.first.first, entry.first.second));
    }
  }
}

TEST(LexiconProperty, TrainingTableKeepsPairsSeenThreeTimes) {
  std::mt19937 rng(99);
  CBigram training(false, kWords);
  std::map<std::pair<int, int>, int> oracle;
  for (int i = 0; i < 3000; i++) {
    // A single add of 1 or 2 never reaches 3, so a pair survives only through repeats: 2 then 1
    // gives 3 and is kept, 1 then 1 gives 2 and reads as 0. With 3000 adds over 1600 pairs, both
    // outcomes occur.
    int a = static_cast<int>(rng() % kWords), b = static_cast<int>(rng() % kWords), f = 1 + static_cast<int>(rng() % 2);
    training.AddItem(a, b, f);
    oracle[{a, b}] += f;
  }
  ASSERT_TRUE(training.Save("t.big"));
  CBigram loaded(true, 0);
  ASSERT_TRUE(loaded.Load("t.big"));
  for (int a = 0; a < kWords; a++) {
    for (int b = 0; b < kWords; b++) {
      auto it = oracle.find({a, b});
      int expected = it != oracle.end() && it->second >= 3 ? it->second : 0;
      ASSERT_EQ(expected, loaded.GetFreq(a, b));
    }
  }
}

TEST(LexiconProperty, POSImportKeepsTheLargerCountPerTag) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; round++) {
    std::vector<POS_elem> records;
    std::map<std::pair<int, int>, int> oracle;
    // n can be 0, which imports an empty list under a bound of 40.
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; i++) {
      POS_elem e;
      e.handle = static_cast<int>(rng() % kWords);
      e.POS_id = static_cast<unsigned char>(rng() % 12);
      e.freq = static_cast<int>(rng() % 50);
      records.push_back(e);
      // The reference creates the entry at 0, so a tag seen only with count 0 is still expected as
      // a record.
      int& best = oracle[{e.handle, e.POS_id}];
      best = std::max(best, e.freq);
    }
    CPOS table;
    table.Import(records, kWords);
    ASSERT_TRUE(table.Save("t.pos"));
    CPOS loaded;
    ASSERT_TRUE(loaded.Load("t.pos"));
    for (int h = 0; h < kWords; h++) {
      int count = 0;
      const POS_info* recs = loaded.GetPOS(h, &count);
      int expectedCount = 0;
      const POS_info* best = loaded.GetMaxPOS(h);
      // Tags are walked upwards, and expectedCount doubles as the index of the next record. This
      // checks that the records of a handle are sorted by tag, without duplicates or extras.
      for (int tag = 0; tag < 12; tag++) {
        auto it = oracle.find({h, tag});
        if (it == oracle.end()) continue;
        ASSERT_EQ(tag, recs[expectedCount].POS_id);
        ASSERT_EQ(it->second, loaded.GetPOSFreq(h, tag));
        // best is null for a handle without records. It is read only after an oracle hit, when the
        // handle has at least one.
        ASSERT_LE(it->second, best->freq);
        expectedCount++;
      }
      ASSERT_EQ(expectedCount, count);
    }
  }
}

TEST(LexiconProperty, AutomatonExportImportsBackExactly) {
  std::mt19937 rng(5);
  for (int round = 0; round < 30; round++) {
    int states = 1 + static_cast<int>(rng() % 12), inputs = 1 + static_cast<int>(rng() % 30);
    std::string text = "state count\n" + std::to_string(states) + "\ninput size\n" + std::to_string(inputs) +
                       "\nAccepted State\n";
    std::string tags;
    for (int s = 0; s < states; s++) {
      if (rng() % 3 == 0) {
        // The state and its tag are appended together, because the two lists are matched by
        // position and must have equal length.
        text += std::to_string(s) + " ";
        tags += std::to_string(rng() % 256) + " ";
      }
    }
    text += "\nAccepted Tag\n" + tags + "\nTransitions\n";
    for (int k = static_cast<int>(rng() % 60); k > 0; k--) {
      // The same state and input can be drawn twice with different next states. Whichever one the
      // first import settles on has to come through the export unchanged.
      text += std::to_string(rng() % states) + " " + std::to_string(rng() % inputs) + " " +
              std::to_string(rng() % states) + "\n";
    }
    ASSERT_TRUE(WriteFile("a.txt", text));
    CFSA first, second;
    ASSERT_TRUE(first.Import("a.txt"));
    ASSERT_TRUE(first.Save("a.fsa"));
    ASSERT_TRUE(first.Export("b.txt"));
    ASSERT_TRUE(second.Import("b.txt"));
    ASSERT_TRUE(second.Save("b.fsa"));
    // Comparing the binary saves covers the whole automaton at once, with the random text printed
    // when they differ.
    ASSERT_EQ(Slurp("a.fsa"), Slurp("b.fsa")) << text;
  }
}

// A table that has become empty (every keyword deleted, an empty list imported over it) saves and
// loads back empty: there is no first entry to write from.
TEST(LexiconProperty, EmptyTablesSaveAndLoadBack) {
  std::vector<POS_elem> none;
  CPOS table;
  table.Import(none, 0);
  ASSERT_TRUE(table.Save("empty.pos"));
  CPOS loaded;
  ASSERT_TRUE(loaded.Load("empty.pos"));
  // Starting at -1 shows that GetPOS writes the count even when it returns null.
  int count = -1;
  EXPECT_EQ(loaded.GetPOS(0, &count), nullptr);
  EXPECT_EQ(count, 0);

  CBigram pairs(false, 0);
  ASSERT_TRUE(pairs.Save("empty.bigram"));
  CBigram pairsLoaded(true, 0);
  EXPECT_TRUE(pairsLoaded.Load("empty.bigram"));
}
