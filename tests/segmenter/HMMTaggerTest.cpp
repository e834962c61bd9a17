// Viterbi tagging against an exhaustive search over every tag sequence, default tags, person words.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/Globals.h"
#include "lexicon/ContextStat.h"
#include "lexicon/POS.h"
#include "lexicon/TagIds.h"
#include "segmenter/HMMTagger.h"

namespace {

constexpr int kTags = 6;
// Must be the same in the tagger and in the exhaustive search, as it enters the smoothing of both.
constexpr double kItems = 50;

struct Tables {
  CPOS pos;
  CContextStat ctx;
};

// Handles 0..7 get 1-3 random tags each; handles 8 and 9 have no records.
void BuildTables(Tables& t, std::mt19937& rng) {
  // Shuffling the six tags and taking the first n gives each word distinct tags. Frequencies may
  // be 0, which exercises the smoothing.
  std::vector<POS_elem> records;
  for (int h = 0; h < 8; h++) {
    const int n = 1 + static_cast<int>(rng() % 3);
    std::vector<int> tags = {0, 1, 2, 3, 4, 5};
    std::shuffle(tags.begin(), tags.end(), rng);
    for (int k = 0; k < n; k++) {
      POS_elem e;
      e.handle = h;
      e.POS_id = static_cast<unsigned char>(tags[k]);
      e.freq = static_cast<int>(rng() % 30);
      records.push_back(e);
    }
  }
  // Covers 10 handles although records exist for 8, so that 8 and 9 are valid handles without
  // tags.
  t.pos.Import(records, 10);
  t.ctx.SetSymbol(static_cast<unsigned char>(kTags));
  for (int p = 0; p < kTags; p++) {
    for (int c = 0; c < kTags; c++) {
      // About a third of the tag pairs get no count, so unseen transitions are scored as well.
      if (rng() % 3 != 0) t.ctx.Add(static_cast<unsigned char>(p), static_cast<unsigned char>(c), 1 + static_cast<int>(rng() % 40));
    }
  }
}

// Every tag sequence of the words: the best total score and its tags (the first best in
// lexicographic candidate order).
void Exhaustive(const Tables& t, const std::vector<word_t>& words, std::vector<unsigned char>& bestTags) {
  std::vector<std::vector<POS_info>> cands;
  for (const word_t& w : words) {
    int n = 0;
    const POS_info* p = t.pos.GetPOS(w.handle, &n);
    std::vector<POS_info> c(p, p + n);
    // A word without records gets one candidate by the rule the tagger must follow: punctuation
    // for types 1 to 4, else tag 3, the default given to the tagger in the test.
    if (c.empty()) {
      POS_info d;
      d.POS_id = (w.type >= 1 && w.type <= 4) ? TAG_PUNCT : 3;
      c.push_back(d);
    }
    cands.push_back(c);
  }
  std::vector<size_t> idx(words.size(), 0);
  double best = -INFINITY;
  for (;;) {
    double s = 0;
    // Scoring starts at the second word; the first word's own frequency doesn't count. With a
    // single word all sequences score 0 and its first candidate wins.
    for (size_t i = 1; i < words.size(); i++) {
      const POS_info& prev = cands[i - 1][idx[i - 1]];
      const POS_info& cur = cands[i][idx[i]];
      // Adding 0.02 keeps the logarithm finite for a frequency of 0. The divisor gets the matching
      // 0.02 * 50 = 1.
      s += std::log(t.ctx.GetContextPossibility(prev.POS_id, cur.POS_id)) + std::log(cur.freq + 0.02) -
           std::log(0.02 * kItems + t.ctx.GetFrequency(cur.POS_id));
    }
    // The margin lets equal scores that differ by rounding keep the earlier sequence.
    if (s > best + 1e-9) {
      best = s;
      bestTags.clear();
      for (size_t i = 0; i < words.size(); i++) bestTags.push_back(cands[i][idx[i]].POS_id);
    }
    // Counts through the sequences like an odometer with the last word turning fastest: 2 and 3
    // candidates give 6 rounds. When all positions have wrapped, k-- passes 0 and leaves k at the
    // largest size_t, which ends the search.
    size_t k = words.size();
    while (k-- > 0) {
      if (++idx[k] < cands[k].size()) break;
      idx[k] = 0;
    }
    if (k == static_cast<size_t>(-1)) break;
  }
}

word_t Word(int handle, unsigned char type) {
  word_t w;
  w.handle = handle;
  w.type = type;
  return w;
}

TEST(HMMTagger, TagsEqualExhaustiveSearch) {
  std::mt19937 rng(11);
  // Lies outside the handles 0..9 in use, so no word is taken for a person word.
  gUnknown_nr_ID = 1000;
  for (int round = 0; round < 60; round++) {
    Tables t;
    BuildTables(t, rng);
    CHMMTagger tagger(&t.pos, &t.ctx, kItems, 3);
    std::vector<word_t> words;
    const int n = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; i++) words.push_back(Word(static_cast<int>(rng() % 10), static_cast<unsigned char>(rng() % 6)));
    std::vector<unsigned char> expected;
    Exhaustive(t, words, expected);
    ASSERT_EQ(0, tagger.Tagging(words.data(), n));
    for (int i = 0; i < n; i++) EXPECT_EQ(expected[i], words[i].POS_id) << round << " " << i;
  }
}

