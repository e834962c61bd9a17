// Keyword, new-word, summary-free and fingerprint calls from several threads at once through the
// pool: every thread gets the single-threaded answers (the finders read processor 0's tables
// side by side).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CoreTestUtil.h"
#include "core/TAVRO.h"
#include "processor/MainSystem.h"

using testutil::G;

namespace {

// Answers taken on the main thread serve as the reference; four threads then repeat the same calls
// for five rounds, each counting its mismatches, and the counts are checked once all have joined.
TEST(KeyWordConcurrency, ThreadsGetTheSingleThreadedLists) {
  const std::string dir = coretest::MakeDataDir("core-kw-threads");
  ASSERT_EQ(TAVRO_Init(dir.c_str(), 0), 1);
  const std::vector<std::string> texts = {G("经济发展很快，经济增长稳定。农民收入增加，经济发展。"),
                                          G("北京今天天气很好。北京的经济发展很快。"),
                                          G("农民收入增加，粮食生产稳定，农民很高兴。")};
  std::vector<std::string> keys, news;
  std::vector<unsigned long> fingers;
  for (const std::string& t : texts) {
    keys.push_back(TAVRO_GetKeyWords(t.c_str(), 10, 1));
    news.push_back(TAVRO_GetNewWords(t.c_str(), 10, 0));
    fingers.push_back(TAVRO_FingerPrint(t.c_str()));
  }
  // One slot per thread, sized before any starts, so the counters need no lock.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    // k is copied because the loop goes on changing it.
    threads.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round) {
        // Threads start on texts 0, 1, 2 and 0, so different texts overlap; thread 3 in round 2
        // takes (3 + 2) % 3 = 2.
        const size_t n = static_cast<size_t>(k + round) % texts.size();
        if (keys[n] != TAVRO_GetKeyWords(texts[n].c_str(), 10, 1)) ++failures[k];
        if (news[n] != TAVRO_GetNewWords(texts[n].c_str(), 10, 0)) ++failures[k];
        if (fingers[n] != TAVRO_FingerPrint(texts[n].c_str())) ++failures[k];
      }
    });
  }
  // Joining must precede reading the counters and stopping the core.
  for (std::thread& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  EXPECT_TRUE(TAVRO_Exit());
}

}  // namespace
