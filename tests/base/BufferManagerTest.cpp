#include "base/BufferManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

char* NewText(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

TEST(BufferManager, ReleaseThreshold) {
  CBufferManager pool(0);  // no minimum age: the count alone decides
  std::vector<char*> kept;
  for (size_t i = 0; i < CBufferManager::kReleaseThreshold; ++i) kept.push_back(pool.AddBuffer(NewText(std::to_string(i))));
  EXPECT_EQ(pool.GetBufferCount(), 20000u);  // 20000 registrations free nothing
  kept.push_back(pool.AddBuffer(NewText("20000")));
  EXPECT_EQ(pool.GetBufferCount(), 20001u);  // nor does the 20001st: the pass runs before appending
  kept.push_back(pool.AddBuffer(NewText("20001")));
  EXPECT_EQ(pool.GetBufferCount(), 10002u);  // 10000 oldest freed, 10001 left, then the new one
  // Everything from the 10001st on is still valid (a freed one would trip the address sanitizer).
  for (size_t i = 10000; i < kept.size(); ++i) ASSERT_STREQ(kept[i], std::to_string(i).c_str());
}

namespace {

// A clock the test moves by hand, so that the age rule is checked without waiting.
std::atomic<long> g_nFakeNowMs{0};
long FakeNowMs() { return g_nFakeNowMs.load(); }

}  // namespace

TEST(BufferManager, YoungBuffersOutliveTheCount) {
  // A burst of registrations frees nothing, however long it is, until the newest of the buffers a
  // pass would free is kMinAgeMs old: a caller kept waiting between getting its text and reading
  // it still finds the text.
  g_nFakeNowMs = 1000;
  CBufferManager pool(CBufferManager::kMinAgeMs, FakeNowMs);
  std::vector<char*> kept;
  const auto add = [&] { kept.push_back(pool.AddBuffer(NewText(std::to_string(kept.size())))); };
  for (size_t i = 0; i < CBufferManager::kReleaseThreshold + 5000; ++i) add();
  g_nFakeNowMs += CBufferManager::kMinAgeMs - 1;  // one millisecond short
  add();
  pool.ReleaseBuf(false);
  EXPECT_EQ(pool.GetBufferCount(), CBufferManager::kReleaseThreshold + 5001);
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_STREQ(kept[i], std::to_string(i).c_str());

  g_nFakeNowMs += 1;  // now the oldest 10000 are old enough
  add();
  EXPECT_EQ(pool.GetBufferCount(), CBufferManager::kReleaseThreshold + 5002 - CBufferManager::kReleaseCount);
  for (size_t i = CBufferManager::kReleaseCount; i < kept.size(); ++i) {
    ASSERT_STREQ(kept[i], std::to_string(i).c_str());
  }
}

TEST(BufferManager, CopyFormAndFullRelease) {
  CBufferManager pool;
  char text[] = "caller's text";
  char* copy = pool.AddBuffer(static_cast<const char*>(text));
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  EXPECT_STREQ(pool.AddBuffer(static_cast<const char*>(nullptr)), "");
  char* owned = pool.AddBuffer(static_cast<char*>(nullptr));  // accepted, never freed
  EXPECT_EQ(owned, nullptr);
  pool.ReleaseBuf(true);  // frees everything; the emptied entries stay until the pool goes
  EXPECT_EQ(pool.GetBufferCount(), 3u);
  EXPECT_STREQ(pool.AddBuffer(NewText("after")), "after");
  pool.ReleaseBuf(false);  // below the threshold: nothing happens
  EXPECT_EQ(pool.GetBufferCount(), 4u);
}  // the destructor frees the rest; the leak checker of the sanitizer build verifies it

namespace {

// Buffers from malloc, freed through a function that counts them.
std::atomic<int> g_nMallocFreed{0};
void CountedFree(void* p) {
  if (p != nullptr) ++g_nMallocFreed;
  std::free(p);
}

}  // namespace

TEST(BufferManager, BuffersWithTheirOwnFreeAreFreedByIt) {
  g_nMallocFreed = 0;
  {
    CBufferManager pool(0);
    std::vector<char*> kept;
    for (size_t i = 0; i <= CBufferManager::kReleaseThreshold + 1; ++i) {
      // Every other one from new[], freed with delete[] as ever (the sanitizer build tells a mix-up).
      if (i % 2 != 0) {
        kept.push_back(pool.AddBuffer(NewText(std::to_string(i))));
        continue;
      }
      char* p = static_cast<char*>(std::malloc(16));
      ASSERT_NE(p, nullptr);
      std::snprintf(p, 16, "%zu", i);
      kept.push_back(pool.AddBuffer(p, &CountedFree));
    }
    EXPECT_EQ(g_nMallocFreed.load(), static_cast<int>(CBufferManager::kReleaseCount / 2));  // the release pass
    for (size_t i = CBufferManager::kReleaseCount; i < kept.size(); ++i) ASSERT_STREQ(kept[i], std::to_string(i).c_str());
    pool.ReleaseBuf(true);
    EXPECT_EQ(g_nMallocFreed.load(), static_cast<int>((CBufferManager::kReleaseThreshold + 2) / 2));
  }
  EXPECT_EQ(g_nMallocFreed.load(), static_cast<int>((CBufferManager::kReleaseThreshold + 2) / 2));  // none twice
}

namespace {

// Threads that wait for each other at the end of every round. The mutex orders everything a
// thread did before it arrived before everything the others do after they leave.
class RoundBarrier {
 public:
  explicit RoundBarrier(int nThreads) : m_nThreads(nThreads) {}
  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const long nRound = m_nRound;
    if (++m_nArrived == m_nThreads) {
      m_nArrived = 0;
      ++m_nRound;
      m_cv.notify_all();
      return;
    }
    m_cv.wait(lock, [&] { return m_nRound != nRound; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  const int m_nThreads;
  int m_nArrived = 0;
  long m_nRound = 0;
};

}  // namespace

TEST(BufferManagerConcurrency, EightThreadsRegisterAtOnce) {
  // Races and double frees show up under the thread and address sanitizers. The threads register
  // in rounds of kPerRound texts and wait for each other after every round; before waiting, each
  // re-reads every text it registered in the last kKeptRounds rounds. No other thread can start a
  // new round meanwhile, so at most kKeptRounds x 8 x kPerRound = 9600 registrations (fewer than
  // the 10000 the pool promises) follow any text re-read, however the threads are scheduled. No
  // minimum age: the count alone decides, so the pool frees as early as its promise lets it.
  constexpr int kThreads = 8;
  constexpr int kPerRound = 100;
  constexpr int kKeptRounds = 12;
  constexpr int kRounds = 400;
  static_assert(kKeptRounds * kThreads * kPerRound < static_cast<int>(CBufferManager::kReleaseCount),
                "the re-read texts must lie inside the pool's promise");
  CBufferManager pool(0);
  RoundBarrier barrier(kThreads);
  std::atomic<int> nBroken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &pool, &barrier, &nBroken] {
      struct Kept {
        const char* p;
        std::string text;
      };
      std::deque<Kept> recent;  // this thread's texts of the last kKeptRounds rounds
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
          std::string text = std::to_string(t) + ":" + std::to_string(round) + ":" + std::to_string(i);
          const char* p = pool.AddBuffer(NewText(text));
          recent.push_back(Kept{p, std::move(text)});
        }
        while (recent.size() > static_cast<size_t>(kKeptRounds * kPerRound)) recent.pop_front();
        for (const Kept& k : recent) {
          if (k.text != k.p) nBroken++;
        }
        barrier.ArriveAndWait();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(nBroken.load(), 0);
  // A pass runs whenever more than kReleaseThreshold are registered, before the new one joins.
  const size_t left = pool.GetBufferCount();
  EXPECT_GT(left, CBufferManager::kReleaseCount);
  EXPECT_LE(left, CBufferManager::kReleaseThreshold + 1);
  const char* newest = pool.AddBuffer(NewText("newest"));
  EXPECT_STREQ(newest, "newest");
}
