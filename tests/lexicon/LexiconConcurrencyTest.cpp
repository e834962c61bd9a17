// The loaded tables are shared by every processor without locks: lookups from many threads at once
// must neither write nor race (checked under ThreadSanitizer).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lexicon/Bigram.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "LexTestUtil.h"
#include "lexicon/POS.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"

using lextest::I32;
using testutil::WriteFile;

// The tables are filled, saved and loaded on one thread first; the threads that follow only look
// things up.
TEST(LexiconConcurrency, SharedTablesAnswerManyReaders) {
  CBigram training(false, 50);
  CUnigram unigram(50);
  std::vector<POS_elem> records;
  for (int h = 0; h < 50; h++) {
    // Counts start at 3 because a saved training table keeps only pairs whose sum reaches 3. The
    // readers ask for k = 2, so that lookup finds 5.
    for (int k = 0; k < 5; k++) training.AddItem(h, (h * 7 + k) % 50, 3 + k);
    unigram.AddFreq(h, h + 1);
    POS_elem e;
    e.handle = h;
    e.POS_id = static_cast<unsigned char>(h % 7);
    e.freq = h;
    records.push_back(e);
  }
  ASSERT_TRUE(training.Save("t.big"));
  CBigram bigram(true, 0);
  ASSERT_TRUE(bigram.Load("t.big"));
  CPOS pos;
  pos.Import(records, 50);
  CContextStat ctx;
  ctx.SetSymbol(7);
  for (int i = 0; i < 49; i++) ctx.Add(static_cast<unsigned char>(i % 7), static_cast<unsigned char>((i + 1) % 7), 1);
  // Two states and three inputs: state 1 accepts with tag 24, and 0 goes to 1 on input 1. The
  // readers' h % 2 and h % 3 stay inside these sizes.
  ASSERT_TRUE(WriteFile("a.txt", "h\n2\nh\n3\nh\n1\nh\n24\nh\n0 1 1\n1 2 1\n"));
  CFSA fsa;
  ASSERT_TRUE(fsa.Import("a.txt"));

  std::vector<std::thread> threads;
  // One slot for each thread, sized before the first starts, so no write moves the storage or
  // shares an element.
  std::vector<long> sums(8, 0);
  for (int t = 0; t < 8; t++) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      long sum = 0;
      for (int round = 0; round < 200; round++) {
        for (int h = 0; h < 50; h++) {
          sum += bigram.GetFreq(h, (h * 7 + 2) % 50) + unigram.GetFreq(h) + pos.GetPOSFreq(h, h % 7);
          int n = 0;
          pos.GetPOS(h, &n);
          sum += n + fsa.GetNextState(h % 2, h % 3);
          sum += static_cast<long>(ctx.GetContextPossibility(static_cast<unsigned char>(h % 7), static_cast<unsigned char>(h % 5)) * 10);
        }
      }
      sums[static_cast<size_t>(t)] = sum;
    });
  }
  // Joining first makes every sum visible to this thread before it is compared.
  for (std::thread& t : threads) t.join();
  for (long s : sums) EXPECT_EQ(sums[0], s);
}
