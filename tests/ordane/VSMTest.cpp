// The vector-space model: which words become terms, the KL weights against values computed outside
// the code, the feature files and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FakeSegmenter.h"
#include "TestUtil.h"
#include "VSM.h"

namespace {

// Ten documents of two classes; term ids by first appearance: alpha 0, beta 1, common 2,
// 12345 3, rare 4 (DF 4: never selected). Adverbs and six-digit numbers are no terms.
void AddFixture(CVSM& vsm) {
  for (int i = 0; i < 10; ++i) {
    const bool a = i < 6;
    std::string text;
    if (a) text += "alpha/n ";
    if (!a) text += "beta/v beta/v ";
    if (i == 0) text += "beta/v ";
    text += "common/n quickly/d 123456/m ";
    if (a && i < 5) text += "12345/m ";
    if (i < 2 || i == 6 || i == 7) text += "rare/a ";
    std::map<int, int> terms;
    vsm.txt2Vec(text.c_str(), terms, false);
    vsm.AddVector(terms, a ? 0 : 1);
  }
}

TEST(VSM, SelectionAndWeightsMatchGoldenValues) {
  CVSM vsm;
  fakeseg::Use(vsm);
  AddFixture(vsm);
  vsm.FeatureSelect(1000, 0);
  EXPECT_EQ(vsm.GetTermCount(), 5);
  // Computed in Python (double precision): the KL weights are 0.5305613155352191 (alpha),
  // 0.4724122997002793 (beta), 0.5291377036952669 (12345) and 0.000394632699148743 (common); times
  // P(w) they rank beta, alpha, 12345, common. Each feature's weight is log(D / DF).
  const std::vector<std::pair<int, double>> golden = {
      {1, std::log(10.0 / 5)}, {0, std::log(10.0 / 6)}, {3, std::log(10.0 / 5)}, {2, 0.0}};
  ASSERT_EQ(vsm.Features().size(), golden.size());
  for (size_t k = 0; k < golden.size(); ++k) {
    EXPECT_EQ(vsm.Features()[k].term_id, golden[k].first);
    EXPECT_NEAR(vsm.Features()[k].weight, golden[k].second, 1e-12);
    EXPECT_EQ(vsm.SelectedFeatures().at(golden[k].first), static_cast<int>(k));
  }
  EXPECT_EQ(vsm.SelectedFeatures().count(4), 0u);  // DF 4

  // The cut keeps the best.
  vsm.FeatureSelect(2, 0);
  ASSERT_EQ(vsm.Features().size(), 2u);
  EXPECT_EQ(vsm.Features()[1].term_id, 0);
  // A dense vector: weight x log(1 + count) at the feature's index.
  std::map<int, int> doc = {{0, 2}, {1, 5}, {3, 1}, {4, 9}};
  float values[2];
  EXPECT_EQ(vsm.Vec2Float(doc, values), 2);
  EXPECT_FLOAT_EQ(values[0], static_cast<float>(std::log(10.0 / 5) * std::log(1.0 + 5)));
  EXPECT_FLOAT_EQ(values[1], static_cast<float>(std::log(10.0 / 6) * std::log(1.0 + 2)));
  // Without damping (models of earlier versions): weight x count.
  vsm.SetDampedCounts(false);
  EXPECT_EQ(vsm.Vec2Float(doc, values), 2);
  EXPECT_FLOAT_EQ(values[0], static_cast<float>(std::log(10.0 / 5) * 5));
  EXPECT_FLOAT_EQ(values[1], static_cast<float>(std::log(10.0 / 6) * 2));
}

// Many classes, most terms in a few of them: the selection ranks the terms as the KL formula summed
// over every class (computed here directly) ranks them.
TEST(VSM, SelectionOverManyClassesMatchesTheDirectSum) {
  CVSM vsm;
  fakeseg::Use(vsm);
  const int K = 7;
  for (int d = 0; d < 70; ++d) {
    const int cls = d % K;
    std::string text = "shared/n ";
    for (int w = 0; w < 12; ++w) {
      // Word w occurs in the classes whose number divides it (w = 0: all), more often in its own.
      if (w % (cls + 1) == 0 && (d + w) % 3 != 0) text += "w" + std::to_string(w) + "/n ";
      if (w == cls) text += "w" + std::to_string(w) + "/n ";
    }
    std::map<int, int> terms;
    vsm.txt2Vec(text.c_str(), terms, false);
    vsm.AddVector(terms, cls);
  }
  vsm.FeatureSelect(1000, 0);
  // The direct sum, smoothing as the selection smooths.
  const int N = vsm.GetTermCount();
  std::vector<double> tf(N), df(N), classTotal(K);
  std::vector<std::vector<double>> classTf(N, std::vector<double>(K));
  std::vector<double> docs(K);
  double total = 0;
  for (const _tf_vector& doc : vsm.Documents()) {
    docs[doc.class_id] += 1;
    for (const auto& [t, c] : doc.mapId2Freq) {
      tf[t] += c;
      df[t] += 1;
      classTf[t][doc.class_id] += c;
      classTotal[doc.class_id] += c;
      total += c;
    }
  }
  std::vector<std::pair<double, int>> expected;
  for (int t = 0; t < N; ++t) {
    if (df[t] <= 4) continue;
    const double pw = (tf[t] + 0.01) / (N * 0.01 + total);
    double weight = 0;
    for (int j = 0; j < K; ++j) {
      const double prior = (docs[j] + 0.01) / (K * 0.01 + 70);
      const double pwc = (classTf[t][j] + 0.01) / (N * 0.01 + classTotal[j]);
      weight += std::log(pwc / pw) * prior * pwc / pw;
    }
    if (weight > 0) expected.push_back({-weight * pw, t});
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(vsm.Features().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(vsm.Features()[k].term_id, expected[k].second) << "rank " << k;
    EXPECT_NEAR(vsm.Features()[k].weight, std::log(70 / df[expected[k].second]), 1e-12);
  }
}

TEST(VSM, TermFilter) {
  const std::string word99(99, 'q');
  const std::string word100(100, 'q');
  struct Case {
    std::string text;
    const char* term;  // the term found afterwards, or null when the word is no term
  };
  const std::vector<Case> cases = {
      {"98765/m", "98765"},       {"987654/m", nullptr},      {word99 + "/n", word99.c_str()},
      {word100 + "/n", nullptr},  {"house/nz", "house"},      {"run/vn", "run"},
      {"red/a", "red"},           {"three/mq", "three"},      {"abc/x", "abc"},
      {"very/d", nullptr},        {"in/p", nullptr},          {"of/u", nullptr},
      {"untagged", nullptr},      {"went/v", "go"},           {"mice/n", "mouse"},
  };
  for (const Case& c : cases) {
    CVSM vsm;
    fakeseg::Use(vsm);
    std::map<int, int> terms;
    EXPECT_EQ(vsm.txt2Vec(c.text.c_str(), terms, false), c.term != nullptr ? 1 : 0) << c.text.substr(0, 20);
    vsm.FeatureSelect(10, 0);
    if (c.term != nullptr) {
      EXPECT_EQ(vsm.FindTerm(c.term), 0) << c.text.substr(0, 20);
    }
  }
  // ASCII capitals fold: one term, counted twice.
  CVSM vsm;
  fakeseg::Use(vsm);
  std::map<int, int> terms;
  EXPECT_EQ(vsm.txt2Vec("Rock/n rock/n", terms, false), 1);
  EXPECT_EQ(terms.at(0), 2);
}

TEST(VSM, ReadOnlyCountsOnlySelectedTerms) {
  CVSM vsm;
  fakeseg::Use(vsm);
  std::map<int, int> before;
  EXPECT_EQ(vsm.txt2Vec("alpha/n", before, true), 0);  // no dictionary yet
  AddFixture(vsm);
  vsm.FeatureSelect(1000, 0);
  std::map<int, int> terms;
  vsm.txt2Vec("alpha/n alpha/n rare/a unknown/n common/n", terms, true);
  EXPECT_EQ(terms, (std::map<int, int>{{0, 2}, {2, 1}}));
  // The dictionaries are complete: training texts add nothing more.
  std::map<int, int> more;
  EXPECT_EQ(vsm.txt2Vec("fresh/n", more, false), 0);
  EXPECT_EQ(vsm.FindTerm("fresh"), -1);
}

// A text longer than a piece is segmented in pieces, cut after line breaks (or, without any, at a
// character boundary), and counts every term of it exactly once.
TEST(VSM, LongTextsAreCountedPieceByPiece) {
  const size_t size = CVSM::kPieceBytes * 5 / 2;
  const struct {
    const char* name;
    std::string unit;
    std::map<std::string, int> perUnit;
  } cases[] = {
      {"lines", " alpha/n common/n beta/v \n", {{"alpha", 1}, {"common", 1}, {"beta", 1}}},
      {"one line of four-byte tokens", "a/n ", {{"a", 1}}},
  };
  for (const auto& entry : cases) {
    CVSM vsm;
    fakeseg::Use(vsm);
    std::string text;
    size_t units = 0;
    while (text.size() < size) {
      text += entry.unit;
      ++units;
    }
    std::map<int, int> terms;
    vsm.txt2Vec(text.c_str(), terms, false);
    vsm.FeatureSelect(1000, 0);
    ASSERT_EQ(terms.size(), entry.perUnit.size()) << entry.name;
    for (const auto& [word, count] : entry.perUnit) {
      const int id = vsm.FindTerm(word.c_str());
      ASSERT_GE(id, 0) << entry.name << " " << word;
      EXPECT_EQ(terms[id], static_cast<int>(units) * count) << entry.name << " " << word;
    }
  }
}

TEST(VSM, SelFileLayoutAndReload) {
  CVSM vsm;
  fakeseg::Use(vsm);
  AddFixture(vsm);
  vsm.FeatureSelect(1000, 0);
  ASSERT_TRUE(vsm.Save("f"));
  const std::string sel = testutil::Slurp("f.sel");
  size_t pos = 0;
  auto i32 = [&]() {
    int32_t v;
    std::memcpy(&v, sel.data() + pos, 4);
    pos += 4;
    return v;
  };
  EXPECT_EQ(i32(), 2);   // classes
  EXPECT_EQ(i32(), 34);  // total count 6 + 9 + 10 + 5 + 4 (adverbs and long numbers are no terms)
  EXPECT_EQ(i32(), 10);  // documents
  EXPECT_EQ(i32(), 5);   // terms
  for (int df : {6, 5, 10, 5, 4}) EXPECT_EQ(i32(), df);
  for (int flag : {1, 1, 1, 1, 0}) EXPECT_EQ(sel[pos++], flag);
  EXPECT_EQ(i32(), 4);
  for (auto [t, k] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 3}, {3, 2}}) {
    EXPECT_EQ(i32(), t);
    EXPECT_EQ(i32(), k);
  }
  EXPECT_EQ(i32(), 4);
  for (int t : {1, 0, 3, 2}) {
    EXPECT_EQ(i32(), t);
    pos += 8;
  }
  EXPECT_EQ(pos, sel.size());

