// Many client threads at once: segmentation through the public calls gives what one thread gets,
// the pool grows no further than the number of threads, and concurrent starts load once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "CoreTestUtil.h"
#include "TAVRO.h"

using testutil::G;

namespace {

// The results of one text through every call the stress threads make.
struct Answers {
  std::string sTagged, sPlain, sRecords, sTokens, sFiner;
  bool operator==(const Answers& o) const {
    return sTagged == o.sTagged && sPlain == o.sPlain && sRecords == o.sRecords && sTokens == o.sTokens &&
           sFiner == o.sFiner;
  }
};

Answers Ask(const std::string& text) {
  Answers a;
  a.sTagged = TAVRO_ParagraphProcess(text.c_str(), 1);
  a.sPlain = TAVRO_ParagraphProcess(text.c_str(), 0);
  int n = 0;
  const result_t* p = TAVRO_ParagraphProcessA(text.c_str(), &n, true);
  a.sRecords.assign(reinterpret_cast<const char*>(p), sizeof(result_t) * static_cast<size_t>(n));
  a.sTokens = TAVRO_Tokenizer4IR(text.c_str(), true);
  a.sFiner = TAVRO_FinerSegment(text.c_str());
  return a;
}

// Sixteen different texts from the fixture's words, Chinese, English and mixed.
std::vector<std::string> Texts() {
  const char* pieces[] = {"中国", "人民", "北京大学", "他说", "的", "王小明", "中华人民共和国", "共和国",
                          "the bank", "went", "running", "，", "。", "大学", "paris", "一个"};
  std::vector<std::string> texts;
  for (int t = 0; t < 16; ++t) {
    std::string s;
    for (int k = 0; k < 12; ++k) s += pieces[(t * 7 + k * (t + 3)) % 16];
    texts.push_back(G(s));
  }
  return texts;
}

}  // namespace

TEST(CoreConcurrency, SixteenThreadsGetTheSingleThreadedResults) {
  ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("stress").c_str(), 0));
  const std::vector<std::string> texts = Texts();
  std::vector<Answers> expected;
  for (const std::string& t : texts) expected.push_back(Ask(t));
  const size_t nWorkersBefore = GetWorkerCount();

  // A fixed amount of work, not a time span: 16 threads x 32 texts x 5 returned strings stay well
  // below the 10000 registrations after which the pool may free a returned string, so every
  // answer is read inside the pool's promise however the threads are scheduled.
  constexpr size_t kTextsPerThread = 32;
  std::atomic<int> nMismatches{0};
  std::atomic<long> nCalls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the texts from its own starting point, so different texts run at once.
      for (size_t k = static_cast<size_t>(t); k < static_cast<size_t>(t) + kTextsPerThread; ++k) {
        const size_t i = k % texts.size();
        if (!(Ask(texts[i]) == expected[i])) nMismatches++;
        nCalls++;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, nMismatches.load());
  EXPECT_EQ(nCalls.load(), static_cast<long>(16 * kTextsPerThread));
  // Workers are only made when every worker is held: never more than the threads.
  EXPECT_LE(GetWorkerCount() - nWorkersBefore, 16u);
  EXPECT_TRUE(TAVRO_Exit());
}

TEST(CoreConcurrency, ConcurrentStartsLoadOnce) {
  const std::string root = coretest::MakeDataDir("starts");
  const size_t nLog = coretest::FileSize(coretest::LogFileName());
  std::vector<int> results(8, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { results[static_cast<size_t>(t)] = TAVRO_Init(root.c_str(), 0); });
  for (std::thread& th : threads) th.join();
  EXPECT_TRUE(CoreIsActive());
  EXPECT_GE(std::count(results.begin(), results.end(), 1), 1);
  for (int r : results) EXPECT_TRUE(r == 0 || r == 1);
  const std::vector<std::string> lines = coretest::LinesSince(coretest::LogFileName(), nLog);
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "TAVRO_Init success!"));
  EXPECT_TRUE(TAVRO_Exit());
  EXPECT_FALSE(TAVRO_Exit());
}
