// The sentiment library as a client sees it: loaded with dlopen, started on the build's data
// folder with the seed lexicon, every call in GBK, UTF-8 and with detection, the failures, and
// sentence scores from many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Amonel.h"
#include "LibHarness.h"
#include "TestUtil.h"

namespace {

// Each entry pairs the short name the tests use with the exported name it stands for, so the tests
// call the library through this table and not by linking to it. A call added to the tests needs
// its entry here first.
struct AmonelApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, AM_Init);
  LIBTEST_FN(Exit, AM_Exit);
  LIBTEST_FN(GetLastErrMsg, AM_GetLastErrMsg);
  LIBTEST_FN(ImportUserDict, AM_ImportUserDict);
  LIBTEST_FN(SentiDictIO, AM_SentiDictIO);
  LIBTEST_FN(GetOneObjectResult, AM_GetOneObjectResult);
  LIBTEST_FN(GetMultiObjectResult, AM_GetMultiObjectResult);
  LIBTEST_FN(GetSentencePoint, AM_GetSentencePoint);
  LIBTEST_FN(GetSentimentPoint, AM_GetSentimentPoint);
  LIBTEST_FN(ProcesDir, AM_ProcesDir);
};

// The text goes through InEncoding like the UTF-8 literals do, so the seed file has to stay UTF-8.
// If it came back empty, the import count checked in Start would fall short and stop the test
// there.
std::string SeedLexicon() { return testutil::Slurp(std::string(PROJECT_BUILD_DIR) + "/Data/SentimentLexicon.txt"); }

// SetUp loads the library but does not start it, because the lifecycle test has to call it while
// it is stopped. Each test gets its own fixture object and then starts the library itself, through
// Start or a direct Init.
class AmonelLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("Amonel"));
  }
  // Starts in the encoding of c with the seed lexicon imported.
  void Start(const libtest::EncodingCase& c) {
    // The start has to come before the import, since ImportUserDict answers 0 on a library that is
    // not started. The lexicon file is then written in the same encoding the library was started
    // in, or its words would not match the texts.
    ASSERT_EQ(1, api_->Init(libtest::StartDir().c_str(), c.nEncode, nullptr)) << api_->GetLastErrMsg();
    ASSERT_TRUE(testutil::WriteFile("lexicon.txt", libtest::InEncoding(SeedLexicon(), c)));
    // The bound is a floor and not an exact count, so entries can be added to the seed lexicon
    // without a change here.
    ASSERT_GT(api_->ImportUserDict("lexicon.txt", 1), 300) << api_->GetLastErrMsg();
  }
  libtest::Client<AmonelApi> api_;
};

// For tests that need one encoding only: number 1, the same that the direct Init calls below pass,
// so the UTF-8 literals can go to the library unconverted.
const libtest::EncodingCase kUtf8 = {1, "UTF8", true, true};

