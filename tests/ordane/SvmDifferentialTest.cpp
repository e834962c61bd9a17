// The module against libsvm's own tools: the same generated data trained by od::svm_train and by
// svm-train, and predicted by both, for every formulation and kernel; the text model file read and
// written in both directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SvmTestUtil.h"
#include "svm.h"

using namespace svmtest;

namespace {

struct DiffCase {
  int svm_type;
  int kernel_type;
  bool dense;
  int classes;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
  *os << od::svm_type_name(c.svm_type) << '/' << od::kernel_type_name(c.kernel_type) << '/'
      << (c.dense ? "dense" : "sparse") << '/' << c.classes;
}

bool IsRegression(int type) { return type == od::EPSILON_SVR || type == od::NU_SVR; }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The tool's default loss epsilon (-p) is the 0.1 of Param(); given explicitly, this svm-train build
// trains epsilon-SVR models that differ from the library's within the stopping tolerance, so the
// default is used.
std::vector<std::string> ToolArgs(const char* tool, const od::svm_parameter& p) {
  return {tool, "-s", std::to_string(p.svm_type), "-t", std::to_string(p.kernel_type), "-d", std::to_string(p.degree),
          "-g", "0.25", "-r", "0", "-c", "1", "-n", "0.5", "-e", "0.001", "-m", "100", "-h", "1"};
}

class SvmDifferential : public ::testing::TestWithParam<DiffCase> {};

TEST_P(SvmDifferential, PredictionsEqualLibsvmTools) {
  const DiffCase c = GetParam();
  const bool precomputed = c.kernel_type == od::PRECOMPUTED;
  Dataset train = IsRegression(c.svm_type) ? Regression(60, 4, 11) : Blobs(c.classes, 20, 4, !c.dense, 7);
  Dataset test = IsRegression(c.svm_type) ? Regression(30, 4, 12) : Blobs(c.classes, 10, 4, !c.dense, 8);
  if (precomputed) {
    const Dataset basis = train;
    train = Precomputed(train, basis);
    test = Precomputed(test, basis);
  }
  WriteText("train.txt", LibsvmText(train, c.dense, precomputed));
  WriteText("test.txt", LibsvmText(test, c.dense, precomputed));

  const od::svm_parameter param = Param(c.svm_type, c.kernel_type);
  std::vector<std::string> trainArgs = ToolArgs("svm-train", param);
  trainArgs.insert(trainArgs.end(), {"train.txt", "tool.model"});
  ASSERT_EQ(svmtest::Run(trainArgs), 0);
  ASSERT_EQ(svmtest::Run({"svm-predict", "test.txt", "tool.model", "tool.out"}), 0);
  const std::vector<double> expected = ReadNumbers("tool.out");
  ASSERT_EQ(expected.size(), test.x.size());

  Problem problem(train, c.dense, precomputed);
  ASSERT_EQ(od::svm_check_parameter(&problem.prob, &param), nullptr);
  od::svm_model* model = od::svm_train(&problem.prob, &param);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->dimension, problem.prob.dimension);

  // The tool's model, read by the module, has the same shape and decides the same way.
  od::svm_model* toolModel = od::svm_load_model("tool.model");
  ASSERT_NE(toolModel, nullptr);
  EXPECT_EQ(toolModel->nr_class, model->nr_class);
  EXPECT_EQ(toolModel->l, model->l);
  const int pairs = model->nr_class * (model->nr_class - 1) / 2;
  for (int p = 0; p < pairs; ++p) EXPECT_NEAR(toolModel->rho[p], model->rho[p], 1e-9 * (1 + std::fabs(model->rho[p])));
  if (model->label != nullptr) {
    for (int i = 0; i < model->nr_class; ++i) {
      EXPECT_EQ(toolModel->label[i], model->label[i]);
      EXPECT_EQ(toolModel->nSV[i], model->nSV[i]);
    }
  }

