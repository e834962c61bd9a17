// The classifier instance on a synthetic corpus (segmentation stand-in): class ids, the training
// matrix, training, loading, classification, the failure paths and the text matrix.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeSegmenter.h"
#include "base/Globals.h"
#include "SVMTextClassifier.h"
#include "TestUtil.h"

namespace {

// Three classes of ten texts; each class has three words of its own in every text, plus words all
// classes share.
std::string ClassText(int cls, int i) {
  static const char* const own[3][3] = {{"ball/n", "goal/n", "team/n"},
                                        {"stock/n", "bank/n", "price/n"},
                                        {"rain/n", "wind/n", "cloud/n"}};
  std::string text = "today/n said/v ";
  for (int w = 0; w < 3; ++w) {
    if ((i + w) % 4 != 3) text += std::string(own[cls][w]) + " ";
  }
  text += i % 2 == 0 ? "city/n " : "people/n ";
  return text;
}

const char* const kClasses[] = {"sports", "finance", "weather"};

std::unique_ptr<CSVMTextClassifier> Instance(int handle = 0) {
  auto c = std::make_unique<CSVMTextClassifier>("./", 1000, 0, handle);
  fakeseg::Use(c->VSM());
  return c;
}

void AddCorpus(CSVMTextClassifier& c) {
  for (int i = 0; i < 10; ++i) {
    for (int cls = 0; cls < 3; ++cls) ASSERT_TRUE(c.add_train_data(kClasses[cls], ClassText(cls, i).c_str()));
  }
}

// Trains an instance (handle 0) on the corpus and answers a second one that loaded its files; the
// trained one goes to *trainer when asked for.
std::unique_ptr<CSVMTextClassifier> TrainAndLoad(std::unique_ptr<CSVMTextClassifier>* trainer = nullptr) {
  auto c = Instance();
  AddCorpus(*c);
  EXPECT_TRUE(c->preprocessor());
  EXPECT_TRUE(c->train_svm());
  auto loaded = Instance();
  EXPECT_TRUE(loaded->load_data());
  if (trainer != nullptr) *trainer = std::move(c);
  return loaded;
}

TEST(SVMTextClassifier, ClassIdsAndMatrixHeader) {
  auto c = Instance(7);
  EXPECT_TRUE(c->add_train_data("b", "x/n"));
  EXPECT_TRUE(c->add_train_data("a", "y/n"));
  EXPECT_TRUE(c->add_train_data("B", "z/n"));  // capitals fold: class b
  EXPECT_EQ(c->ClassCount(), 2);
  EXPECT_TRUE(c->preprocessor());
  // Two classes, three documents, no feature (no term in five documents): records of the class id.
  const std::string matrix = testutil::Slurp("./Channel7_od_train.dat");
  const int32_t header[3] = {3, 0, 2};
  const int16_t ids[3] = {0, 1, 0};
  std::string expected(reinterpret_cast<const char*>(header), 12);
  expected.append(reinterpret_cast<const char*>(ids), 6);
  EXPECT_EQ(matrix, expected);
  ASSERT_TRUE(c->load_classes());
  EXPECT_STREQ(c->int_to_classname(0), "b");
  EXPECT_STREQ(c->int_to_classname(1), "a");
  EXPECT_STREQ(c->int_to_classname(2), "");
  EXPECT_STREQ(c->int_to_classname(0xFFFFFFFFu), "");
}

TEST(SVMTextClassifier, MatrixRecordsAreValuesThenClassId) {
  auto c = Instance();
  AddCorpus(*c);
  ASSERT_TRUE(c->preprocessor());
  const std::string matrix = testutil::Slurp("./Channel0_od_train.dat");
  int32_t header[3];
  std::memcpy(header, matrix.data(), 12);
  EXPECT_EQ(header[0], 30);
  const int F = header[1];
  EXPECT_EQ(F, c->VSM().GetFeatureSize());
  EXPECT_GT(F, 0);
  EXPECT_EQ(header[2], 3);
  ASSERT_EQ(matrix.size(), 12u + 30u * (4u * F + 2u));
  for (int d = 0; d < 30; ++d) {
    int16_t id;
    std::memcpy(&id, matrix.data() + 12 + static_cast<size_t>(d) * (4 * F + 2) + 4 * F, 2);
    EXPECT_EQ(id, d % 3);
    // Every vector has unit length: a text's length does not decide its place.
    std::vector<float> values(static_cast<size_t>(F));
    std::memcpy(values.data(), matrix.data() + 12 + static_cast<size_t>(d) * (4 * F + 2), 4 * static_cast<size_t>(F));
    double sum = 0;
    for (float v : values) sum += static_cast<double>(v) * v;
    EXPECT_NEAR(sum, 1.0, 1e-5) << "document " << d;
  }
}

TEST(SVMTextClassifier, TrainLoadClassify) {
  auto c = Instance();
  AddCorpus(*c);
  ASSERT_TRUE(c->preprocessor());
  ASSERT_TRUE(c->train_svm());
  EXPECT_FALSE(c->HasModel());
  EXPECT_STREQ(c->classification("ball/n goal/n"), "");  // trained, not loaded

  auto loaded = Instance();
  ASSERT_TRUE(loaded->load_data());
  EXPECT_STREQ(loaded->classification("ball/n goal/n team/n"), "sports");
  EXPECT_STREQ(loaded->classification("bank/n price/n"), "finance");
  EXPECT_STREQ(loaded->classification("rain/n cloud/n people/n"), "weather");
  const std::string ex = loaded->classificationEx("wind/n rain/n");
  EXPECT_EQ(ex.rfind("weather/2.00##", 0), 0u) << ex;
  // No selected term at all: the origin still gets a class.
  EXPECT_STRNE(loaded->classification("nothing/n known/v"), "");
  EXPECT_STRNE(loaded->classification(""), "");
  ASSERT_TRUE(loaded->export_features("features.txt"));
  EXPECT_NE(testutil::Slurp("features.txt").find("<Term>ball</Term>"), std::string::npos);
  // Trained or loaded: no more texts.
  EXPECT_FALSE(c->add_train_data("sports", "ball/n"));
  EXPECT_FALSE(loaded->add_train_data("sports", "ball/n"));
}

// Training, loading and classifying write nothing to the standard output or error.
TEST(SVMTextClassifier, TrainingIsQuiet) {
  auto c = Instance(5);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  AddCorpus(*c);
  const bool trained = c->preprocessor() && c->train_svm() && c->load_data();
  const std::string best = c->classification("ball/n goal/n");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(trained);
  EXPECT_EQ(best, "sports");
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// Vectors are scaled to unit length: a text said many times, or with much of what every class
// shares, is classified as the same text said once.
TEST(SVMTextClassifier, LengthDoesNotDecide) {
  auto loaded = TrainAndLoad();
  EXPECT_TRUE(loaded->ScalesToUnit());
  EXPECT_TRUE(loaded->VSM().DampedCounts());
  const struct {
    const char* once;
    const char* expected;
  } cases[] = {{"ball/n goal/n ", "sports"}, {"bank/n price/n ", "finance"}, {"rain/n cloud/n ", "weather"}};
  for (const auto& entry : cases) {
    std::string many;
    for (int i = 0; i < 200; ++i) many += entry.once;
    EXPECT_STREQ(loaded->classification(entry.once), entry.expected);
    EXPECT_STREQ(loaded->classification(many.c_str()), entry.expected);
    EXPECT_EQ(std::string(loaded->classificationEx(many.c_str())), std::string(loaded->classificationEx(entry.once)));
  }
}

// A model file trained on unscaled vectors (RBF kernel, as earlier versions wrote) still loads and
// classifies texts unscaled, as it was trained.
TEST(SVMTextClassifier, ModelsOfUnscaledVectorsStillClassify) {
  std::unique_ptr<CSVMTextClassifier> c;
  auto loaded = TrainAndLoad(&c);
  const int F = loaded->VSM().GetFeatureSize();
  ASSERT_GT(F, 0);
  loaded->VSM().SetDampedCounts(false);  // weight x count, as those versions made vectors
  od::svm_problem prob;
  std::vector<double> y;
  std::vector<od::svm_node*> x;
  for (const _tf_vector& doc : c->VSM().Documents()) {
    std::vector<float> values(static_cast<size_t>(F));
    loaded->VSM().Vec2Float(doc.mapId2Freq, values.data());
    auto* nodes = static_cast<od::svm_node*>(std::malloc((static_cast<size_t>(F) + 1) * sizeof(od::svm_node)));
    for (int i = 0; i < F; ++i) nodes[i] = {i + 1, values[i]};
    nodes[F] = {-1, 0};
    x.push_back(nodes);
    y.push_back(doc.class_id);
  }
  prob.l = static_cast<int>(y.size());
  prob.dimension = F;
  prob.y = y.data();
  prob.x = x.data();
  od::svm_parameter param = CSVMTextClassifier::TrainingParameters();
  param.kernel_type = od::RBF;
  param.gamma = 0.5;
  param.C = 15;
  od::svm_model* old = od::svm_train(&prob, &param);
  ASSERT_EQ(od::svm_save_model_ex("./Channel0_od_model.dat", old), 0);
  od::svm_free_and_destroy_model(&old);
  ASSERT_TRUE(loaded->load_data());
  EXPECT_FALSE(loaded->ScalesToUnit());
  EXPECT_FALSE(loaded->VSM().DampedCounts());
  EXPECT_STREQ(loaded->classification("ball/n goal/n team/n"), "sports");
  EXPECT_STREQ(loaded->classification("bank/n price/n stock/n"), "finance");
}

TEST(SVMTextClassifier, FailurePaths) {
  {
    // No text: no classes, no model; nothing loads and nothing is answered.
    auto c = Instance();
    EXPECT_FALSE(c->preprocessor());
    EXPECT_EQ(GetLastErrorMessage(), "no class to save in " + c->ShownPath("./Channel0_od_class") + ".pdat");
    EXPECT_FALSE(c->train_svm());
    EXPECT_FALSE(c->load_data());
    EXPECT_STREQ(c->classification("a/n"), "");
    EXPECT_STREQ(c->classificationEx("a/n"), "");
  }
  {
    // One class: a model of one class answers "".
    auto c = Instance(1);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(c->add_train_data("only", "same/n words/n"));
    ASSERT_TRUE(c->preprocessor());
    ASSERT_TRUE(c->train_svm());
    ASSERT_TRUE(c->load_data());
    EXPECT_STREQ(c->classification("same/n"), "");
    EXPECT_STREQ(c->classificationEx("same/n"), "");
  }
  {
    // An empty class name is refused.
    auto c = Instance(2);
    EXPECT_FALSE(c->add_train_data("", "ball/n"));
    EXPECT_FALSE(c->add_train_data(nullptr, "ball/n"));
    EXPECT_EQ(c->ClassCount(), 0);
  }
  {
    // An unwritable classifier directory fails the training; the texts name the files in full.
    CSVMTextClassifier c("./no-such-folder/", 1000, 0, 3);
    fakeseg::Use(c.VSM());
    AddCorpus(c);
    EXPECT_FALSE(c.preprocessor());
    const std::string folder = (std::filesystem::current_path() / "no-such-folder").string();
    EXPECT_NE(GetLastErrorMessage().find(folder + "/Channel3_od_"), std::string::npos) << GetLastErrorMessage();
    EXPECT_FALSE(c.train_svm());
    EXPECT_EQ(GetLastErrorMessage(), "cannot open the training matrix " + folder + "/Channel3_od_train.dat");
  }
}

TEST(SVMTextClassifier, MissingSelStopsLoading) {
  auto c = Instance();
  AddCorpus(*c);
  ASSERT_TRUE(c->preprocessor());
  ASSERT_TRUE(c->train_svm());
  ASSERT_EQ(std::remove("./Channel0_od_class.features.sel"), 0);
  auto loaded = Instance();
  EXPECT_FALSE(loaded->load_data());
  EXPECT_EQ(GetLastErrorMessage(), "cannot read the feature files " +
                                       (std::filesystem::current_path() / "Channel0_od_class.features").string() +
                                       ".sel/.pdat/.wordlist");
  EXPECT_STREQ(loaded->classification("ball/n"), "");
}

// A reload from a broken file set leaves no model working with stale features or class names.
TEST(SVMTextClassifier, ReloadIsAllOrNothing) {
  auto c = Instance();
  AddCorpus(*c);
  ASSERT_TRUE(c->preprocessor());
  ASSERT_TRUE(c->train_svm());
  auto loaded = Instance();
  ASSERT_TRUE(loaded->load_data());
  ASSERT_STREQ(loaded->classification("ball/n goal/n"), "sports");
  for (const char* broken : {"./Channel0_od_model.dat", "./Channel0_od_class.wordlist"}) {
    const std::string saved = testutil::Slurp(broken);
    ASSERT_TRUE(testutil::WriteFile(broken, saved.substr(0, saved.size() / 2)));
    EXPECT_FALSE(loaded->load_data()) << broken;
    EXPECT_STREQ(loaded->classification("ball/n goal/n"), "") << broken;
    ASSERT_TRUE(testutil::WriteFile(broken, saved));
    ASSERT_TRUE(loaded->load_data());
    EXPECT_STREQ(loaded->classification("ball/n goal/n"), "sports");
  }
}

TEST(SVMTextClassifier, TextMatrixRoundTrip) {
  auto c = Instance(4);
  AddCorpus(*c);
  ASSERT_TRUE(c->preprocessor());
  const std::string binary = testutil::Slurp("./Channel4_od_train.dat");
  ASSERT_TRUE(c->preprocessorTxt());
  EXPECT_EQ(GetLastErrorMessage().find("finish making"), std::string::npos);
  const std::string text = testutil::Slurp("./Channel4_od_train.dat");
  // Every value of the binary matrix appears in the text one to six decimals; classes one-hot.
  int32_t header[3];
  std::memcpy(header, binary.data(), 12);
  const int F = header[1];
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 1u + 2u * 30u);
  EXPECT_EQ(lines[0], "30 " + std::to_string(F) + " 3");
  for (int d = 0; d < 30; ++d) {
    const char* p = lines[1 + 2 * d].c_str();
    for (int f = 0; f < F; ++f) {
      float v;
      std::memcpy(&v, binary.data() + 12 + static_cast<size_t>(d) * (4 * F + 2) + 4 * f, 4);
      char* end = nullptr;
      const double parsed = std::strtod(p, &end);
      if (v == 0) {
        EXPECT_EQ(std::string(p, end - p + 1), "0 ");
      }
      EXPECT_NEAR(parsed, v, 5e-7);
      p = end + 1;
    }
    const std::string oneHot[3] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};
    EXPECT_EQ(lines[2 + 2 * d], oneHot[d % 3]);
  }
  // Trained from the text form, the model answers as the one from the binary form.
  const od::svm_parameter param = CSVMTextClassifier::TrainingParameters();
  ASSERT_TRUE(c->train_on_Txtfile("./Channel4_od_train.dat", &param));
  EXPECT_TRUE(c->HasModel());
  EXPECT_STREQ(c->classification("stock/n bank/n"), "finance");
}

