// The similarity library as a client sees it: loaded with dlopen, the three models on tables of
// text pairs, the same answers in every encoding, the file form, and comparisons from many
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LibHarness.h"
#include "Parisol.h"
#include "TestUtil.h"

namespace {

// Binds the entry points of the Parisol library by name and checks the similarity values that come
// back through them. The fixture opens the library afresh for each test, and Start must succeed
// before a comparison means anything, because an unstarted library answers 0. Expected values come
// from three places: fixed tables, a cosine worked out in the test, and the library's own earlier
// answers, which serve as reference for other encodings, for files and for threads. Tests that
// started the library end with Exit.
struct ParisolApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, PS_Init);
  LIBTEST_FN(Exit, PS_Exit);
  LIBTEST_FN(GetLastErrorMsg, PS_GetLastErrorMsg);
  LIBTEST_FN(ComputeSim, PS_ComputeSim);
  LIBTEST_FN(ComputeSimFile, PS_ComputeSimFile);
  LIBTEST_FN(ComputeKeySim, PS_ComputeKeySim);
};

class ParisolLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("Parisol"));
  }
  // The ASSERT puts the library's own message into the failure; it leaves Start alone, not the
  // test that called it.
  void Start(int encode) { ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), encode, nullptr), 1) << api_->GetLastErrorMsg(); }
  libtest::Client<ParisolApi> api_;
};

// No similarity can equal -2, so the marker cannot clash with a real expectation.
constexpr double kNone = -2;  // the case only checks that the value lies in 0..1

struct SimCase {
  const char* sName;
  int nModel;
  std::string sText1, sText2;  // UTF-8
  double dExpected;
};

TEST_F(ParisolLibrary, ModelsOnTextPairs) {
  Start(1);
  const std::string news = libtest::NewsUtf8();
  // The cut counts bytes, so it may fall inside a three-byte character; the cases using it
  // therefore expect a range and no exact value.
  const std::string half = news.substr(0, news.size() / 2);
  // The counting case by hand: 天天地 has counts (2, 1) and 天地 has (1, 1), so the product is 2 + 1 =
  // 3 and the lengths are √5 and √2, giving about 0.9487. If terms were merely present or absent,
  // the result would be 1.
  const std::vector<SimCase> cases = {
      {"identical characters", 1, news, news, 1},
      {"identical words", 2, news, news, 1},
      {"identical keywords", 3, news, news, 1},
      {"disjoint characters", 1, "天地玄黄", "宇宙洪荒", 0},
      {"disjoint words", 2, "经济发展", "天气晴朗", 0},
      {"reordered characters", 1, "天地人和", "和人地天", 1},
      {"reordered words", 2, "国家经济。人民教育。", "人民教育。国家经济。", 1},
      {"counts matter: a a b against a b", 1, "天天地", "天地", 3 / (std::sqrt(5.0) * std::sqrt(2.0))},
      {"punctuation and digits are no terms", 1, "，。123", "，。123", 0},
      {"empty characters", 1, "", news, 0},
      {"empty words", 2, news, "", 0},
      {"empty keywords", 3, "", "", 0},
      {"no keyword in punctuation", 3, "，。！", news, 0},
      {"model 0", 0, news, news, 0},
      {"model 4", 4, news, news, 0},
      {"half the text, characters", 1, half, news, kNone},
      {"half the text, words", 2, half, news, kNone},
      {"half the text, keywords", 3, half, news, kNone},
  };
  for (const SimCase& c : cases) {
    SCOPED_TRACE(c.sName);
    const double sim = api_->ComputeSim(c.sText1.c_str(), c.sText2.c_str(), c.nModel);
    // Texts without terms have length zero, where a plain cosine would be 0/0; the table wants 0
    // for them.
    ASSERT_FALSE(std::isnan(sim));
    // Half a text must share much with the whole yet stay below identity, hence the open range
    // from 0.3 to just under 1.
    if (c.dExpected == kNone) {
      EXPECT_GT(sim, 0.3);
      EXPECT_LT(sim, 1 - 1e-9);
    } else {
      EXPECT_NEAR(sim, c.dExpected, 1e-9);
    }
    // Symmetric up to rounding: the two orders sum the products of the shared terms in different orders.
    EXPECT_NEAR(api_->ComputeSim(c.sText2.c_str(), c.sText1.c_str(), c.nModel), sim, 1e-12) << "not symmetric";
  }
  // A null text counts as nothing to compare: the answer is 0.
  EXPECT_EQ(api_->ComputeSim(nullptr, news.c_str(), 1), 0);
  EXPECT_TRUE(api_->Exit());
}

