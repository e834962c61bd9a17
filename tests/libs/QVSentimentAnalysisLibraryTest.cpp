// The emotion-count library as a client sees it: loaded with dlopen, the project's emotion words
// imported, counts on a table of sentences, files with long lines, the failures, and counts from
// many threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LibHarness.h"
#include "QVSentimentAnalysis.h"
#include "TestUtil.h"

namespace {

// Each entry pairs a short member name with an exported QVAM_ function, so the tests reach the
// library through this table alone.
struct EmotionApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Inits, QVAM_Inits);
  LIBTEST_FN(Exits, QVAM_Exits);
  LIBTEST_FN(ImportUserDict, QVAM_ImportUserDict);
  LIBTEST_FN(GetParagraphSent, QVAM_GetParagraphSent);
  LIBTEST_FN(GetFileSent, QVAM_GetFileSent);
  LIBTEST_FN(GetParagraphSentE, QVAM_GetParagraphSentE);
  LIBTEST_FN(GetFileSentE, QVAM_GetFileSentE);
  LIBTEST_FN(GetLastErrorMsg, QVAM_GetLastErrorMsg);
};

// The seven lines for counts in the order HAPPY, GOOD, ANGER, SORROW, FEAR, EVIL, SURPRISE.
std::string Lines(const std::vector<int>& counts) {
  // The order has to match the counts vector, because one index picks both the name and the
  // number.
  static const char* kNames[] = {"HAPPY", "GOOD", "ANGER", "SORROW", "FEAR", "EVIL", "SURPRISE"};
  std::string s;
  // Seven counts are read whatever the vector's size, so callers pass all seven. A first count of
  // 3 gives the line "EMOTION_HAPPY/3".
  for (size_t c = 0; c < 7; ++c) s += std::string("EMOTION_") + kNames[c] + "/" + std::to_string(counts[c]) + "\n";
  return s;
}

// The static keeps the string alive for the whole run, so a c_str() taken from the returned
// reference stays valid.
const std::string& SeedList() {
  static const std::string path = testutil::Fixture("../../data/emotion/emotion_words.txt");
  return path;
}

// Opening the library and starting it are separate steps: SetUp only opens it, and each test calls
// Start or Inits itself. That lets the failure test call the library before any start.
class EmotionLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("QVSentimentAnalysis"));
  }
  // Starts in UTF-8 with the seed list and the fixture's extra words imported.
  void Start(int encode = 1, const std::string& dir = libtest::StartDir()) {
    // ASSERT_ macros return from the enclosing function without a value, which is why Start is
    // void. The default dir is evaluated anew on each call.
    ASSERT_EQ(api_->Inits(dir.c_str(), encode, nullptr), 1) << api_->GetLastErrorMsg();
    // The seed list is checked against a lower bound, so it may grow, while the extra words must
    // come to exactly 4. A line added to that fixture changes the number below.
    ASSERT_GT(api_->ImportUserDict(SeedList().c_str(), true), 100) << api_->GetLastErrorMsg();
    ASSERT_EQ(api_->ImportUserDict(testutil::Fixture("emotion/extra_words.txt").c_str(), false), 4);
  }
  std::string Counts(const std::string& text) {
    // The 'x' fill means the terminator has to come from the library and not from zeroed memory.
    std::vector<char> res(QVAM_RESULT_CAPACITY, 'x');
    EXPECT_TRUE(api_->GetParagraphSent(text.c_str(), res.data())) << text;
    return std::string(res.data());
  }
  libtest::Client<EmotionApi> api_;
};

