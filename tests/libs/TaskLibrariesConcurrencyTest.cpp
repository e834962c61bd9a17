// The three task libraries loaded into one process, each with its own core, called from many
// threads at once: every answer equals the one-thread answer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Kelmar.h"
#include "LibHarness.h"
#include "Lumbro.h"
#include "QVSummary.h"
#include "TestUtil.h"

namespace {

constexpr int kThreads = 8;
// With 8 threads and 3 rounds, `answer` runs 24 times across the threads, which makes 72 library
// calls.
constexpr int kRounds = 3;

TEST(TaskLibrariesConcurrency, ManyThreadsGetTheOneThreadAnswers) {
  std::unique_ptr<libtest::CSharedLib> kelmar, lumbro, summary;
  ASSERT_TRUE(libtest::Load("Kelmar", kelmar));
  ASSERT_TRUE(libtest::Load("Lumbro", lumbro));
  ASSERT_TRUE(libtest::Load("QVSummary", summary));

  const std::string dir = libtest::StartDir();
  ASSERT_EQ(kelmar->Fn<decltype(&Kelmar_Init)>("Kelmar_Init")(dir.c_str(), 1, nullptr), 1);
  ASSERT_EQ(lumbro->Fn<decltype(&LMB_Init)>("LMB_Init")(dir.c_str(), 1, nullptr), 1);
  ASSERT_EQ(summary->Fn<decltype(&AB_Init)>("AB_Init")(dir.c_str(), 1, nullptr), 1);
  const auto getKeyWords = kelmar->Fn<decltype(&Kelmar_GetKeyWords)>("Kelmar_GetKeyWords");
  const auto getNewWords = lumbro->Fn<decltype(&LMB_GetNewWords)>("LMB_GetNewWords");
  const auto singleDocE = summary->Fn<decltype(&AB_SingleDocE)>("AB_SingleDocE");
  ASSERT_TRUE(getKeyWords && getNewWords && singleDocE);

  // Distinct texts per thread: the news paragraph with a thread's own sentence in front.
  std::vector<std::string> texts;
  // The leading number makes each text differ, so an answer that leaked from another thread's call
  // can show up as a mismatch.
  for (int t = 0; t < kThreads; ++t)
    texts.push_back("第" + std::to_string(t) + "号文件要求各地加强安全生产。" + libtest::NewsUtf8());
  struct Answers {
    std::string sKeyWords, sNewWords, sSummary;
  };
  // Copies each result into its own string before returning, so later calls cannot change what is
  // compared.
  auto answer = [&](const std::string& text) {
    Answers a;
    a.sKeyWords = getKeyWords(text.c_str(), 10, 0);
    a.sNewWords = getNewWords(text.c_str(), 10, 0);
    // The summary goes into a buffer local to this call, because the library-wide string of
    // AB_SingleDoc would be shared by all threads.
    std::vector<char> out(AB_SUMMARY_CAPACITY);
    a.sSummary = singleDocE(out.data(), text.c_str(), 0, 200, 0);
    return a;
  };
  std::vector<Answers> expected;
  // Runs before any thread starts; afterwards the threads only read `expected`.
  for (const std::string& text : texts) expected.push_back(answer(text));

  // Sized up front with one slot per thread, so the counting needs no lock.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // `t` is captured by value because the loop goes on changing it.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const Answers a = answer(texts[static_cast<size_t>(t)]);
        const Answers& e = expected[static_cast<size_t>(t)];
        // Each differing string adds 1, so a thread can reach at most 3 x 3 = 9.
        mismatches[static_cast<size_t>(t)] +=
            (a.sKeyWords != e.sKeyWords) + (a.sNewWords != e.sNewWords) + (a.sSummary != e.sSummary);
      }
    });
  // Joining first makes the counters final and ends every library call before the exits below.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  // Without this, empty answers on both sides would pass as equal.
  EXPECT_FALSE(expected[0].sKeyWords.empty());
  EXPECT_FALSE(expected[0].sSummary.empty());
  EXPECT_TRUE(kelmar->Fn<decltype(&Kelmar_Exit)>("Kelmar_Exit")());
  EXPECT_TRUE(lumbro->Fn<decltype(&LMB_Exit)>("LMB_Exit")());
  summary->Fn<decltype(&AB_Exit)>("AB_Exit")();
}

}  // namespace
