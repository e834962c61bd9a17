// The scanner's tables are only read while texts are rewritten, transcribed and matched: eight
// threads get the answers one thread gets (CI runs this suite under ThreadSanitizer).
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "ComplexFilter.h"
#include "Pinyin.h"
#include "ScannerTestUtil.h"
#include "StrTran.h"
#include "dict/WordList.h"

using scannertest::TempDir;
using testutil::G;

TEST(ScannerConcurrency, ReadersShareTheTables) {
  TempDir dir;
  CStrTran map((dir.Path() + "/").c_str(), "Xing", "Zi", "");
  ASSERT_TRUE(map.Build({{G("國"), G("国")}, {G("臺灣"), G("台湾")}, {"abc", "x"}}));
  testutil::WriteFile(dir / "py.txt", G("中 zhong\n国 guo\n台 tai\n湾 wan\n"));
  CPinyin pinyin(dir.Path().c_str());
  ASSERT_EQ(pinyin.ImportPinyin2Hanzi((dir / "py.txt").c_str()), 1);
  CPDAT keys(0), classes(0);
  // Words are added between AddWordInit and AddWordComplete. Both dictionaries are completed
  // before Org2Data receives them, and all building ends before the first thread starts.
  keys.AddWordInit();
  for (const char* w : {"a", "b", "c", "d"}) keys.AddWord(w);
  keys.AddWordComplete();
  classes.AddWordInit();
  classes.AddWord("k");
  classes.AddWordComplete();
  CWordList classList(false, &classes);
  classList.AddWordInit();
  classList.AddWord("k", 0);
  classList.AddWordComplete();
  CComplexFilter rules("");
  rules.ImportLine("a;b+c", "k", 3);
  rules.ImportLine("a+d-b", "k", 5);
  rules.Org2Data(&keys, &classes);

  const std::vector<std::string> texts = {G("臺灣國中"), G("中國abc\r\n國"), G("^^國^^國"), "abc", G("中国台湾")};
  struct Answer {
    std::string rewritten, pinyin, initials, sClass;
    int weight = 0;
  };
  // Everything written here is local to the call; only the tables are shared. Texts repeat every 5
  // values of k and handles every 4, so 20 values cover each combination: k = 6 takes text 1 with
  // handles 2, 3, 0.
  auto answer = [&](size_t k) {
    Answer a;
    std::vector<_TermPositionPair> pairs;
    map.Src2Dsn(texts[k % texts.size()].c_str(), a.rewritten, pairs);
    pinyin.Hanzi2Pinyin(texts[k % texts.size()].c_str(), a.pinyin, a.initials, pairs);
    std::vector<_stTermPosition> hits(3);
    for (int i = 0; i < 3; ++i) hits[static_cast<size_t>(i)].nHandle = static_cast<int>((k + static_cast<size_t>(i)) % 4);
    std::string sRule;
    rules.Filter(hits, &classList, a.sClass, sRule, a.weight);
    return a;
  };
  std::vector<Answer> expected;
  for (size_t k = 0; k < 20; ++k) expected.push_back(answer(k));
  std::vector<std::thread> threads;
  // One counter per thread, sized beforehand, so the threads never write to the same element.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 200; ++round) {
        // 7 and 20 share no factor, so each thread meets all 20 answers every 20 rounds, starting
        // at its own offset: thread 0 takes 0, 7, 14, 1.
        const size_t k = (round * 7 + static_cast<size_t>(t)) % expected.size();
        const Answer a = answer(k);
        const Answer& e = expected[k];
        if (a.rewritten != e.rewritten || a.pinyin != e.pinyin || a.initials != e.initials || a.sClass != e.sClass ||
            a.weight != e.weight) {
          ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  // Joining first makes the counters safe to read from this thread.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}