// Scores through the real segmenter with the seed lexicon, worked by hand: 满意 3, 不 Neg,
// 失望 -3, 好评 3, 差评 -3; 手机 and 电脑 are the objects of the calls.
TEST_F(AmonelLibrary, EveryCallInEveryEncoding) {
  // One loaded library goes through all the cases, with an Exit at the end of each pass. So every
  // pass after the first also shows that a start following an Exit works.
  for (const libtest::EncodingCase& c : libtest::EncodingCases()) {
    SCOPED_TRACE(c.sName);
    Start(c);
    // Arguments and files go through in, expected fragments through out. The two are separate
    // because a case has its own answer encoding, which need not be that of the input.
    const auto in = [&c](const std::string& s) { return libtest::InEncoding(s, c); };
    const auto out = [&c](const std::string& s) { return libtest::InAnswerEncoding(s, c); };
    const std::string decl = std::string("encoding=\"") + (c.bUtf8Answer ? "utf-8" : "gbk") + "\"";

    // 满意 gives 3. 不 turns the -3 of 失望 into 3, so the sentence scores 3 + 3 = 6.00; without the
    // negation it would be 3 - 3 = 0.00.
    const std::string sentence = api_->GetSentencePoint(in("我很满意，但是不失望。").c_str());
    EXPECT_NE(std::string::npos, sentence.find(decl)) << sentence;
    EXPECT_NE(std::string::npos, sentence.find("<polarity>6.00</polarity>")) << sentence;
    // The negated word is reported with its turned value: 失望 stands in the lexicon as -3 but
    // appears under pos with 3, right after the word that negates it.
    EXPECT_NE(std::string::npos, sentence.find(out("<neg_word>不</neg_word><pos value=\"3\">失望</pos>"))) << sentence;
    // Two positive words and one negative of equal size: (3 + 3 - 3) / (3 + 3 + 3) = 1/3. Since
    // all three have size 3, counting words gives the same, (2 - 1) / 3.
    EXPECT_DOUBLE_EQ(1.0 / 3, api_->GetSentimentPoint(in("好评好评差评").c_str()));
    // A text with values of one sign lands on the end of the range whatever their size: 3 / 3 = 1
    // here, and -3 / 3 = -1 below.
    EXPECT_DOUBLE_EQ(1, api_->GetSentimentPoint(in("好评").c_str()));
    EXPECT_DOUBLE_EQ(-1, api_->GetSentimentPoint(in("差评").c_str()));
    EXPECT_EQ(0, api_->GetSentimentPoint(in("今天开会").c_str()));  // no value: neutral, never NaN

    // The arguments are title, text and object. Only the sentence naming 手机 counts, which gives
    // 3.00; with 电脑差评 added in, the score would be 3 - 3 = 0.00.
    const std::string one = api_->GetOneObjectResult(in("手机").c_str(), in("手机好评。电脑差评").c_str(), in("手机").c_str());
    EXPECT_NE(std::string::npos, one.find(out("<object>手机</object>"))) << one;
    EXPECT_NE(std::string::npos, one.find("<polarity>3.00</polarity>")) << one;
    // 电视 stands in neither the title nor the text. The answer is then an empty string and not a
    // null pointer.
    EXPECT_STREQ("", api_->GetOneObjectResult(in("标题").c_str(), in("内容").c_str(), in("电视").c_str()));

    // The brandword holds two objects separated by a bar, and removeSentence names the word that
    // drops a sentence. The XML declaration gives no encoding although the file is written in that
    // of the pass, so the file itself does not tell how to read it.
    const std::string rules = "<?xml version=\"1.0\"?><QVSentiment-Config><eventcategory><category id=\"1\">"
                              "<brandword>手机|电脑</brandword></category></eventcategory><remove>"
                              "<remove tag=\"sentence\"><removeSentence>广告</removeSentence></remove></remove>"
                              "</QVSentiment-Config>";
    ASSERT_TRUE(testutil::WriteFile("rules.xml", in(rules)));
    // Without the removal rule the second sentence would report 电脑 with -3. The first sentence has
    // to survive next to it, which the check on 手机 below shows.
    const std::string multi = api_->GetMultiObjectResult("", in("手机好评。电脑差评广告").c_str(), "rules.xml");
    // The sentence holding the removal word 广告 is dropped: 电脑 is not named, and no tag text shows.
    EXPECT_EQ(std::string::npos, multi.find(out("<object>电脑</object>"))) << multi;
    EXPECT_EQ(std::string::npos, multi.find("RemSent")) << multi;
    // The fragment includes the line break and the two tabs, so it ties the score to this object
    // and also fixes the layout of the answer.
    EXPECT_NE(std::string::npos, multi.find(out("<object>手机</object>\n\t\t<polarity>3.00</polarity>"))) << multi;
    EXPECT_STREQ("", api_->GetMultiObjectResult("", in("手机").c_str(), "missing.xml"));
    EXPECT_EQ(1, api_->Exit());
  }
}

