// The spread reader-writer lock: a writer excludes every reader and every other writer whichever
// slots the readers sit on (more threads than slots share them), and a reader's locks nest.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "base/SpreadSharedMutex.h"

namespace {

// Two values that a writer changes together: a reader must never see them apart.
struct Pair {
  long a = 0;
  long b = 0;
};

}  // namespace

TEST(SpreadSharedMutexConcurrency, WritersExcludeReadersOnEverySlot) {
  CSpreadSharedMutex mutex;
  Pair pair;
  std::atomic<long> nTorn{0};
  std::atomic<long> nReads{0};
  const int kWriters = 3;
  const int kWrites = 200;
  // More readers than slots: slots are shared by several threads.
  const int kReaders = static_cast<int>(CSpreadSharedMutex::kSlots) + 6;
  const int kReadsEach = 300;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < kWrites; ++i) {
        std::lock_guard<CSpreadSharedMutex> lock(mutex);
        ++pair.a;
        std::this_thread::yield();
        ++pair.b;
      }
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      for (int i = 0; i < kReadsEach; ++i) {
        std::shared_lock<CSpreadSharedMutex> lock(mutex);
        {
          // A reader's locks nest.
          std::shared_lock<CSpreadSharedMutex> inner(mutex);
          if (pair.a != pair.b) ++nTorn;
        }
        ++nReads;
        std::this_thread::yield();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(nTorn.load(), 0);
  EXPECT_EQ(nReads.load(), static_cast<long>(kReaders) * kReadsEach);
  // No write was lost between the writers.
  EXPECT_EQ(pair.a, kWriters * kWrites);
  EXPECT_EQ(pair.b, kWriters * kWrites);
}