// Characters of a text against a cosine computed directly from the counts of its Chinese
// characters (the only terms of model 1 in these texts).
TEST_F(ParisolLibrary, CharacterModelIsTheCosineOfCharacterCounts) {
  Start(1);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"国务院总理在政府工作报告中说经济增长", "政府工作报告指出经济结构调整加快推进"},
      {"教育和科技是国家发展的根本", "国家将加大对农村基础设施建设的投入"},
      {"代表们认为这份报告实事求是", "报告报告报告实事求是"},
  };
  // Steps of three bytes are right only while the pairs consist of Chinese characters, each three
  // bytes long in UTF-8. An ASCII letter or digit added to a pair would shift every later cut.
  auto chars = [](const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); i += 3) out.push_back(s.substr(i, 3));
    return out;
  };
  for (const auto& p : pairs) {
    // Each character maps to its count in the first and in the second text; a new entry starts at
    // 0 for both.
    std::map<std::string, std::pair<double, double>> counts;
    for (const std::string& c : chars(p.first)) counts[c].first++;
    for (const std::string& c : chars(p.second)) counts[c].second++;
    double dot = 0, s1 = 0, s2 = 0;
    // For the third pair, the first text has 13 different characters, so s1 = 13. The second has 报
    // and 告 three times and four others once, so s2 = 9 + 9 + 4 = 22. The product is 3 + 3 + 4 =
    // 10, and 10 / √286 is about 0.591.
    for (const auto& e : counts) {
      dot += e.second.first * e.second.second;
      s1 += e.second.first * e.second.first;
      s2 += e.second.second * e.second.second;
    }
    EXPECT_NEAR(api_->ComputeSim(p.first.c_str(), p.second.c_str(), 1), dot / (std::sqrt(s1) * std::sqrt(s2)), 1e-9)
        << p.first << " / " << p.second;
  }
  EXPECT_TRUE(api_->Exit());
}

// The same pair in GBK, UTF-8, BIG5 and detected from GBK or UTF-8 gives the same value in every
// model: each text is converted once, by the library, and never again by the core.
TEST_F(ParisolLibrary, SameAnswerInEveryEncoding) {
  // Characters GBK and BIG5 both have.
  const std::string text1 = "天下大同。人心不古，山高水深。日月同天，大江西去。學生在學校學習文化知識。";
  const std::string text2 = "大江東去，山高水長。學生學習知識，天下太平。";
  struct Encoding {
    int code;
    const char* sCharset;
  };
  // Code -1 leaves the encoding to detection. The first row supplies the reference values, so its
  // position matters.
  const std::vector<Encoding> encodings = {
      {0, "CP936"}, {1, "UTF-8"}, {2, "BIG5"}, {-1, "CP936"}, {-1, "UTF-8"}, {-1, "BIG5"}};
  std::vector<double> reference;
  for (const Encoding& e : encodings) {
    Start(e.code);
    const std::string a = testutil::Iconv(text1, "UTF-8", e.sCharset);
    const std::string b = testutil::Iconv(text2, "UTF-8", e.sCharset);
    // Empty texts would compare as 0 and prove nothing about the encoding.
    ASSERT_FALSE(a.empty());
    for (int model = 1; model <= 3; ++model) {
      SCOPED_TRACE(std::to_string(e.code) + " " + e.sCharset + " model " + std::to_string(model));
      const double sim = api_->ComputeSim(a.c_str(), b.c_str(), model);
      if (reference.size() < 3) {
        // The two texts need not share a keyword, so model 3 alone may give 0 here.
        EXPECT_TRUE(sim > 0 || model == 3) << sim;
        reference.push_back(sim);
      } else {
        EXPECT_NEAR(sim, reference[static_cast<size_t>(model - 1)], 1e-12);
      }
    }
    EXPECT_TRUE(api_->Exit());
  }
  // The keyword call takes GBK whatever the start encoding.
  Start(1);
  // The keyword call must agree with model 3, whose value is at index 2.
  EXPECT_NEAR(api_->ComputeKeySim(testutil::G(text1).c_str(), testutil::G(text2).c_str()), reference[2], 1e-12);
  EXPECT_TRUE(api_->Exit());
}