  ASSERT_EQ(od::svm_save_model("own.model", model), 0);
  ASSERT_EQ(svmtest::Run({"svm-predict", "test.txt", "own.model", "own.out"}), 0);
  const std::vector<double> fromOwnFile = ReadNumbers("own.out");
  ASSERT_EQ(fromOwnFile.size(), test.x.size());

  std::vector<od::_tClassValue> ranked;
  for (size_t i = 0; i < test.x.size(); ++i) {
    od::svm_node* x = Nodes(test.x[i], c.dense, precomputed);
    const double own = od::svm_predict(model, x, ranked);
    const double viaToolModel = od::svm_predict(toolModel, x, ranked);
    std::free(x);
    if (IsRegression(c.svm_type)) {
      EXPECT_NEAR(own, expected[i], 1e-6 * (1 + std::fabs(expected[i]))) << "point " << i;
      EXPECT_NEAR(viaToolModel, expected[i], 1e-9 * (1 + std::fabs(expected[i]))) << "point " << i;
      EXPECT_NEAR(fromOwnFile[i], expected[i], 1e-6 * (1 + std::fabs(expected[i]))) << "point " << i;
    } else {
      EXPECT_EQ(own, expected[i]) << "point " << i;
      EXPECT_EQ(viaToolModel, expected[i]) << "point " << i;
      EXPECT_EQ(fromOwnFile[i], expected[i]) << "point " << i;
    }
  }
  od::svm_free_and_destroy_model(&toolModel);
  od::svm_free_and_destroy_model(&model);
}

std::vector<DiffCase> AllCases() {
  std::vector<DiffCase> cases;
  for (int type : {od::C_SVC, od::NU_SVC, od::ONE_CLASS, od::EPSILON_SVR, od::NU_SVR}) {
    for (int kernel : {od::LINEAR, od::POLY, od::RBF, od::SIGMOID, od::PRECOMPUTED}) {
      cases.push_back({type, kernel, true, 3});
    }
  }
  for (int kernel : {od::LINEAR, od::POLY, od::RBF, od::SIGMOID}) {
    cases.push_back({od::C_SVC, kernel, false, 3});
    cases.push_back({od::C_SVC, kernel, true, 2});
    cases.push_back({od::NU_SVC, kernel, false, 4});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllFormulations, SvmDifferential, ::testing::ValuesIn(AllCases()));

// Cross validation against svm-train -v: the same stratified folds (libsvm's generator from its
// start state in both processes) give the same accuracy.
TEST(SvmCrossValidation, AccuracyEqualsTool) {
  const Dataset data = Blobs(3, 20, 4, false, 21);
  WriteText("train.txt", LibsvmText(data, true));
  const od::svm_parameter param = Param(od::C_SVC, od::RBF);
  Problem problem(data, true);
  std::vector<double> target(data.x.size());
  std::srand(1);  // the fold shuffle draws from rand(), as in a fresh svm-train process
  od::svm_cross_validation(&problem.prob, &param, 5, target.data());
  int correct = 0;
  for (size_t i = 0; i < target.size(); ++i) correct += target[i] == data.y[i] ? 1 : 0;
  // The problem keeps its lists.
  for (int i = 0; i < problem.prob.l; ++i) EXPECT_NE(problem.prob.x[i], nullptr);

  std::vector<std::string> args = ToolArgs("svm-train", param);
  args.insert(args.end(), {"-v", "5", "train.txt"});
  ASSERT_EQ(svmtest::Run(args, "cv.out"), 0);
  std::ifstream in("cv.out");
  std::string line, accuracy;
  while (std::getline(in, line)) {
    if (line.rfind("Cross Validation Accuracy = ", 0) == 0) accuracy = line.substr(28);
  }
  ASSERT_FALSE(accuracy.empty());
  EXPECT_NEAR(std::strtod(accuracy.c_str(), nullptr), 100.0 * correct / target.size(), 1e-3);
}

}  // namespace
