/*
 * Builds repeatable data sets, turns them into the malloc'd node lists that training consumes, and
 * runs external programs whose numeric output can be read back. Blobs and Regression draw from a
 * seeded Lcg, so the order of the draws is part of the result. Their sets, or the kernel rows
 * Precomputed makes of them, go through Nodes into a Problem or through LibsvmText into text, with
 * the same indexing in both. Training sets the slots it takes over to null, and Problem frees the
 * rest.
 */
#include "SvmTestUtil.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

extern char** environ;

namespace svmtest {

// Centres lie in [-2, 2) and points within about 0.8 of them per coordinate. Sparse mode draws
// once more per value, so the same seed gives different points in the two modes.
Dataset Blobs(int classes, int per, int dim, bool sparse, uint64_t seed) {
  Lcg rng(seed);
  std::vector<std::vector<double>> centres(static_cast<size_t>(classes));
  for (auto& c : centres) {
    for (int d = 0; d < dim; ++d) c.push_back(rng.Uniform() * 4 - 2);
  }
  Dataset data;
  for (int i = 0; i < classes * per; ++i) {
    // Classes interleave, the second class first, so that labels are not in ascending order.
    const int cls = (i + 1) % classes;
    std::vector<double> point;
    for (int d = 0; d < dim; ++d) {
      double v = Round4(centres[cls][d] + (rng.Uniform() - 0.5) * 1.6);
      if (sparse && rng.Uniform() < 0.33) v = 0;
      point.push_back(v);
    }
    data.x.push_back(point);
    data.y.push_back(cls + 1);
  }
  return data;
}

// The target is 0.5 + 0.3 * x1 + 0.6 * x2 + ... over the rounded coordinates, with noise of up to
// 0.05 either way.
Dataset Regression(int count, int dim, uint64_t seed) {
  Lcg rng(seed);
  Dataset data;
  for (int i = 0; i < count; ++i) {
    std::vector<double> point;
    double target = 0.5;
    for (int d = 0; d < dim; ++d) {
      point.push_back(Round4(rng.Uniform() * 2 - 1));
      target += (d + 1) * 0.3 * point.back();
    }
    data.x.push_back(point);
    data.y.push_back(Round4(target + (rng.Uniform() - 0.5) * 0.1));
  }
  return data;
}

Dataset Precomputed(const Dataset& data, const Dataset& basis) {
  Dataset out;
  out.y = data.y;
  for (size_t i = 0; i < data.x.size(); ++i) {
    std::vector<double> row{static_cast<double>(i + 1)};
    for (const auto& b : basis.x) {
      double dot = 0;
      for (size_t d = 0; d < b.size(); ++d) dot += data.x[i][d] * b[d];
      row.push_back(Round4(dot));
    }
    out.x.push_back(row);
  }
  return out;
}

// Sized for all values plus the terminator with index -1. Indices start at 1, or at 0 for
// precomputed rows, whose zeros are kept.
od::svm_node* Nodes(const std::vector<double>& point, bool dense, bool precomputed) {
  auto* nodes = static_cast<od::svm_node*>(std::malloc((point.size() + 1) * sizeof(od::svm_node)));
  size_t n = 0;
  for (size_t d = 0; d < point.size(); ++d) {
    if (!dense && !precomputed && point[d] == 0) continue;
    nodes[n++] = {precomputed ? static_cast<int>(d) : static_cast<int>(d + 1), point[d]};
  }
  nodes[n] = {-1, 0};
  return nodes;
}

Problem::Problem(const Dataset& data, bool dense, bool precomputed) {
  prob.l = static_cast<int>(data.x.size());
  prob.dimension = data.x.empty() ? 0 : static_cast<int>(data.x[0].size());
  // The extra element keeps the size above zero for an empty data set.
  prob.y = static_cast<double*>(std::malloc((data.y.size() + 1) * sizeof(double)));
  prob.x = static_cast<od::svm_node**>(std::malloc((data.x.size() + 1) * sizeof(od::svm_node*)));
  for (size_t i = 0; i < data.x.size(); ++i) {
    prob.y[i] = data.y[i];
    prob.x[i] = Nodes(data.x[i], dense, precomputed);
  }
}

Problem::~Problem() {
  // Slots taken over by training are null, and free ignores null.
  for (int i = 0; i < prob.l; ++i) std::free(prob.x[i]);
  std::free(prob.x);
  std::free(prob.y);
}

std::string LibsvmText(const Dataset& data, bool dense, bool precomputed) {
  std::ostringstream out;
  out.precision(17);
  for (size_t i = 0; i < data.x.size(); ++i) {
    out << data.y[i];
    for (size_t d = 0; d < data.x[i].size(); ++d) {
      if (!dense && !precomputed && data.x[i][d] == 0) continue;
      out << ' ' << (precomputed ? d : d + 1) << ':' << data.x[i][d];
    }
    out << '\n';
  }
  return out.str();
}

// Waits for the child to finish; a failed start or a death by signal gives -1.
int Run(const std::vector<std::string>& argv, const std::string& sOutput) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, sOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<double> ReadNumbers(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> out;
  std::string line;
  while (std::getline(in, line)) {
    // Lines starting with anything but a digit or sign are skipped; of the others only the first
    // number counts, so "1 0.3 0.7" yields 1.
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-' || line[0] == '+')) {
      out.push_back(std::strtod(line.c_str(), nullptr));
    }
  }
  return out;
}

od::svm_parameter Param(int svm_type, int kernel_type) {
  od::svm_parameter p{};
  p.svm_type = svm_type;
  p.kernel_type = kernel_type;
  p.degree = 3;
  p.gamma = 0.25;
  p.coef0 = 0;
  p.cache_size = 100;
  p.C = 1;
  p.eps = 1e-3;
  p.nu = 0.5;
  p.p = 0.1;
  p.shrinking = 1;
  p.probability = 0;
  return p;
}

}  // namespace svmtest