TEST_F(EmotionLibrary, CountsOnSentences) {
  Start();
  struct Case {
    const char* sName;
    std::string sText;
    std::vector<int> counts;
  };
  // Counts are per category, not per tag: 开心, 高兴 and 安心 carry PA and PE tags, yet all add to HAPPY
  // and give 3. In the slash rows "/NBA" looks like a delimiter followed by a tag, but it is part
  // of the text and must add nothing.
  const std::vector<Case> cases = {
      {"no emotion word", "今天国务院召开常务会议。", {0, 0, 0, 0, 0, 0, 0}},
      {"two PA and one PE", "我很开心，大家都很高兴，心里很安心。", {3, 0, 0, 0, 0, 0, 0}},
      {"first word counts", "愤怒的群众聚集在广场。", {0, 0, 1, 0, 0, 0, 0}},
      {"every category", "他很喜欢这本书，却又愤怒又伤心，心里害怕，十分讨厌，非常惊讶。", {0, 1, 1, 1, 1, 1, 1}},
      {"a longer tag counts by its first two letters", "孩子在哭泣。", {0, 0, 0, 1, 0, 0, 0}},
      {"lower-case tags do not count", "孩子在玩耍。", {0, 0, 0, 0, 0, 0, 0}},
      {"one-letter tags never count", "她喜欢跳舞。", {0, 1, 0, 0, 0, 0, 0}},
      {"a slash inside a word starts no tag", "请看体育/NBA专栏的报道。", {0, 0, 0, 0, 0, 0, 0}},
      {"slashes between words", "比分是1/2，日期2024/05/06，网址http://a.com/NBA很开心", {1, 0, 0, 0, 0, 0, 0}},
      {"repeated words", "失望，失望，还是失望。", {0, 0, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    EXPECT_EQ(Counts(c.sText), Lines(c.counts));
  }
  // The E form takes no buffer and returns the text itself, which has to match the buffer form.
  EXPECT_EQ(std::string(api_->GetParagraphSentE("我很开心。")), Lines({1, 0, 0, 0, 0, 0, 0}));
  api_->Exits();
}

TEST_F(EmotionLibrary, SameCountsInEveryEncoding) {
  const std::string text = "大家都很高兴，但他很愤怒，也很伤心。";
  const std::string expected = Lines({1, 0, 1, 1, 0, 0, 0});
  const std::string seeds = testutil::Slurp(SeedList());
  // Every pass is a full start, import, count and exit in one encoding. The expected text stays
  // the same because the result lines are plain ASCII.
  for (const libtest::EncodingCase& c : libtest::EncodingCases()) {
    SCOPED_TRACE(c.sName);
    // The emotion words are read in the start encoding too.
    ASSERT_EQ(api_->Inits(libtest::StartDir().c_str(), c.nEncode, nullptr), 1) << api_->GetLastErrorMsg();
    ASSERT_TRUE(testutil::WriteFile("seeds.txt", libtest::InEncoding(seeds, c)));
    // Only the seed list is imported here, so the sentence is built from seed words: 高兴, 愤怒 and 伤心
    // give one HAPPY, one ANGER and one SORROW.
    ASSERT_GT(api_->ImportUserDict("seeds.txt", true), 100);
    EXPECT_EQ(Counts(libtest::InEncoding(text, c)), expected);
    api_->Exits();
  }
}

TEST_F(EmotionLibrary, FilesLineByLineAndLongLinesInPieces) {
  Start();
  // One anger word stands on each line, and the endings differ: CR LF, LF, and a last line without
  // a full stop. The result is the sum over the lines, 3.
  ASSERT_TRUE(testutil::WriteFile("three.txt", "他很愤怒。\r\n群众非常气愤。\n大家都在发火\n"));
  char res[QVAM_RESULT_CAPACITY];
  ASSERT_TRUE(api_->GetFileSent("three.txt", res));
  EXPECT_EQ(std::string(res), Lines({0, 0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(std::string(api_->GetFileSentE("three.txt")), Lines({0, 0, 3, 0, 0, 0, 0}));

  // One line of about 40000 bytes: pieces of at most 10239 bytes, each cut after a sentence mark,
  // so no word is cut. Without marks the pieces end on character boundaries.
  std::string longLine;
  // The sentence is 27 bytes in UTF-8, so the loop stops after 1482 of them at 40014 bytes, and
  // HAPPY must be 1482. A word lost or counted twice at a cut would change that.
  int nHappy = 0;
  while (longLine.size() < 40000) {
    longLine += "今天我们都很高兴。";
    ++nHappy;
  }
  ASSERT_TRUE(testutil::WriteFile("long.txt", longLine + "\n"));
  ASSERT_TRUE(api_->GetFileSent("long.txt", res));
  EXPECT_EQ(std::string(res), Lines({nHappy, 0, 0, 0, 0, 0, 0}));
  std::string unmarked;
  while (unmarked.size() < 40000) unmarked += "天";
  // Each run is 13334 characters of 3 bytes. Pieces filled to 10239 bytes hold 3413 characters, so
  // 高兴 falls inside the fourth piece and not on a cut. This file also has no final newline.
  ASSERT_TRUE(testutil::WriteFile("unmarked.txt", unmarked + "高兴" + unmarked));
  ASSERT_TRUE(api_->GetFileSent("unmarked.txt", res));
  EXPECT_EQ(std::string(res), Lines({1, 0, 0, 0, 0, 0, 0}));
  api_->Exits();
}

TEST_F(EmotionLibrary, FailuresGiveFalseAndAnEmptyResult) {
  // The old content shows that a failing call empties the buffer and does not merely leave it
  // alone.
  char res[QVAM_RESULT_CAPACITY] = "stale";
  // Not started: a failure, not seven zero lines.
  EXPECT_FALSE(api_->GetParagraphSent("我很开心。", res));
  EXPECT_STREQ(res, "");
  EXPECT_NE(std::string(api_->GetLastErrorMsg()).find("not started"), std::string::npos);
  Start();
  EXPECT_FALSE(api_->GetParagraphSent("", res));
  EXPECT_FALSE(api_->GetParagraphSent(nullptr, res));
  // On failure the E forms return an empty string, not a null pointer, so callers can read the
  // result without a null check.
  EXPECT_STREQ(api_->GetParagraphSentE(""), "");
  EXPECT_FALSE(api_->GetFileSent("", res));
  EXPECT_FALSE(api_->GetFileSent("missing.txt", res));
  EXPECT_STREQ(res, "");
  EXPECT_NE(std::string(api_->GetLastErrorMsg()).find("Failed to read file missing.txt"), std::string::npos);
  // A directory is a path that exists but cannot be read as a file, a different case from the
  // missing one above.
  EXPECT_FALSE(api_->GetFileSent(".", res));
  EXPECT_STREQ(api_->GetFileSentE("missing.txt"), "");
  EXPECT_FALSE(api_->GetParagraphSent("我很开心。", nullptr));
  api_->Exits();
}

TEST_F(EmotionLibrary, AnotherTagDelimiterCountsNothing) {
  const std::string dir = libtest::StartDir();
  const std::string conf = dir + "/Data/Configure.xml";
  std::string xml = testutil::Slurp(conf);
  const size_t at = xml.find("<POSDelimiter>/</POSDelimiter>");
  // If the shipped file spelled this key differently, the replacement could not be made, so the
  // test stops here.
  ASSERT_NE(at, std::string::npos);
  xml.replace(at, std::string("<POSDelimiter>/</POSDelimiter>").size(), "<POSDelimiter>_</POSDelimiter>");
  // Removing the file first makes the write create a new one. Writing over a symbolic link would
  // change the file it points to.
  std::filesystem::remove(conf);
  ASSERT_TRUE(testutil::WriteFile(conf, xml));
  // The edited folder has to be passed on, as the default argument would call StartDir() again.
  Start(1, dir);
  // With the slash delimiter these two words give one HAPPY and one ANGER.
  EXPECT_EQ(Counts("我很开心，他很愤怒。"), Lines({0, 0, 0, 0, 0, 0, 0}));
  api_->Exits();
}

TEST(EmotionConcurrency, ManyThreadsGetTheOneThreadAnswers) {
  libtest::Client<EmotionApi> qvsentimentanalysis;
  ASSERT_TRUE(qvsentimentanalysis.Open("QVSentimentAnalysis"));
  const EmotionApi& api = *qvsentimentanalysis;
  ASSERT_EQ(api.Inits(libtest::StartDir().c_str(), 1, nullptr), 1);
  ASSERT_GT(api.ImportUserDict(SeedList().c_str(), true), 100);
  constexpr int kThreads = 8;
  const std::vector<std::string> sentences = {"我很开心。", "他很愤怒又伤心。", "大家都害怕。", "令人惊讶和震惊。"};
  std::vector<std::string> texts, expected;
  for (int t = 0; t < kThreads; ++t) {
    // Eight threads share four sentences, so threads 0 and 4 use the same text while neighbours
    // differ. An answer mixed up between neighbours would show as a mismatch.
    texts.push_back(sentences[static_cast<size_t>(t) % sentences.size()] + libtest::NewsUtf8());
    char res[QVAM_RESULT_CAPACITY];
    ASSERT_TRUE(api.GetParagraphSent(texts.back().c_str(), res));
    expected.emplace_back(res);
  }
  // Each thread writes only its own element, so the counters need no lock.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // The lambda copies t, since the loop goes on changing it. The rest is captured by reference and
  // outlives the threads, which are joined below.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < 3; ++r) {
        char res[QVAM_RESULT_CAPACITY];
        // A failed call counts as a mismatch, and the short circuit keeps its buffer from being
        // compared.
        if (!api.GetParagraphSent(texts[static_cast<size_t>(t)].c_str(), res) || expected[static_cast<size_t>(t)] != res)
          ++mismatches[static_cast<size_t>(t)];
      }
    });
  // All threads must have ended before the counters are read and before Exits shuts the library
  // down.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  api.Exits();
}

}  // namespace