  const char* text = "alpha/n beta/v 12345/m common/n common/n";
  std::vector<float> expected(4), loaded(4);
  vsm.txt2VecFloat(text, expected.data(), true);
  CVSM other;
  fakeseg::Use(other);
  ASSERT_TRUE(other.Load("f"));
  ASSERT_TRUE(other.Load("f"));  // twice: one copy of the list
  EXPECT_EQ(other.GetFeatureSize(), 4);
  other.txt2VecFloat(text, loaded.data(), true);
  EXPECT_EQ(loaded, expected);
  ASSERT_TRUE(other.FeaturesOutput("report.txt"));
  const std::string report = testutil::Slurp("report.txt");
  size_t count = 0;
  for (size_t at = report.find("<feature>"); at != std::string::npos; at = report.find("<feature>", at + 1)) ++count;
  EXPECT_EQ(count, 4u);
  // Loaded, not trained: the files hold no term frequencies, so the report shows 0.
  EXPECT_NE(report.find("<Term>alpha</Term>&nbsp;<DF>6</DF>&nbsp;<TF>0</TF>"), std::string::npos);
  ASSERT_TRUE(vsm.FeaturesOutput("trained.txt"));
  EXPECT_NE(testutil::Slurp("trained.txt").find("<Term>alpha</Term>&nbsp;<DF>6</DF>&nbsp;<TF>6</TF>"),
            std::string::npos);
}

