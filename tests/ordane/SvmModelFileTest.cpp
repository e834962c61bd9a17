// The binary model file: its exact layout, round trips, and corrupt or truncated files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SvmTestUtil.h"
#include "TestUtil.h"
#include "svm.h"

using namespace svmtest;

namespace {

// A classifier-shaped model (C-SVC, RBF, dense vectors of d nodes) with k classes and l support
// vectors spread over them, values made up.
od::svm_model* DenseModel(int k, int l, int d) {
  auto* model = new od::svm_model;
  model->param = Param(od::C_SVC, od::RBF);
  model->param.gamma = 0.0001;
  model->nr_class = k;
  model->l = l;
  model->dimension = d;
  const int pairs = k * (k - 1) / 2;
  model->rho = static_cast<double*>(std::malloc(sizeof(double) * (pairs + 1)));
  for (int p = 0; p < pairs; ++p) model->rho[p] = 0.25 * (p + 1);
  model->label = static_cast<int*>(std::malloc(sizeof(int) * k));
  model->nSV = static_cast<int*>(std::malloc(sizeof(int) * k));
  for (int i = 0; i < k; ++i) {
    model->label[i] = i;
    model->nSV[i] = l / k + (i < l % k ? 1 : 0);
  }
  model->sv_coef = static_cast<double**>(std::malloc(sizeof(double*) * (k > 1 ? k - 1 : 1)));
  for (int r = 0; r < k - 1; ++r) {
    model->sv_coef[r] = static_cast<double*>(std::malloc(sizeof(double) * (l + 1)));
    for (int i = 0; i < l; ++i) model->sv_coef[r][i] = (i % 2 == 0 ? 1.5 : -1.5) * (r + 1);
  }
  model->SV = static_cast<od::svm_node**>(std::malloc(sizeof(od::svm_node*) * (l + 1)));
  for (int i = 0; i < l; ++i) {
    std::vector<double> point;
    for (int n = 0; n < d; ++n) point.push_back((i * 7 + n * 3) % 11 * 0.125);
    model->SV[i] = Nodes(point, true);
  }
  return model;
}

TEST(SvmModelFile, SizeOfTheClassifierModel) {
  od::svm_model* model = DenseModel(3, 10, 1000);
  ASSERT_EQ(od::svm_save_model_ex("m.dat", model), 0);
  EXPECT_EQ(testutil::Slurp("m.dat").size(), 160252u);
  od::svm_free_and_destroy_model(&model);
}

// Parses the two-class file field by field.
TEST(SvmModelFile, TwoClassLayout) {
  od::svm_model* model = DenseModel(2, 3, 2);
  ASSERT_EQ(od::svm_save_model_ex("m.dat", model), 0);
  const std::string bytes = testutil::Slurp("m.dat");
  size_t pos = 0;
  auto i32 = [&]() {
    int32_t v;
    std::memcpy(&v, bytes.data() + pos, 4);
    pos += 4;
    return v;
  };
  auto f64 = [&]() {
    double v;
    std::memcpy(&v, bytes.data() + pos, 8);
    pos += 8;
    return v;
  };
  EXPECT_EQ(i32(), od::C_SVC);
  EXPECT_EQ(i32(), od::RBF);
  EXPECT_EQ(f64(), 0.0001);  // gamma; no degree, no coef0 for RBF
  EXPECT_EQ(i32(), 2);       // k
  EXPECT_EQ(i32(), 3);       // l
  EXPECT_EQ(i32(), 2);       // d
  EXPECT_EQ(f64(), 0.25);    // the one rho
  EXPECT_EQ(i32(), 1);       // label flag
  EXPECT_EQ(i32(), 0);
  EXPECT_EQ(i32(), 1);
  EXPECT_EQ(i32(), 0);  // probA flag
  EXPECT_EQ(i32(), 0);  // probB flag
  EXPECT_EQ(i32(), 1);  // nSV flag
  EXPECT_EQ(i32(), 2);
  EXPECT_EQ(i32(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f64(), model->sv_coef[0][i]);  // one coefficient row
  for (int i = 0; i < 3; ++i) {
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(i32(), n + 1);
      EXPECT_EQ(i32(), 0);  // padding, always zero
      EXPECT_EQ(f64(), model->SV[i][n].value);
    }
  }
  EXPECT_EQ(pos, bytes.size());
  od::svm_free_and_destroy_model(&model);
}

TEST(SvmModelFile, RoundTripIsByteIdentical) {
  for (int k : {0, 1, 2, 3, 5}) {
    od::svm_model* model = DenseModel(k, k == 0 ? 0 : 7, 4);
    ASSERT_EQ(od::svm_save_model_ex("a.dat", model), 0) << k;
    od::svm_model* loaded = od::svm_load_model_ex("a.dat");
    ASSERT_NE(loaded, nullptr) << k;
    EXPECT_EQ(loaded->free_sv, 0);
    EXPECT_EQ(loaded->probA, nullptr);
    EXPECT_EQ(loaded->dimension, 4);
    ASSERT_EQ(od::svm_save_model_ex("b.dat", loaded), 0);
    EXPECT_EQ(testutil::Slurp("a.dat"), testutil::Slurp("b.dat")) << k;
    if (k < 2) {
      const od::svm_node x[] = {{1, 0.5}, {-1, 0}};
      std::vector<od::_tClassValue> ranked;
      EXPECT_EQ(od::svm_predict(loaded, x, ranked), -1) << k;
    }
    od::svm_free_and_destroy_model(&model);
    od::svm_free_and_destroy_model(&loaded);
  }
}

// A model of megabytes (written in blocks): every byte arrives, in order; a vector that turns out
// short late in the file fails the save and leaves the previous file as it was.
TEST(SvmModelFile, LargeModelIsWrittenWholeAndAFailedSaveKeepsTheOldFile) {
  const int k = 40, l = 150, d = 1000;
  od::svm_model* model = DenseModel(k, l, d);
  ASSERT_EQ(od::svm_save_model_ex("big.dat", model), 0);
  const std::string bytes = testutil::Slurp("big.dat");
  const size_t pairs = static_cast<size_t>(k * (k - 1) / 2);
  EXPECT_EQ(bytes.size(), 28 + pairs * 8 + (4 + 4 * k) + 8 + (4 + 4 * k) + static_cast<size_t>((k - 1) * l) * 8 +
                              static_cast<size_t>(l) * d * 16);
  od::svm_model* loaded = od::svm_load_model_ex("big.dat");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(od::svm_save_model_ex("again.dat", loaded), 0);
  EXPECT_TRUE(testutil::Slurp("again.dat") == bytes);
  EXPECT_EQ(loaded->SV[l - 1][d - 1].value, model->SV[l - 1][d - 1].value);
  loaded->SV[l - 1][d / 2].index = -1;  // the last vector, past the first blocks
  EXPECT_EQ(od::svm_save_model_ex("big.dat", loaded), -1);
  EXPECT_TRUE(testutil::Slurp("big.dat") == bytes);
  od::svm_free_and_destroy_model(&model);
  od::svm_free_and_destroy_model(&loaded);
}

// Every formulation and kernel, trained: the binary and the text file give the same predictions as
// the model in memory.
TEST(SvmModelFile, TrainedModelsPredictAlikeFromEitherFile) {
  for (int type : {od::C_SVC, od::NU_SVC, od::ONE_CLASS, od::EPSILON_SVR, od::NU_SVR}) {
    for (int kernel : {od::LINEAR, od::POLY, od::RBF, od::SIGMOID, od::PRECOMPUTED}) {
      const bool regression = type == od::EPSILON_SVR || type == od::NU_SVR;
      Dataset train = regression ? Regression(40, 3, 1) : Blobs(3, 12, 3, false, 1);
      Dataset test = regression ? Regression(10, 3, 2) : Blobs(3, 4, 3, false, 2);
      const bool pre = kernel == od::PRECOMPUTED;
      if (pre) {
        const Dataset basis = train;
        train = Precomputed(train, basis);
        test = Precomputed(test, basis);
      }
      Problem problem(train, true, pre);
      od::svm_parameter param = Param(type, kernel);
      param.probability = type == od::C_SVC ? 1 : 0;
      od::svm_model* model = od::svm_train(&problem.prob, &param);
      ASSERT_EQ(od::svm_save_model_ex("m.dat", model), 0);
      ASSERT_EQ(od::svm_save_model("m.txt", model), 0);
      od::svm_model* binary = od::svm_load_model_ex("m.dat");
      od::svm_model* text = od::svm_load_model("m.txt");
      ASSERT_NE(binary, nullptr);
      ASSERT_NE(text, nullptr);
      std::vector<od::_tClassValue> a, b, c;
      for (const auto& point : test.x) {
        od::svm_node* x = Nodes(point, true, pre);
        const double expected = od::svm_predict(model, x, a);
        EXPECT_EQ(od::svm_predict(binary, x, b), expected);
        // The text file keeps coefficients to 16 digits: regression values may move in the last bits.
        if (regression) {
          EXPECT_NEAR(od::svm_predict(text, x, c), expected, 1e-12 * (1 + std::fabs(expected)));
        } else {
          EXPECT_EQ(od::svm_predict(text, x, c), expected);
        }
        EXPECT_EQ(b.size(), a.size());
        if (type == od::C_SVC) {
          std::vector<double> p1(3), p2(3);
          EXPECT_EQ(od::svm_predict_probability(model, x, p1.data()), od::svm_predict_probability(binary, x, p2.data()));
          EXPECT_EQ(p1, p2);
        }
        std::free(x);
      }
      od::svm_free_and_destroy_model(&model);
      od::svm_free_and_destroy_model(&binary);
      od::svm_free_and_destroy_model(&text);
    }
  }
}

TEST(SvmModelFile, SaveRefusals) {
  EXPECT_EQ(od::svm_save_model_ex("m.dat", nullptr), -2);
  od::svm_model* model = DenseModel(2, 2, 3);
  model->dimension = 4;  // more nodes than the support vectors have
  EXPECT_EQ(od::svm_save_model_ex("m.dat", model), -1);
  EXPECT_TRUE(testutil::Slurp("m.dat").empty());
  model->dimension = 3;
  EXPECT_EQ(od::svm_save_model_ex("no-such-folder/m.dat", model), -1);
  od::svm_free_and_destroy_model(&model);
  // One class and no dimensions: its vectors would take no bytes and could not be read back.
  model = DenseModel(1, 3, 0);
  EXPECT_EQ(od::svm_save_model_ex("m.dat", model), -1);
  od::svm_free_and_destroy_model(&model);
}

std::string Patched(std::string bytes, size_t offset, int32_t value) {
  std::memcpy(&bytes[offset], &value, 4);
  return bytes;
}

TEST(SvmModelFile, CorruptFilesRejected) {
  od::svm_model* model = DenseModel(3, 4, 2);
  ASSERT_EQ(od::svm_save_model_ex("m.dat", model), 0);
  od::svm_free_and_destroy_model(&model);
  const std::string good = testutil::Slurp("m.dat");
  // Offsets for RBF: type 0, kernel 4, gamma 8, k 16, l 20, d 24, rho 28 (3 values), label flag 52.
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"unknown svm type", Patched(good, 0, 9)},
      {"unknown kernel", Patched(good, 4, 7)},
      {"negative k", Patched(good, 16, -3)},
      {"huge k", Patched(good, 16, 0x7fffffff)},
      {"negative l", Patched(good, 20, -1)},
      {"huge l", Patched(good, 20, 0x40000000)},
      {"negative d", Patched(good, 24, -2)},
      {"huge d", Patched(good, 24, 0x7ffffff0)},
      {"label flag 0 with 3 classes", Patched(good, 52, 0)},
      {"label flag 2", Patched(good, 52, 2)},
      {"nSV not adding up to l", Patched(good, 52 + 16 + 8 + 4, 3)},
      {"one byte more", good + std::string(1, '\0')},
      {"node index -1", Patched(good, good.size() - 16, -1)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testutil::WriteFile("bad.dat", c.bytes));
    EXPECT_EQ(od::svm_load_model_ex("bad.dat"), nullptr) << c.name;
  }
  // Files whose support vectors would take no bytes, or far more than the file holds.
  const auto header = [](int32_t type, int32_t kernel, int32_t k, int32_t l, int32_t d) {
    std::string bytes;
    for (int32_t v : {type, kernel, k, l, d}) bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
  };
  const std::string noFlags(16, '\0');  // label, probA, probB and nSV absent
  const std::vector<Case> sized = {
      {"no classes, many vectors", header(od::C_SVC, od::LINEAR, 0, 0x25000000, 0) + noFlags},
      {"one class, many vectors", header(od::C_SVC, od::LINEAR, 1, 0x10000000, 0) + noFlags},
      {"vectors beyond the file", header(od::ONE_CLASS, od::LINEAR, 2, 0x10000000, 0x7fffffff) + std::string(8, '\0') +
                            noFlags + std::string(8, '\0')},
  };
  for (const Case& c : sized) {
    ASSERT_TRUE(testutil::WriteFile("bad.dat", c.bytes));
    EXPECT_EQ(od::svm_load_model_ex("bad.dat"), nullptr) << c.name;
  }
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ASSERT_TRUE(testutil::WriteFile("bad.dat", good.substr(0, cut)));
    EXPECT_EQ(od::svm_load_model_ex("bad.dat"), nullptr) << "cut at " << cut;
  }
  EXPECT_EQ(od::svm_load_model_ex("absent.dat"), nullptr);
}

}  // namespace
