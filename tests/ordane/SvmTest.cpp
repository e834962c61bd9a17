// The module's own behaviour on top of libsvm: ranked votes, node-list ownership, models of fewer
// than two classes, parameter checks, the text loader's checks and where warnings go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "SvmTestUtil.h"
#include "TestUtil.h"
#include "svm.h"

using namespace svmtest;

namespace {

// A three-class model without support vectors: each decision value is -rho, so the rho values
// decide every pairwise vote ((0,1), (0,2), (1,2) in that order).
od::svm_model* VoteModel(const std::vector<int>& labels, const std::vector<double>& rho) {
  // The struct comes from new and its arrays from malloc, and the tests hand the result to
  // svm_free_and_destroy_model, so a new field must be allocated in the way that release expects.
  auto* model = new od::svm_model;
  model->param = Param(od::C_SVC, od::LINEAR);
  const int k = static_cast<int>(labels.size());
  model->nr_class = k;
  model->l = 0;
  model->dimension = 2;
  model->SV = static_cast<od::svm_node**>(std::malloc(sizeof(od::svm_node*)));
  // One coefficient row fewer than there are classes, as libsvm lays them out. With l = 0 no
  // coefficient is ever set; each row just gets a block of its own.
  model->sv_coef = static_cast<double**>(std::malloc(sizeof(double*) * (k - 1)));
  for (int i = 0; i < k - 1; ++i) model->sv_coef[i] = static_cast<double*>(std::malloc(sizeof(double)));
  // The caller must pass k * (k - 1) / 2 values, one for each pair: 3 for three classes, 136 for
  // seventeen.
  model->rho = static_cast<double*>(std::malloc(sizeof(double) * rho.size()));
  std::memcpy(model->rho, rho.data(), sizeof(double) * rho.size());
  model->label = static_cast<int*>(std::malloc(sizeof(int) * k));
  // Zeroed counts agree with l = 0: no class has a support vector.
  model->nSV = static_cast<int*>(std::calloc(k, sizeof(int)));
  for (int i = 0; i < k; ++i) model->label[i] = labels[i];
  return model;
}

// One row of the vote table. The expected list leaves out classes without votes, so three classes
// can give two entries.
struct VoteCase {
  const char* name;
  std::vector<int> labels;
  std::vector<double> rho;  // negative: the first class of the pair wins; 0 and positive: the second
  // Class label and vote count, most votes first; equal counts stay in the order of labels.
  std::vector<std::pair<int, double>> ranked;
};

TEST(SvmVotes, RankedListTable) {
  // In the cycle rows rho is -1, 1, -1: class 0 wins (0,1), class 2 wins (0,2) and class 1 wins
  // (1,2). Each has one vote, so only the tie rule settles the order. Labels 5, 3, 9 show that
  // this rule goes by position in the label array and not by label value.
  const std::vector<VoteCase> cases = {
      {"votes 2,1,0", {0, 1, 2}, {-1, -1, -1}, {{0, 2}, {1, 1}}},
      {"votes 0,1,2", {0, 1, 2}, {1, 1, 1}, {{2, 2}, {1, 1}}},
      {"cycle keeps label order", {0, 1, 2}, {-1, 1, -1}, {{0, 1}, {1, 1}, {2, 1}}},
      {"cycle, labels not ascending", {5, 3, 9}, {-1, 1, -1}, {{5, 1}, {3, 1}, {9, 1}}},
      {"a decision value of exactly 0 votes for the second", {0, 1, 2}, {0, 0, 0}, {{2, 2}, {1, 1}}},
  };
  for (const VoteCase& c : cases) {
    od::svm_model* model = VoteModel(c.labels, c.rho);
    // The point has no influence on the votes, since there are no support vectors to compare it
    // with.
    const od::svm_node x[] = {{1, 0.5}, {2, -0.5}, {-1, 0}};
    std::vector<od::_tClassValue> ranked;
    const double answer = od::svm_predict(model, x, ranked);
    // This has to stop the test on a mismatch, because the loop below indexes the expected list by
    // the size of the actual one.
    ASSERT_EQ(ranked.size(), c.ranked.size()) << c.name;
    for (size_t i = 0; i < ranked.size(); ++i) {
      EXPECT_EQ(ranked[i].class_id, c.ranked[i].first) << c.name;
      EXPECT_EQ(ranked[i].weight, c.ranked[i].second) << c.name;
    }
    EXPECT_EQ(answer, c.ranked[0].first) << c.name;
    od::svm_free_and_destroy_model(&model);
  }
}

// More than 16 classes of equal votes keep label order as well (a stable order).
TEST(SvmVotes, ManyTiedClassesStayInLabelOrder) {
  // 17 classes: class i beats class j when (j - i) is odd, which gives every class 8 votes.
  const int k = 17;
  // Labels fall from 100 to 84, so sorting ties by ascending label would be noticed.
  std::vector<int> labels;
  for (int i = 0; i < k; ++i) labels.push_back(100 - i);
  std::vector<double> rho;
  for (int i = 0; i < k; ++i) {
    // Pairs are pushed in the order (0,1), (0,2), ... (15,16), which is how rho is indexed. Class
    // 0 beats 1, 3, ... 15, and class 16 beats 0, 2, ... 14 because an even distance goes to the
    // second class; both have 8 votes.
    for (int j = i + 1; j < k; ++j) rho.push_back((j - i) % 2 == 1 ? -1 : 1);
  }
  od::svm_model* model = VoteModel(labels, rho);
  const od::svm_node x[] = {{-1, 0}};
  std::vector<od::_tClassValue> ranked;
  EXPECT_EQ(od::svm_predict(model, x, ranked), 100);
  ASSERT_EQ(ranked.size(), static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) {
    EXPECT_EQ(ranked[i].class_id, labels[i]);
    EXPECT_EQ(ranked[i].weight, 8);
  }
  od::svm_free_and_destroy_model(&model);
}

// Classification training empties every slot of the problem, including those of points that did
// not become support vectors. The null slots also keep the Problem destructor from freeing lists
// that now belong elsewhere.
TEST(SvmTrain, ClassificationTakesOverEveryList) {
  const Dataset data = Blobs(3, 15, 3, false, 3);
  Problem problem(data, true);
  const od::svm_parameter param = Param(od::C_SVC, od::RBF);
  od::svm_model* model = od::svm_train(&problem.prob, &param);
  for (int i = 0; i < problem.prob.l; ++i) EXPECT_EQ(problem.prob.x[i], nullptr) << i;
  // Without at least one support vector the comparison loop would pass without checking anything.
  ASSERT_GT(model->l, 0);
  ASSERT_NE(model->sv_indices, nullptr);
  // Each support vector is the training point its index names (the lists were moved, not copied).
  for (int i = 0; i < model->l; ++i) {
    // sv_indices counts from 1, so index 1 names data.x[0].
    const std::vector<double>& point = data.x[model->sv_indices[i] - 1];
    for (size_t d = 0; d < point.size(); ++d) EXPECT_EQ(model->SV[i][d].value, point[d]);
  }
  od::svm_free_and_destroy_model(&model);
  EXPECT_EQ(model, nullptr);
}

// Here ownership is split: lists of support vectors go to the model, and the others stay in the
// problem for its destructor to free. No list may end up on both sides.
TEST(SvmTrain, OneClassTakesOverOnlySupportVectors) {
  const Dataset data = Blobs(1, 30, 3, false, 4);
  Problem problem(data, true);
  od::svm_parameter param = Param(od::ONE_CLASS, od::RBF);
  od::svm_model* model = od::svm_train(&problem.prob, &param);
  std::set<int> supportSlots;
  for (int i = 0; i < model->l; ++i) supportSlots.insert(model->sv_indices[i] - 1);
  for (int i = 0; i < problem.prob.l; ++i) {
    // Comparing the two conditions for equality checks both directions: a support slot must be
    // null, and a null slot must be a support slot.
    EXPECT_EQ(problem.prob.x[i] == nullptr, supportSlots.count(i) == 1) << i;
  }
  od::svm_free_and_destroy_model(&model);
}

TEST(SvmTrain, FewerThanTwoClassesPredictMinusOne) {
  const od::svm_parameter param = Param(od::C_SVC, od::RBF);
  const od::svm_node x[] = {{1, 1.0}, {2, 2.0}, {-1, 0}};
  // Starts with a stale entry, so the emptiness check below shows that prediction clears the list
  // even when it has no class to report.
  std::vector<od::_tClassValue> ranked{{7, 1}};

  Problem empty(Dataset{}, true);
  od::svm_model* none = od::svm_train(&empty.prob, &param);
  EXPECT_EQ(none->nr_class, 0);
  EXPECT_EQ(none->l, 0);
  EXPECT_EQ(od::svm_predict(none, x, ranked), -1);
  EXPECT_TRUE(ranked.empty());

  // Six points of one class leave nothing to separate, so the model keeps no vectors, yet training
  // still takes over all six lists.
  Dataset single = Blobs(1, 6, 2, false, 5);
  Problem one(single, true);
  od::svm_model* model = od::svm_train(&one.prob, &param);
  EXPECT_EQ(model->nr_class, 1);
  EXPECT_EQ(model->l, 0);
  for (int i = 0; i < one.prob.l; ++i) EXPECT_EQ(one.prob.x[i], nullptr);
  ranked.push_back({7, 1});
  EXPECT_EQ(od::svm_predict(model, x, ranked), -1);
  EXPECT_TRUE(ranked.empty());
  od::svm_free_and_destroy_model(&none);
  od::svm_free_and_destroy_model(&model);
}

// Each case spoils a valid parameter set and expects the exact message. The gamma case uses the
// linear kernel and the degree case RBF, which do not use those values: the checks apply whatever
// the kernel is.
TEST(SvmParameters, CheckMessages) {
  Problem problem(Blobs(2, 5, 2, false, 6), true);
  struct Case {
    const char* message;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(od::svm_parameter&);
  };
  const std::vector<Case> cases = {
      {"unknown svm type", [](od::svm_parameter& p) { p.svm_type = 7; }},
      {"unknown kernel type", [](od::svm_parameter& p) { p.kernel_type = -1; }},
      {"gamma < 0", [](od::svm_parameter& p) { p.kernel_type = od::LINEAR, p.gamma = -1; }},
      {"degree of polynomial kernel < 0", [](od::svm_parameter& p) { p.kernel_type = od::RBF, p.degree = -1; }},
      {"cache_size <= 0", [](od::svm_parameter& p) { p.cache_size = 0; }},
      {"eps <= 0", [](od::svm_parameter& p) { p.eps = 0; }},
      {"C <= 0", [](od::svm_parameter& p) { p.C = 0; }},
      {"shrinking != 0 and shrinking != 1", [](od::svm_parameter& p) { p.shrinking = 2; }},
      {"one-class SVM probability output not supported yet",
       [](od::svm_parameter& p) { p.svm_type = od::ONE_CLASS, p.probability = 1; }},
  };
  for (const Case& c : cases) {
    od::svm_parameter param = Param(od::C_SVC, od::RBF);
    c.change(param);
    const char* message = od::svm_check_parameter(&problem.prob, &param);
    ASSERT_NE(message, nullptr) << c.message;
    EXPECT_STREQ(message, c.message);
  }
  // The unchanged set must pass; otherwise the messages above could not be put down to the
  // changes.
  const od::svm_parameter good = Param(od::C_SVC, od::RBF);
  EXPECT_EQ(od::svm_check_parameter(&problem.prob, &good), nullptr);
}

// Reads the log named after the local date as year, month and day without separators, plus the
// extension. The path is relative, which is why tests set g_sDefaultDir to the current directory.
std::string TodaysLog(const char* ext) {
  char name[32];
  const time_t now = time(nullptr);
  struct tm tmNow;
  localtime_r(&now, &tmNow);
  strftime(name, sizeof name, "%Y%m%d", &tmNow);
  return testutil::Slurp(std::string(name) + ext);
}

TEST(SvmCrossValidation, MoreFoldsThanVectorsIsLeaveOneOut) {
  g_sDefaultDir = ".";
  // Two classes of two points give four vectors, fewer than the ten folds asked for.
  Problem problem(Blobs(2, 2, 2, false, 9), true);
  // Copies of the list pointers: unlike training, cross-validation must leave each slot of the
  // problem holding the list it had before.
  std::vector<od::svm_node*> lists(problem.prob.x, problem.prob.x + problem.prob.l);
  const od::svm_parameter param = Param(od::C_SVC, od::LINEAR);
  // No label is -99, as Blobs numbers its classes 1 and 2, so a value left at -99 would mean a
  // vector that was never predicted.
  std::vector<double> target(4, -99);
  od::svm_cross_validation(&problem.prob, &param, 10, target.data());
  for (double t : target) EXPECT_NE(t, -99);
  for (int i = 0; i < problem.prob.l; ++i) EXPECT_EQ(problem.prob.x[i], lists[i]);
  EXPECT_NE(TodaysLog(".log").find("WARNING: # folds > # data"), std::string::npos);
}

TEST(SvmModelText, NullModelAndMissingFile) {
  EXPECT_EQ(od::svm_save_model("m.txt", nullptr), -2);
  EXPECT_NE(TodaysLog(".err").find("model is empty in svm_save_model"), std::string::npos);
  EXPECT_EQ(od::svm_load_model("absent.model"), nullptr);
}

// Text models the loader must refuse, each without reading out of bounds.
TEST(SvmModelText, CorruptFilesRejected) {
  g_sDefaultDir = ".";
  const std::string head = "svm_type c_svc\nkernel_type linear\n";
  // The smallest useful valid file: two classes with one vector each. Several cases below are cut
  // from it or extend it.
  const std::string good = head + "nr_class 2\ntotal_sv 2\nrho 0.5\nlabel 1 2\nnr_sv 1 1\nSV\n1 1:1 2:2 \n-1 1:-1 \n";
  struct Case {
    const char* name;
    std::string text;
    // Null where only the refusal matters and the stored message is not compared.
    const char* lastError;
  };
  // Counts depend on nr_class: three classes need three rho values and two coefficients per
  // vector. The case with fewer vectors drops the last 9 characters, exactly the second vector's
  // line with its newline, so one vector remains where total_sv says 2.
  const std::vector<Case> cases = {
      {"unknown svm type", "svm_type c_svx\nkernel_type linear\n", "ERROR: fscanf failed to read model"},
      {"unknown kernel", "svm_type c_svc\nkernel_type cubic\n", "ERROR: fscanf failed to read model"},
      {"unknown word", head + "colour red\n", "ERROR: fscanf failed to read model"},
      {"rho before nr_class", head + "rho 0.5\nnr_class 2\ntotal_sv 0\nSV\n", nullptr},
      {"negative nr_class", head + "nr_class -3\ntotal_sv 0\nSV\n", nullptr},
      {"rho count short", head + "nr_class 3\ntotal_sv 0\nrho 1 2\nlabel 1 2 3\nnr_sv 0 0 0\nSV\n", nullptr},
      {"nr_sv sum differs from total_sv", head + "nr_class 2\ntotal_sv 2\nrho 0.5\nlabel 1 2\nnr_sv 1 2\nSV\n1 1:1\n-1 1:1\n", nullptr},
      {"labels missing", head + "nr_class 2\ntotal_sv 0\nrho 0.5\nSV\n", nullptr},
      {"fewer vectors than total_sv", good.substr(0, good.size() - 9), nullptr},
      {"more vectors than total_sv", good + "1 3:3\n", nullptr},
      {"coefficient missing", head + "nr_class 3\ntotal_sv 1\nrho 1 2 3\nlabel 1 2 3\nnr_sv 1 0 0\nSV\n0.5\n", nullptr},
      {"node without colon", head + "nr_class 2\ntotal_sv 1\nrho 0.5\nlabel 1 2\nnr_sv 1 0\nSV\n1 1-1\n", nullptr},
      {"no SV line", head + "nr_class 2\ntotal_sv 0\nrho 0.5\nlabel 1 2\nnr_sv 0 0\n", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testutil::WriteFile("bad.model", c.text));
    EXPECT_EQ(od::svm_load_model("bad.model"), nullptr) << c.name;
    if (c.lastError != nullptr) {
      EXPECT_EQ(GetLastErrorMessage(), c.lastError) << c.name;
    }
  }
  // The uncut text must load, which shows that the cases derived from it fail because of their
  // change.
  ASSERT_TRUE(testutil::WriteFile("good.model", good));
  od::svm_model* model = od::svm_load_model("good.model");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->free_sv, 1);
  // The header has no line for the dimension; 2 comes from the nodes of the vectors.
  EXPECT_EQ(model->dimension, 2);
  od::svm_free_and_destroy_model(&model);
}

TEST(SvmModelText, UnknownTypeMessagesInOrder) {
  g_sDefaultDir = ".";
  ASSERT_TRUE(testutil::WriteFile("bad.model", "svm_type c_svx\n"));
  EXPECT_EQ(od::svm_load_model("bad.model"), nullptr);
  // The specific reason must be logged before the general failure, so the second search starts
  // where the first one matched. The last error message keeps the general one.
  const std::string err = TodaysLog(".err");
  const size_t first = err.find("unknown svm type.");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(err.find("ERROR: fscanf failed to read model", first), std::string::npos);
  EXPECT_EQ(GetLastErrorMessage(), "ERROR: fscanf failed to read model");
}

}  // namespace