TEST(VSM, EmptyReport) {
  CVSM vsm;
  fakeseg::Use(vsm);
  vsm.FeatureSelect(1000, 0);
  ASSERT_TRUE(vsm.FeaturesOutput("empty.txt"));
  const std::string head = "<?xml version=\"1.0\" encoding=\"GBK\" standalone = \"yes\" ?>\r\n<br>" +
                           testutil::G("特征选择结果：") + "<Features><br>\n" + testutil::G("总词频：") +
                           "<TotalFreq>0</TotalFreq>\n<br>" + testutil::G("特征总数：") +
                           "<FeatureCount>0</FeatureCount>\n<br>";
  const std::string columns = testutil::G("特征编号&nbsp;特征ID&nbsp;特征用词&nbsp;特征文档频率&nbsp;特征词频&nbsp;特征权重<br>");
  EXPECT_EQ(testutil::Slurp("empty.txt"), head + columns + "</Features>\n<br>");
  EXPECT_FALSE(vsm.FeaturesOutput("no-such-folder/r.txt"));
}

TEST(VSM, CorruptSelFilesRejected) {
  CVSM vsm;
  fakeseg::Use(vsm);
  AddFixture(vsm);
  vsm.FeatureSelect(1000, 0);
  ASSERT_TRUE(vsm.Save("f"));
  const std::string good = testutil::Slurp("f.sel");
  auto patched = [&good](size_t offset, int32_t value) {
    std::string bytes = good;
    std::memcpy(&bytes[offset], &value, 4);
    return bytes;
  };
  // Offsets: counts 0..15, DF 16..35, flags 36..40, n at 41, index pairs 45..76, m at 77, list 81...
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"negative term count", patched(12, -1)},
      {"term count changed", patched(12, 6)},
      {"index count beyond the terms", patched(41, 9)},
      {"term id out of range", patched(45, 77)},
      {"feature index out of range", patched(49, 4)},
      {"index names another term's feature", patched(49, 0)},
      {"feature count beyond 1000", patched(77, 1001)},
      {"list term out of range", patched(81, -5)},
      {"one byte more", good + "x"},
  };
  for (const auto& [name, bytes] : cases) {
    ASSERT_TRUE(testutil::WriteFile("f.sel", bytes));
    CVSM other;
    EXPECT_FALSE(other.Load("f")) << name;
    EXPECT_EQ(other.GetFeatureSize(), 0) << name;
  }
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ASSERT_TRUE(testutil::WriteFile("f.sel", good.substr(0, cut)));
    CVSM other;
    EXPECT_FALSE(other.Load("f")) << cut;
  }
}

}  // namespace