TEST_F(ParisolLibrary, FilesAreComparedWholeOrGiveMinusOne) {
  EXPECT_EQ(api_->ComputeSim("天地", "天地", 1), 0) << "before the start";
  Start(1);
  const std::string news = libtest::NewsUtf8();
  const std::string other = "教育和科技是国家发展的根本。天气晴朗。";
  ASSERT_TRUE(testutil::WriteFile("a.txt", news));
  ASSERT_TRUE(testutil::WriteFile("b.txt", other));
  ASSERT_TRUE(testutil::WriteFile("empty.txt", ""));
  // Exact equality is fair here: both calls get the same texts in the same order, so even the
  // rounding agrees.
  for (int model = 1; model <= 3; ++model)
    EXPECT_EQ(api_->ComputeSimFile("a.txt", "b.txt", model), api_->ComputeSim(news.c_str(), other.c_str(), model));
  struct Failure {
    const char* sFirst;
    const char* sSecond;
    const char* sNamed;
  };
  // The message must name the file at fault, whichever side it is on. An empty file is an error
  // with -1, unlike an empty string, which compares as 0; "." stands for a directory.
  for (const Failure& f : {Failure{"a.txt", "missing.txt", "missing.txt"}, Failure{"missing.txt", "a.txt", "missing.txt"},
                           Failure{"a.txt", "empty.txt", "empty.txt"}, Failure{"a.txt", ".", "."}}) {
    SCOPED_TRACE(std::string(f.sFirst) + " " + f.sSecond);
    EXPECT_EQ(api_->ComputeSimFile(f.sFirst, f.sSecond, 1), -1);
    EXPECT_NE(std::string(api_->GetLastErrorMsg()).find(std::string("Fail read file ") + f.sNamed), std::string::npos)
        << api_->GetLastErrorMsg();
  }
  EXPECT_EQ(api_->ComputeSimFile(nullptr, "a.txt", 1), -1);
  EXPECT_TRUE(api_->Exit());
}

TEST_F(ParisolLibrary, StartFailsWithoutItsConversionTables) {
  const std::string dir = libtest::StartDir();
  std::filesystem::remove(dir + "/Data/CodeTrans.model");
  // Code -1 needs the recognition table just removed, so the start fails and the library stays
  // unstarted, as the 0 below shows.
  EXPECT_EQ(api_->Init(dir.c_str(), -1, nullptr), 0);
  EXPECT_NE(std::string(api_->GetLastErrorMsg()).find("Fail read encoding recognition file"), std::string::npos);
  EXPECT_EQ(api_->ComputeSim("天地", "天地", 1), 0);
  // A later start with a usable encoding works, and a second start replaces the first.
  Start(0);
  Start(1);
  EXPECT_NEAR(api_->ComputeSim("天地", "天地", 1), 1, 1e-12);
  EXPECT_TRUE(api_->Exit());
}

TEST(ParisolConcurrency, ManyThreadsGetTheOneThreadAnswers) {
  libtest::Client<ParisolApi> parisol;
  ASSERT_TRUE(parisol.Open("Parisol"));
  const ParisolApi& api = *parisol;
  ASSERT_EQ(api.Init(libtest::StartDir().c_str(), 1, nullptr), 1);
  constexpr int kThreads = 8;
  std::vector<std::string> texts;
  for (int t = 0; t < kThreads; ++t)
    texts.push_back("第" + std::to_string(t) + "号文件要求各地加强安全生产。" + libtest::NewsUtf8());
  // The const reference keeps the text alive for the threads even if the call returns a temporary.
  const std::string& base = libtest::NewsUtf8();
  std::vector<std::vector<double>> expected(kThreads);
  for (int t = 0; t < kThreads; ++t)
    for (int model = 1; model <= 3; ++model)
      expected[static_cast<size_t>(t)].push_back(api.ComputeSim(texts[static_cast<size_t>(t)].c_str(), base.c_str(), model));
  // One counter for each thread: separate int elements may be written at the same time without a
  // lock.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // t is copied because the loop goes on changing it; the rest is captured by reference and
  // outlives the threads, which are joined below.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Compared without tolerance: the same call on the same input must repeat bit for bit.
      for (int model = 1; model <= 3; ++model)
        if (api.ComputeSim(texts[static_cast<size_t>(t)].c_str(), base.c_str(), model) !=
            expected[static_cast<size_t>(t)][static_cast<size_t>(model - 1)])
          ++mismatches[static_cast<size_t>(t)];
    });
  // Joining comes before the counters are read and before Exit, so no comparison is still running
  // when the library stops.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  EXPECT_TRUE(api.Exit());
}

}  // namespace
