#include "base/BufferManager.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(BufferManager, YoungBuffersOutliveTheCount) {
  // With the default minimum age, a burst of registrations frees nothing however long it is: a
  // caller that was kept waiting between getting its text and reading it still finds the text.
  CBufferManager pool;
  std::vector<char*> kept;
  for (size_t i = 0; i < CBufferManager::kReleaseThreshold + 5000; ++i) {
    kept.push_back(pool.AddBuffer(NewText(std::to_string(i))));
  }
  pool.ReleaseBuf(false);
  EXPECT_EQ(pool.GetBufferCount(), CBufferManager::kReleaseThreshold + 5000);
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_STREQ(kept[i], std::to_string(i).c_str());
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

TEST(BufferManagerConcurrency, EightThreadsRegisterAtOnce) {
  // Races and double frees show up under the thread and address sanitizers. Each thread re-reads
  // its last 100 texts after every registration, those that fewer than 10000 registrations (with a
  // margin for the 8 under way) have followed: the pool promises that they are still whole. The
  // count is read again for every text, as the thread may be kept off the processor meanwhile; the
  // short minimum age only covers a pause in the middle of one comparison.
  CBufferManager pool(50);
  std::atomic<int> ready{0};
  std::atomic<int> nBroken{0};
  std::atomic<long> nDone{0};  // registrations finished, all threads
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &pool, &ready, &nBroken, &nDone] {
      ++ready;
      while (ready.load() < 8) std::this_thread::yield();
      struct Kept {
        const char* p;
        std::string text;
        long nBefore;
      };
      std::vector<Kept> recent;
      for (int i = 0; i < 40000; ++i) {
        std::string text = std::to_string(t) + ":" + std::to_string(i);
        const long nBefore = nDone.load();
        recent.push_back(Kept{pool.AddBuffer(NewText(text)), text, nBefore});
        nDone++;
        if (recent.size() > 100) recent.erase(recent.begin());
        for (const Kept& k : recent) {
          if (nDone.load() + 8 - k.nBefore < static_cast<long>(CBufferManager::kReleaseCount) && k.text != k.p) {
            nBroken++;
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(nBroken.load(), 0);
  const size_t left = pool.GetBufferCount();
  EXPECT_GE(left, CBufferManager::kReleaseCount);          // the newest 10000 are all there
  EXPECT_LT(left, 8u * 40000u);                            // and release passes ran
  const char* newest = pool.AddBuffer(NewText("newest"));
  EXPECT_STREQ(newest, "newest");
}
