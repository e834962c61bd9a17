// The core's keyword, new-word, fingerprint and word-frequency calls through the worker pool,
// against the processor's own answers, and on a stopped core.
#include <gtest/gtest.h>

#include <string>

#include "CoreTestUtil.h"
#include "core/TAVRO.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"

using testutil::G;

namespace {

TEST(KeyWordCoreCalls, StoppedCoreAnswersEmpty) {
  ASSERT_FALSE(CoreIsActive());
  const size_t nWorkers = GetWorkerCount();  // entries left null by earlier stops included
  EXPECT_STREQ(TAVRO_GetKeyWords("abc", 10, 0), "");
  EXPECT_STREQ(TAVRO_GetFileKeyWords("x.txt", 10, 0), "");
  EXPECT_STREQ(TAVRO_GetNewWords("abc", 10, 0), "");
  EXPECT_STREQ(TAVRO_GetFileNewWords("x.txt", 10, 0), "");
  EXPECT_STREQ(TAVRO_WordFreqStat("abc", true), "");
  EXPECT_STREQ(TAVRO_FileWordFreqStat("x.txt", true), "");
  EXPECT_EQ(TAVRO_FingerPrint("abc"), 0u);
  EXPECT_EQ(GetWorkerCount(), nWorkers);  // no worker was made
}

TEST(KeyWordCoreCalls, PooledAnswersEqualTheProcessorsOwn) {
  const std::string dir = coretest::MakeDataDir("core-kw");
  ASSERT_EQ(TAVRO_Init(dir.c_str(), 0), 1);
  const std::string text = G("经济发展很快，经济增长稳定。农民收入增加，经济发展。");
  std::string direct;
  std::string freq;
  unsigned long finger = 0;
  {
    CMainSystem p;
    direct = p.GetKeyWords(text.c_str(), 10, 0);
    freq = p.WordFreqStat(text.c_str(), true);
    finger = p.GetFinger(text.c_str());
  }
  EXPECT_EQ(std::string(TAVRO_GetKeyWords(text.c_str(), 10, 0)), direct);
  EXPECT_EQ(std::string(TAVRO_WordFreqStat(text.c_str(), true)), freq);
  EXPECT_EQ(TAVRO_FingerPrint(text.c_str()), finger);
  EXPECT_STREQ(TAVRO_GetKeyWords("", 10, 1), "");
  EXPECT_STREQ(TAVRO_GetNewWords("", 10, 1), "null");
  ASSERT_TRUE(testutil::WriteFile("doc.txt", text));
  // File calls report no progress on the caller's standard output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(std::string(TAVRO_GetFileKeyWords("doc.txt", 10, 0)), direct);
  EXPECT_STRNE(TAVRO_GetFileNewWords("doc.txt", 10, 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(std::string(TAVRO_FileWordFreqStat("doc.txt", true)), freq);
  EXPECT_STREQ(TAVRO_FileWordFreqStat("missing.txt", true), "");
  EXPECT_STREQ(TAVRO_GetFileKeyWords("missing.txt", 10, 0), "");
  EXPECT_TRUE(TAVRO_Exit());
}

}  // namespace
