// Generated data sets for the support-vector tests, node lists in the module's ownership rules,
// and running libsvm's own tools out of process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "svm.h"

namespace svmtest {

// Dense points with labels (or targets); zero values are left out of sparse node lists.
struct Dataset {
  std::vector<std::vector<double>> x;
  std::vector<double> y;
};

// Deterministic generator (no std:: distribution, so every platform draws the same numbers).
class Lcg {
 public:
  explicit Lcg(uint64_t seed) : m_state(seed) {}
  double Uniform() {  // [0, 1)
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(m_state >> 11) / 9007199254740992.0;
  }

 private:
  uint64_t m_state;
};

// Values rounded to 4 decimals, so that libsvm's text files ("%.8g") hold them exactly.
inline double Round4(double v) { return static_cast<double>(static_cast<long long>(v * 10000 + (v < 0 ? -0.5 : 0.5))) / 10000; }

// `classes` blobs in `dim` dimensions, `per` points each; with `sparse`, about a third of the values
// are set to zero. Labels are 1..classes (shuffled order of first appearance).
Dataset Blobs(int classes, int per, int dim, bool sparse, uint64_t seed);
// Targets of a noisy linear function, for regression.
Dataset Regression(int count, int dim, uint64_t seed);
// The linear kernel matrix of a data set against `basis`, in libsvm's precomputed form: node 0
// holds the 1-based serial number, node i the kernel value with basis point i.
Dataset Precomputed(const Dataset& data, const Dataset& basis);

// A malloc'd node list of a point (every value when dense, only nonzero ones otherwise; a
// precomputed point keeps index 0).
od::svm_node* Nodes(const std::vector<double>& point, bool dense, bool precomputed = false);
// A problem that owns malloc'd lists (the module takes them over in training); frees what is left.
struct Problem {
  od::svm_problem prob;
  Problem(const Dataset& data, bool dense, bool precomputed = false);
  ~Problem();
  Problem(const Problem&) = delete;
  Problem& operator=(const Problem&) = delete;
};

// libsvm's text form of a data set ("label index:value ...").
std::string LibsvmText(const Dataset& data, bool dense, bool precomputed = false);

// Runs a program with an argument vector, its standard output sent to sOutput; the exit status,
// or -1.
int Run(const std::vector<std::string>& argv, const std::string& sOutput = "/dev/null");
// Lines of a text file as doubles.
std::vector<double> ReadNumbers(const std::string& path);

// Parameters with libsvm's tool defaults, changed where the case says.
od::svm_parameter Param(int svm_type, int kernel_type);

}  // namespace svmtest
