// Keyword lists (text, JSON, CSV), new words, summaries by length and by rate and fingerprints of
// real news paragraphs, through the processor's task calls over the generated data directory,
// compared with the kept golden files (tests/fixtures/analysis). KW_GOLDEN_UPDATE=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KeyWordTestUtil.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "ProcessorTables.h"
#include "TestUtil.h"

namespace {

std::string U(const std::string& gbk) { return testutil::Iconv(gbk, "CP936", "UTF-8"); }

std::string Analyse(const std::string& sGbk) {
  CMainSystem p;
  std::string out;
  out += "== keywords, text, 10\n" + U(p.GetKeyWords(sGbk.c_str(), 10, 0)) + "\n";
  out += "== keywords, JSON, 5\n" + U(p.GetKeyWords(sGbk.c_str(), 5, 1)) + "\n";
  out += "== keywords, CSV, 10\n" + U(p.GetKeyWords(sGbk.c_str(), 10, 2));
  out += "== new words, text\n" + U(p.GetNewWords(sGbk.c_str(), -1, 0)) + "\n";
  out += "== summary, 200 bytes\n" + U(p.GetSummary(sGbk.c_str(), 200, 0, false)) + "\n";
  out += "== summary, rate 0.5\n" + U(p.GetSummary(sGbk.c_str(), 0, 0.5, false)) + "\n";
  out += "== fingerprint\n" + std::to_string(p.GetFinger(sGbk.c_str())) + "\n";
  return out;
}

class KeyWordGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyWordGolden, MatchesKeptResults) {
  if (!kwtest::LoadBuildData()) GTEST_SKIP() << "build/Data not generated";
  const std::string base = testutil::Fixture(std::string("analysis/") + GetParam());
  const std::string text = testutil::G(testutil::Slurp(base + ".txt"));
  ASSERT_FALSE(text.empty());
  const std::string got = Analyse(text);
  // The calls are repeatable: a second run on a fresh processor gives the same text.
  EXPECT_EQ(got, Analyse(text));
  const char* update = std::getenv("KW_GOLDEN_UPDATE");
  if (update != nullptr && *update == '1') ASSERT_TRUE(testutil::WriteFile(base + ".golden", got));
  EXPECT_EQ(got, testutil::Slurp(base + ".golden"));
}

INSTANTIATE_TEST_SUITE_P(News, KeyWordGolden, ::testing::Values("news-grain", "news-spring", "news-tibet"));

}  // namespace