// The same sentences give the same answers in GBK, UTF-8 and BIG5 (characters all three hold).
TEST_F(AmonelLibrary, SameAnswersInGbkUtf8AndBig5) {
  // The texts below use traditional characters because BIG5 lacks simplified ones such as 满, while
  // CP936 and UTF-8 hold both kinds.
  const struct { int encode; const char* iconvName; } cases[] = {{0, "CP936"}, {1, "UTF-8"}, {2, "BIG5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iconvName);
    const auto in = [&c](const std::string& s) { return testutil::Iconv(s, "UTF-8", c.iconvName); };
    ASSERT_EQ(1, api_->Init(libtest::StartDir().c_str(), c.encode, nullptr)) << api_->GetLastErrMsg();
    // Three lines of its own replace the seed lexicon here: two words with a value and 不 marked as
    // a negation. The import below has to count all three, the Neg line included.
    ASSERT_TRUE(testutil::WriteFile("lexicon.txt", in("滿意 3\n失望 -3\n不 Neg\n")));
    ASSERT_EQ(3, api_->ImportUserDict("lexicon.txt", 1));
    const std::string doc = api_->GetSentencePoint(in("我很滿意，但是不失望。").c_str());
    EXPECT_NE(std::string::npos, doc.find("<polarity>6.00</polarity>")) << doc;
    EXPECT_NE(std::string::npos, doc.find(in("<neg_word>不</neg_word><pos value=\"3\">失望</pos>"))) << doc;
    EXPECT_DOUBLE_EQ(1.0 / 3, api_->GetSentimentPoint(in("滿意！滿意！失望").c_str()));
    const std::string one = api_->GetOneObjectResult("", in("手機滿意。電腦失望。手機失望").c_str(), in("手機").c_str());
    // The sentences on 手機 give 3 and -3, so the polarity is 0.00 while the positive part alone
    // stays 3.00. Had 電腦失望 been counted too, the polarity would be -3.00.
    EXPECT_NE(std::string::npos, one.find("<polarity>0.00</polarity>\n\t\t<positivepoint>3.00</positivepoint>")) << one;
    // The closing ]]> right after the line shows that the negative sentence on 手機 is the last
    // entry of its section.
    EXPECT_NE(std::string::npos, one.find(in("<object>手機</object><neg value=\"-3\">失望</neg>\n]]>"))) << one;
    EXPECT_EQ(1, api_->Exit());
  }
}

TEST_F(AmonelLibrary, LifecycleAndCallsOutsideIt) {
  // Before a start each call answers its failure value: an empty string from the calls that return
  // documents, 0 from the scores and imports, null from ProcesDir.
  EXPECT_STREQ("", api_->GetSentencePoint("好"));
  EXPECT_NE(std::string::npos, std::string(api_->GetLastErrMsg()).find("not started"));
  // 0 is also the score of a neutral text, so a client has to read the last-error text to tell the
  // two apart.
  EXPECT_EQ(0, api_->GetSentimentPoint("好"));
  EXPECT_STREQ("", api_->GetOneObjectResult("a", "b", "c"));
  EXPECT_STREQ("", api_->GetMultiObjectResult("a", "b", "c"));
  EXPECT_EQ(nullptr, api_->ProcesDir("."));
  EXPECT_EQ(0, api_->ImportUserDict("x", 0));
  EXPECT_EQ(0, api_->SentiDictIO("x", "y", true));
  EXPECT_EQ(1, api_->Exit());  // harmless when not started

  EXPECT_EQ(0, api_->Init("no-such-root", 0, nullptr));
  // The expected text begins with a space and ends with the folder just as it was passed to Init.
  EXPECT_NE(std::string::npos, std::string(api_->GetLastErrMsg()).find(" TAVRO Segment init failed! In Data Path=no-such-root"));
  // A second start replaces the first.
  Start(kUtf8);
  // There is no Exit between the two starts. 好评 scores 1 with the seed lexicon, so the 0 below
  // shows that the first start's lexicon is gone.
  ASSERT_EQ(1, api_->Init(libtest::StartDir().c_str(), 1, nullptr));
  EXPECT_EQ(0, api_->GetSentimentPoint("好评"));  // the new start has no lexicon yet
  // One Exit is enough after the two starts.
  EXPECT_EQ(1, api_->Exit());
}

TEST_F(AmonelLibrary, SentimentListsAccumulate) {
  ASSERT_EQ(1, api_->Init(libtest::StartDir().c_str(), 1, nullptr));
  ASSERT_TRUE(testutil::WriteFile("pos.txt", "好评 2\n"));
  ASSERT_TRUE(testutil::WriteFile("neg.txt", "差评 -2\n不 Neg\n"));
  // With false as the last argument the call answers 0 and takes nothing in, although both files
  // exist; the score of 0 on the next line confirms it.
  EXPECT_EQ(0, api_->SentiDictIO("pos.txt", "neg.txt", false));
  EXPECT_EQ(0, api_->GetSentimentPoint("好评"));
  // The count covers both files: one line from pos.txt and two from neg.txt, where the negation
  // word counts like a word with a value.
  EXPECT_EQ(3, api_->SentiDictIO("pos.txt", "neg.txt", true));
  EXPECT_DOUBLE_EQ(1, api_->GetSentimentPoint("好评"));
  EXPECT_DOUBLE_EQ(-1, api_->GetSentimentPoint("差评"));
  // 2 and -2 cancel out, so the score is 0 although both words have a value.
  EXPECT_DOUBLE_EQ(0, api_->GetSentimentPoint("好评差评"));
  // A missing file together with a null second path adds nothing and answers 0.
  EXPECT_EQ(0, api_->SentiDictIO("missing.txt", nullptr, true));
  api_->Exit();
}

TEST_F(AmonelLibrary, DirectoryReport) {
  Start(kUtf8);
  namespace fs = std::filesystem;
  fs::create_directories("texts");
  ASSERT_TRUE(testutil::WriteFile("texts/good.txt", "这是好评。"));
  ASSERT_TRUE(testutil::WriteFile("texts/bad.txt", "令人失望。"));
  // The empty file counts in the total but is neither positive nor negative. That is why the two
  // shares in the report are 1/3 each and do not add up to 100%.
  ASSERT_TRUE(testutil::WriteFile("texts/empty.txt", ""));
  const char* path = api_->ProcesDir("texts");
  ASSERT_NE(nullptr, path) << api_->GetLastErrMsg();
  EXPECT_EQ(fs::path(path).filename(), "SentimentRankResult.xls");
  const std::string report = testutil::Slurp(path);
  // Position 0 means that the report opens with the UTF-8 byte order mark and the totals line. In
  // spite of its .xls name the content is comma-separated text: 3 files, 1 negative, 1 positive,
  // and 1/3 is written as 33.33%.
  EXPECT_EQ(0u, report.find("\xEF\xBB\xBF文档总数,3,负面总数,1,负面占比,33.33%,正面总数,1,正面占比,33.33%\n"));
  // Rows run from the lowest score up, so the file with -3.00 comes before the one with 3.00.
  EXPECT_LT(report.find("bad.txt\",-3.00"), report.find("good.txt\",3.00")) << report;
  EXPECT_EQ(nullptr, api_->ProcesDir("no-such-folder"));
  // No folder: refused, and nothing is written at the filesystem's root or here.
  EXPECT_EQ(nullptr, api_->ProcesDir(nullptr));
  EXPECT_EQ(nullptr, api_->ProcesDir(""));
  EXPECT_NE(std::string::npos, std::string(api_->GetLastErrMsg()).find("no folder")) << api_->GetLastErrMsg();
  // This also covers the successful run above: the report on texts does not go to the current
  // folder either.
  EXPECT_FALSE(fs::exists("SentimentRankResult.xls"));
  api_->Exit();
}

// The library writes nothing to the standard output or error, and a successful call leaves the
// last-error text as it was (no trace note of the segmentation).
TEST_F(AmonelLibrary, QuietAndNoTraceInTheLastError) {
  Start(kUtf8);
  namespace fs = std::filesystem;
  fs::create_directories("quiet");
  ASSERT_TRUE(testutil::WriteFile("quiet/a.txt", "这是好评。"));
  // The capture starts after Start, so it covers the calls below and not the start or the import.
  // It redirects the file descriptors themselves, so output written inside the loaded library is
  // caught as well.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const char* path = api_->ProcesDir("quiet");
  const std::string sentence = api_->GetSentencePoint("这是好评。");
  const double point = api_->GetSentimentPoint("这是差评。");
  ASSERT_TRUE(testutil::WriteFile("quiet.xml", "<QVSentiment-Config><eventcategory><category id=\"1\"><brandword>手机"
                                               "</brandword></category></eventcategory></QVSentiment-Config>"));
  const std::string one = api_->GetOneObjectResult("", "手机是好评。", "手机");
  const std::string multi = api_->GetMultiObjectResult("", "手机是好评。", "quiet.xml");
  // Both captures end before the first EXPECT below, so a failed check can still print its
  // message. The results were kept in variables for that reason.
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(nullptr, path);
  EXPECT_NE(std::string::npos, sentence.find("<polarity>"));
  EXPECT_DOUBLE_EQ(-1, point);
  EXPECT_NE(std::string::npos, one.find("<object>")) << one;
  EXPECT_NE(std::string::npos, multi.find("<object>")) << multi;
  EXPECT_EQ("", out);
  EXPECT_EQ("", err);
  // The search is case-sensitive, so both spellings of the note need a check of their own.
  EXPECT_EQ(std::string::npos, std::string(api_->GetLastErrMsg()).find("after convert")) << api_->GetLastErrMsg();
  EXPECT_EQ(std::string::npos, std::string(api_->GetLastErrMsg()).find("After convert")) << api_->GetLastErrMsg();
  api_->Exit();
}

TEST(AmonelConcurrency, ManyThreadsGetTheOneThreadAnswers) {
  libtest::Client<AmonelApi> amonel;
  ASSERT_TRUE(amonel.Open("Amonel"));
  const AmonelApi& api = *amonel;
  ASSERT_EQ(1, api.Init(libtest::StartDir().c_str(), 1, nullptr));
  ASSERT_TRUE(testutil::WriteFile("lexicon.txt", SeedLexicon()));
  ASSERT_GT(api.ImportUserDict("lexicon.txt", 1), 300);
  // Eight threads share four sentences, so two threads work on each text: threads 0 and 4 both
  // take the first one.
  constexpr int kThreads = 8;
  const std::vector<std::string> sentences = {"服务很好，我很满意。", "质量不好，令人失望。", "价格实惠但是物流缓慢。",
                                              "没有问题。"};
  std::vector<std::string> texts, expected;
  std::vector<double> points;
  for (int t = 0; t < kThreads; ++t) {
    texts.push_back(sentences[static_cast<size_t>(t) % sentences.size()] + libtest::NewsUtf8());
    // The expected answers are computed here, before any thread exists, and copied into strings so
    // that later calls cannot change them.
    expected.emplace_back(api.GetSentencePoint(texts.back().c_str()));
    points.push_back(api.GetSentimentPoint(texts.back().c_str()));
  }
  // Each thread counts in its own element, so no lock is needed. The checks wait until the main
  // thread can read the counts.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it while the threads run. All else is
  // shared by reference and has to outlive the join below.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const size_t i = static_cast<size_t>(t);
      for (int r = 0; r < 3; ++r) {
        // The comparison is by content. It also needs the returned text to stay intact while the
        // other threads make the same call.
        if (expected[i] != api.GetSentencePoint(texts[i].c_str())) ++mismatches[i];
        // Exact comparison of doubles is meant: the same text has to give the same value, with no
        // tolerance.
        if (points[i] != api.GetSentimentPoint(texts[i].c_str())) ++mismatches[i];
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, mismatches[static_cast<size_t>(t)]) << "thread " << t;
  // Equal answers prove little if they are all empty, so this makes sure that the first text
  // really had a positive word scored.
  EXPECT_NE(std::string::npos, expected[0].find("<pos value=")) << expected[0];
  api.Exit();
}

}  // namespace
