// Field-dictionary and keyword-blacklist imports while many threads ask for keywords: the imports
// swap whole tables in, so every answer is the answer of one state before or after an import,
// and no reader ever touches a table an import has freed.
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

std::string Keys(const std::string& text) { return TAVRO_GetKeyWords(text.c_str(), 10, 1); }

TEST(DictImportConcurrency, KeywordsStayWholeWhileBothTablesAreReimported) {
  ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("import-mt", {{"FieldDict", "on"}}).c_str(), 0));
  // Two field dictionaries and two blacklists that change the keywords of the texts.
  const std::string fieldA = "fieldA.txt", fieldB = "fieldB.txt", blackA = "blackA.txt", blackB = "blackB.txt";
  ASSERT_TRUE(testutil::WriteFile(fieldA, G("星际联盟 nz\n经济增长 n\n")));
  ASSERT_TRUE(testutil::WriteFile(fieldB, G("农民收入 n\n")));
  ASSERT_TRUE(testutil::WriteFile(blackA, G("经济\n的\n")));
  ASSERT_TRUE(testutil::WriteFile(blackB, G("农民\n北京\n")));
  // A word of one blacklist at the start of a long text and one of the other at its end: a call
  // that saw the first list for one and the second for the other would list both or neither.
  std::string filler;
  for (int k = 0; k < 40; ++k) filler += G("粮食生产稳定，天气很好。");
  const std::vector<std::string> texts = {G("经济发展很快，经济增长稳定。") + filler + G("农民收入增加，农民很高兴。"),
                                          G("北京今天天气很好。星际联盟的经济发展很快。"),
                                          G("农民收入增加，粮食生产稳定，农民很高兴。") + filler + G("北京的经济，北京的经济。")};

  // Every answer a consistent pair of tables gives.
  std::vector<std::set<std::string>> allowed(texts.size());
  for (const std::string& field : {fieldA, fieldB}) {
    for (const std::string& black : {blackA, blackB}) {
      ASSERT_GT(TAVRO_ImportUserDict(field.c_str(), true), 0u);
      ASSERT_GT(TAVRO_ImportKeyBlackList(black.c_str()), 0u);
      for (size_t k = 0; k < texts.size(); ++k) allowed[k].insert(Keys(texts[k]));
    }
  }
  // The tables make a difference: otherwise the test would show nothing.
  ASSERT_GT(allowed[0].size(), 1u);
  ASSERT_GT(allowed[2].size(), 1u);

  const int kReaders = 16;
  const int kCallsPerReader = 60;
  const int kImportRounds = 40;
  std::atomic<int> nReadersDone{0};
  std::vector<int> mismatches(kReaders, 0);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      for (int k = 0; k < kCallsPerReader; ++k) {
        const size_t n = static_cast<size_t>(r + k) % texts.size();
        if (allowed[n].count(Keys(texts[n])) == 0) ++mismatches[static_cast<size_t>(r)];
      }
      ++nReadersDone;
    });
  }
  // The importer: a fixed number of rounds through all four states, then on until the readers
  // are done, so that the imports overlap the calls however the threads are scheduled.
  int nRounds = 0;
  for (; nRounds < kImportRounds || nReadersDone.load() < kReaders; ++nRounds) {
    EXPECT_GT(TAVRO_ImportUserDict((nRounds % 2 == 0 ? fieldA : fieldB).c_str(), true), 0u);
    EXPECT_GT(TAVRO_ImportKeyBlackList((nRounds % 3 == 0 ? blackA : blackB).c_str()), 0u);
  }
  for (std::thread& t : readers) t.join();
  for (int r = 0; r < kReaders; ++r) EXPECT_EQ(0, mismatches[static_cast<size_t>(r)]) << "reader " << r;
  EXPECT_TRUE(TAVRO_Exit());
}

}  // namespace