// The better tag of the last word is its second candidate, so a backtrack that started from the
// first one would give 1 instead of 2.
TEST(HMMTagger, BacktrackStartsFromTheBestLastCandidate) {
  // Word 1 has two tags; the second one is far more frequent and its transition is certain.
  gUnknown_nr_ID = 1000;
  std::vector<POS_elem> records(3);
  records[0].handle = 0, records[0].POS_id = 0, records[0].freq = 5;
  records[1].handle = 1, records[1].POS_id = 1, records[1].freq = 0;
  records[2].handle = 1, records[2].POS_id = 2, records[2].freq = 1000;
  CPOS pos;
  pos.Import(records, 2);
  CContextStat ctx;
  ctx.SetSymbol(3);
  // Tag 0 is followed by tag 2 and never by tag 1. The next two counts only give tags 1 and 2 rows
  // of their own.
  ctx.Add(0, 2, 100);
  ctx.Add(1, 1, 100);
  ctx.Add(2, 2, 1000);
  CHMMTagger tagger(&pos, &ctx, kItems, 3);
  std::vector<word_t> words = {Word(0, 14), Word(1, 14)};
  tagger.Tagging(words.data(), 2);
  EXPECT_EQ(0, words[0].POS_id);
  EXPECT_EQ(2, words[1].POS_id);
}

TEST(HMMTagger, DefaultsPersonsAndEmptyInput) {
  CPOS pos;
  CContextStat ctx;
  ctx.SetSymbol(100);
  // Makes handle 7 the person word: its type becomes the tag, and the type is then set to
  // ATOM_PERSON.
  gUnknown_nr_ID = 7;
  CHMMTagger tagger(&pos, &ctx, kItems, TAG_DEFAULT);
  // Words without records: 78 for atom types 1-4, else the default; a person word takes its type.
  std::vector<word_t> words = {Word(5, 3), Word(6, 14), Word(-1, 1), Word(7, TAG_PERSON_TRANSLIT)};
  tagger.Tagging(words.data(), 4);
  EXPECT_EQ(TAG_PUNCT, words[0].POS_id);
  EXPECT_EQ(TAG_DEFAULT, words[1].POS_id);
  EXPECT_EQ(TAG_PUNCT, words[2].POS_id);
  EXPECT_EQ(TAG_PERSON_TRANSLIT, words[3].POS_id);
  EXPECT_EQ(ATOM_PERSON, words[3].type);
  // No words: nothing changes.
  word_t untouched = Word(5, 14);
  EXPECT_EQ(0, tagger.Tagging(&untouched, 0));
  EXPECT_EQ(255, untouched.POS_id);
  // Tables without rows: every transition is the floor, nothing breaks.
  CContextStat empty;
  // Without a tag table each word falls back to its default, and an item count of 0 must not upset
  // the scoring.
  CHMMTagger bare(nullptr, &empty, 0, TAG_DEFAULT);
  std::vector<word_t> two = {Word(1, 14), Word(2, 2)};
  bare.Tagging(two.data(), 2);
  EXPECT_EQ(TAG_DEFAULT, two[0].POS_id);
  EXPECT_EQ(TAG_PUNCT, two[1].POS_id);
}

}  // namespace
