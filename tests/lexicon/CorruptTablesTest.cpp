// Every binary table must reject or safely load any damaged version of a valid file: each
// truncation, and random byte changes. Run under AddressSanitizer, this finds any read past a
// table's arrays in Load or in the lookups that follow a successful Load.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "LexTestUtil.h"
#include "lexicon/POS.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"

using lextest::I32;
using testutil::Slurp;
using testutil::WriteFile;

namespace {
// Loads damaged copies of `good` with `load`, which returns whether it loaded and, when it did,
// exercises every lookup. Truncations must all fail.
void Damage(const std::string& good, const std::function<bool(const char*)>& load) {
  for (size_t len = 0; len < good.size(); len++) {
    // Large files: every short prefix and the last few lengths are enough.
    if (len > 64 && len + 64 < good.size()) continue;
    ASSERT_TRUE(WriteFile("damaged", good.substr(0, len)));
    EXPECT_FALSE(load("damaged")) << "truncated to " << len;
  }
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; round++) {
    std::string bytes = good;
    int changes = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < changes; k++) {
      size_t pos = rng() % bytes.size();
      // Small values and sign flips hit the interesting cases of sizes and ranges.
      static const char kValues[] = {0, 1, 2, 3, 5, 8, 0x7F, static_cast<char>(0x80), static_cast<char>(0xFF)};
      bytes[pos] = kValues[rng() % sizeof kValues];
    }
    ASSERT_TRUE(WriteFile("damaged", bytes));
    load("damaged");
  }
}
}  // namespace

TEST(CorruptTables, Unigram) {
  Damage(I32({2, 3, 9, 4, 0, 5, 0}), [](const char* file) {
    CUnigram table;
    if (!table.Load(file)) return false;
    for (int h = -2; h <= table.GetBound() + 2; h++) table.GetFreq(h);
    return true;
  });
}

TEST(CorruptTables, Bigram) {
  Damage(I32({3, 3, 1, 2, 2, 5, 0, 1, 0, 1, -1, -1, 2, 2}), [](const char* file) {
    CBigram table(true, 0);
    if (!table.Load(file)) return false;
    for (int h1 = -1; h1 <= table.GetBound() + 1; h1++) {
      for (int h2 = -1; h2 <= table.GetBound() + 1; h2++) table.GetFreq(h1, h2);
    }
    table.SelectWithThreshold(2);
    for (int h1 = 0; h1 < table.GetBound(); h1++) table.GetFreq(h1, 1);
    return true;
  });
}

TEST(CorruptTables, POS) {
  std::string rec;
  for (int tag : {1, 3, 2}) rec += std::string(1, static_cast<char>(tag)) + std::string(3, '\0') + I32({tag * 10});
  Damage(I32({3, 3}) + rec + I32({0, 2, -1, -1, 2, 1}), [](const char* file) {
    CPOS table;
    if (!table.Load(file)) return false;
    for (int h = -1; h <= table.GetBound() + 1; h++) {
      int n = 0;
      const POS_info* records = table.GetPOS(h, &n);
      for (int i = 0; i < n; i++) EXPECT_LE(records[i].POS_id, 255);
      table.GetPOS(h);
      table.GetPOSFreq(h, 3);
      table.GetMaxPOS(h);
    }
    std::vector<POS_elem> items;
    table.GetAllItem(items, {});
    return true;
  });
}

TEST(CorruptTables, ContextStat) {
  Damage(std::string(1, '\x02') + I32({5, 3, 2, 0, 3, 0, 2}), [](const char* file) {
    CContextStat table;
    if (!table.Load(file, true)) return false;
    for (int a = 0; a < 256; a++) {
      table.GetContextPossibility(static_cast<unsigned char>(a), static_cast<unsigned char>(a / 2));
      table.GetFrequency(static_cast<unsigned char>(a));
    }
    return true;
  });
}

TEST(CorruptTables, FSA) {
  Damage(I32({2, 2, 0, 1, 0, 24, 1, -1, -1, 1}), [](const char* file) {
    CFSA fsa;
    if (!fsa.Load(file)) return false;
    for (int s = -1; s <= fsa.GetStateCount(); s++) {
      for (int i = -1; i <= fsa.GetInputSetSize(); i++) {
        int next = fsa.GetNextState(s, i);
        EXPECT_LT(next, fsa.GetStateCount());
      }
      fsa.IsAccepted(s);
      fsa.GetAcceptedPOS(s);
    }
    return true;
  });
}

TEST(CorruptTables, Charset) {
  Damage(I32({1}) + std::string(65536, '\x0E'), [](const char* file) {
    CCharset charset;
    return charset.Load(file);
  });
}
