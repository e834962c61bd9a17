// Threads segmenting while another thread changes the user dictionary: every result is the one
// of a dictionary before or after a change, never of a half-made one, and no word is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestUtil.h"
#include "TAVRO.h"

using testutil::G;

namespace {

// A text and every result a consistent dictionary can give for it.
struct Expected {
  std::string text;
  std::set<std::string> allowed;
};

std::string Seg(const std::string& text) { return TAVRO_ParagraphProcess(text.c_str(), 1); }

}  // namespace

TEST(UserDictConcurrency, SegmentationSeesWholeChangesOnly) {
  ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("userdict-mt").c_str(), 0));
  const std::string w1 = G("星际联盟"), w2 = G("航海家");
  const std::vector<std::string> texts = {G("他说星际联盟的人"), G("航海家说中国"), G("中国人民说北京大学"),
                                          "the bank went running"};

  // The results of each dictionary state the writer goes through: w1 absent, tagged nz or nt;
  // w2 absent or present.
  std::vector<Expected> expected;
  for (const std::string& t : texts) expected.push_back({t, {}});
  auto record = [&] {
    for (Expected& e : expected) e.allowed.insert(Seg(e.text));
  };
  ASSERT_EQ(1, TAVRO_AddUserWord((w2 + " n").c_str()));  // the dictionary exists before the threads
  TAVRO_DelUsrWord(w2.c_str());
  record();
  TAVRO_AddUserWord((w1 + " nz").c_str());
  TAVRO_AddUserWord((w2 + " n").c_str());
  record();
  TAVRO_AddUserWord((w1 + " nt").c_str());
  record();
  TAVRO_DelUsrWord(w1.c_str());
  TAVRO_DelUsrWord(w2.c_str());
  ASSERT_EQ(3u, expected[0].allowed.size());
  ASSERT_EQ(2u, expected[1].allowed.size());
  ASSERT_EQ(1u, expected[2].allowed.size());
  ASSERT_EQ(1u, expected[3].allowed.size());

  std::atomic<bool> bStop{false};
  std::atomic<int> nMismatch{0};
  std::atomic<long> nSegmented{0};
  // Each reader makes at most kMaxPerReader calls, so that the 8 x 1000 returned strings stay below
  // the 10000 registrations after which the pool may free one: every result is read inside the
  // pool's promise however long a reader is kept off the processor.
  constexpr size_t kMaxPerReader = 1000;
  std::vector<std::thread> readers;
  for (int r = 0; r < 8; ++r) {
    readers.emplace_back([&, r] {
      for (size_t k = static_cast<size_t>(r); !bStop.load() && k < static_cast<size_t>(r) + kMaxPerReader; ++k) {
        const Expected& e = expected[k % expected.size()];
        if (e.allowed.count(Seg(e.text)) == 0) ++nMismatch;
        TAVRO_IsUserWord(w1.c_str());
        ++nSegmented;
      }
    });
  }

  // The writer: the changes above over and over, with saves and drops of the whole dictionary,
  // then a run of distinct words.
  const int kRounds = 150;
  for (int k = 0; k < kRounds; ++k) {
    TAVRO_AddUserWord((w1 + " nz").c_str());
    TAVRO_AddUserWord((w2 + " n").c_str());
    TAVRO_AddUserWord((w1 + " nt").c_str());
    if (k % 25 == 0) {
      EXPECT_EQ(1, TAVRO_SaveTheUsrDic());
    }
    if (k % 10 == 5) TAVRO_CleanUserWord();
    TAVRO_DelUsrWord(w1.c_str());
    TAVRO_DelUsrWord(w2.c_str());
  }
  std::vector<std::string> words;
  for (int k = 0; k < 100; ++k) {
    words.push_back(G("词") + "w" + std::to_string(k));
    EXPECT_EQ(1, TAVRO_AddUserWord(words.back().c_str()));
  }
  // The readers run on until they have had their share of work during the changes.
  while (nSegmented.load() < 400) std::this_thread::yield();
  bStop = true;
  for (std::thread& t : readers) t.join();

  EXPECT_EQ(0, nMismatch.load());
  for (const std::string& w : words) EXPECT_EQ(1, TAVRO_IsUserWord(w.c_str())) << w;
  EXPECT_EQ(0, TAVRO_IsUserWord(w1.c_str()));
  EXPECT_TRUE(TAVRO_Exit());
}