TEST(SVMTextClassifier, CorruptMatricesRejected) {
  auto c = Instance();
  od::svm_parameter param = CSVMTextClassifier::TrainingParameters();
  param.gamma = 0.1;
  auto binary = [](int32_t D, int32_t F, int32_t K, const std::vector<int16_t>& ids, size_t extra) {
    std::string s(reinterpret_cast<const char*>(&D), 4);
    s.append(reinterpret_cast<const char*>(&F), 4);
    s.append(reinterpret_cast<const char*>(&K), 4);
    for (int16_t id : ids) {
      s.append(static_cast<size_t>(std::max(F, 0)) * 4, '\0');
      s.append(reinterpret_cast<const char*>(&id), 2);
    }
    return s + std::string(extra, '\0');
  };
  const std::vector<std::pair<const char*, std::string>> binaryCases = {
      {"no documents", binary(0, 1, 2, {}, 0)},
      {"negative documents", binary(-5, 1, 2, {}, 0)},
      {"no classes", binary(2, 1, 0, {0, 0}, 0)},
      {"more documents than records", binary(3, 1, 2, {0, 1}, 0)},
      {"records beyond the count", binary(1, 1, 2, {0, 1}, 0)},
      {"class id beyond the count", binary(2, 1, 2, {0, 5}, 0)},
      {"negative class id", binary(2, 1, 2, {0, -1}, 0)},
      {"dimension beyond 1000", binary(1, 1001, 2, {0}, 0)},
      {"header only", std::string(8, '\0')},
  };
  for (const auto& [name, bytes] : binaryCases) {
    ASSERT_TRUE(testutil::WriteFile("m.dat", bytes));
    EXPECT_FALSE(c->train_on_file("m.dat", &param)) << name;
  }
  const std::vector<std::pair<const char*, std::string>> textCases = {
      {"header of two tokens", "2 1\n"},
      {"no documents", "0 1 2\n"},
      {"no features", "2 0 2\n\n1 0 \n\n0 1 \n"},
      {"no classes", "2 1 0\n0.5 \n\n1.0 \n\n"},
      {"class lines without a 1", "2 1 2\n0.5 \n0 0 \n0.7 \n0 0 \n"},
  };
  for (const auto& [name, text] : textCases) {
    ASSERT_TRUE(testutil::WriteFile("m.txt", text));
    EXPECT_FALSE(c->train_on_Txtfile("m.txt", &param)) << name;
  }
  // More documents than the header counts: the rest are not read; blank lines are skipped.
  ASSERT_TRUE(testutil::WriteFile("m.txt", "2 1 2\n0.5 \n1 0 \n\n0.9 \n0 1 \n0.1 \n1 0 \n0.3 \n0 1 \n"));
  EXPECT_TRUE(c->train_on_Txtfile("m.txt", &param));
  EXPECT_TRUE(c->HasModel());
}

}  // namespace
