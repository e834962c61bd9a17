// Training and classification speed of the classifier's support-vector machine beside libsvm's own
// tools, on the same vectors: files in libsvm's text form written by `ordane_eval vectors` (see
// bench/ordane_speed.sh), named by ORDANE_BENCH_DIR as vectors-<count>.libsvm.
//
//   OdTrainDense/N    od::svm_train as the classifier calls it: dense node lists over all features
//   OdTrainSparse/N   the same vectors as sparse lists (what svm-train reads)
//   SvmTrainTool/N    svm-train with the classifier's parameters, one process per run
//   OdPredictDense/N  classifications of the N training vectors by the dense model, per second
//   SvmPredictTool/N  svm-predict over the same file, per second (process start included)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SVMTextClassifier.h"
#include "svm.h"

// POSIX leaves this declaration to the program. Run passes it on so that the tools start with the
// benchmark's own environment.
extern char** environ;

namespace {

// One parsed vector file: y[i] is the label of sparse[i], each sparse list ends with a node of
// index -1, and dimension is the largest feature index found in the file.
struct Vectors {
  std::vector<double> y;
  std::vector<std::vector<od::svm_node>> sparse;
  int dimension = 0;
};

std::string FileOf(int count) {
  const char* dir = std::getenv("ORDANE_BENCH_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/vectors-" + std::to_string(count) + ".libsvm";
}

// Parses a file once per count and keeps the result, so repeated calls cost no file reading. A
// file that cannot be opened gives an empty entry, which is kept too; callers test y.empty(). The
// reference points into a growing vector, so it holds only until a Load with a new count.
const Vectors& Load(int count) {
  static std::vector<std::pair<int, Vectors>> cache;
  for (const auto& entry : cache) {
    if (entry.first == count) return entry.second;
  }
  Vectors v;
  std::ifstream in(FileOf(count));
  // The line "1 3:0.5 7:2" gives label 1, the nodes {3, 0.5}, {7, 2}, {-1, 0}, and raises
  // dimension to at least 7.
  for (std::string line; std::getline(in, line);) {
    std::istringstream tokens(line);
    double label;
    tokens >> label;
    v.y.push_back(label);
    std::vector<od::svm_node> nodes;
    for (std::string t; tokens >> t;) {
      const size_t colon = t.find(':');
      nodes.push_back({std::atoi(t.substr(0, colon).c_str()), std::atof(t.substr(colon + 1).c_str())});
      v.dimension = std::max(v.dimension, nodes.back().index);
    }
    nodes.push_back({-1, 0});
    v.sparse.push_back(std::move(nodes));
  }
  cache.emplace_back(count, std::move(v));
  return cache.back().second;
}

// Builds one malloc'd node list, which the caller must release with std::free or hand over to the
// trainer. With dimension 4, the sparse list {2, 0.5}, {-1, 0} becomes the dense {1, 0}, {2, 0.5},
// {3, 0}, {4, 0}, {-1, 0}; the sparse form is copied with its terminator.
od::svm_node* List(const std::vector<od::svm_node>& sparse, int dimension, bool dense) {
  const size_t n = dense ? static_cast<size_t>(dimension) + 1 : sparse.size();
  auto* nodes = static_cast<od::svm_node*>(std::malloc(n * sizeof(od::svm_node)));
  if (!dense) {
    std::copy(sparse.begin(), sparse.end(), nodes);
    return nodes;
  }
  for (int i = 0; i < dimension; ++i) nodes[i] = {i + 1, 0};
  for (const od::svm_node& s : sparse) {
    // Feature indices count from 1 and array slots from 0. The test skips the terminator, whose
    // index -1 would write before the array.
    if (s.index > 0) nodes[s.index - 1].value = s.value;
  }
  nodes[dimension] = {-1, 0};
  return nodes;
}

// Builds new lists on every call, because svm_train keeps those it is given. The arrays y and x
// are local and end with the call; only the node lists they point to pass on.
od::svm_model* Train(const Vectors& v, bool dense) {
  od::svm_problem prob;
  prob.l = static_cast<int>(v.y.size());
  prob.dimension = v.dimension;
  std::vector<double> y = v.y;
  std::vector<od::svm_node*> x;
  for (const auto& s : v.sparse) x.push_back(List(s, v.dimension, dense));
  prob.y = y.data();
  prob.x = x.data();
  const od::svm_parameter param = CSVMTextClassifier::TrainingParameters();
  return od::svm_train(&prob, &param);  // takes the lists over
}

// Swallows the trainer's progress text, so that printing neither clutters the report nor adds to
// the measured time.
void Quiet(const char*) {}

// Runs a program found through PATH with its standard output discarded, and waits for it. Returns
// its exit code, or -1 if it could not be started or was ended by a signal. The argument pointers
// refer to the caller's strings, which outlive the wait.
int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The timed loop covers building the node lists and freeing the model as well as the training
// itself; parsing the file stays outside it.
void OdTrain(benchmark::State& state, bool dense) {
  od::svm_set_print_string_function(&Quiet);
  const Vectors& v = Load(static_cast<int>(state.range(0)));
  if (v.y.empty()) return state.SkipWithError("no vectors: run bench/ordane_speed.sh");
  for (auto _ : state) {
    od::svm_model* model = Train(v, dense);
    benchmark::DoNotOptimize(model->l);
    od::svm_free_and_destroy_model(&model);
  }
  state.counters["docs"] = static_cast<double>(v.y.size());
}
void OdTrainDense(benchmark::State& state) { OdTrain(state, true); }
void OdTrainSparse(benchmark::State& state) { OdTrain(state, false); }

void SvmTrainTool(benchmark::State& state) {
  const std::string file = FileOf(static_cast<int>(state.range(0)));
  // Loaded only to find out whether the file has vectors; the tool reads the file itself.
  if (Load(static_cast<int>(state.range(0))).y.empty()) return state.SkipWithError("no vectors");
  for (auto _ : state) {
    // These options are written out by hand, so a change to
    // CSVMTextClassifier::TrainingParameters() has to be repeated here and in SvmPredictTool for
    // the comparison to hold.
    if (Run({"svm-train", "-q", "-s", "0", "-t", "0", "-c", "1", "-e", "0.001", "-m", "100",
             file, "bench-tool.model"}) != 0) {
      return state.SkipWithError("svm-train failed");
    }
  }
}

void OdPredictDense(benchmark::State& state) {
  od::svm_set_print_string_function(&Quiet);
  const Vectors& v = Load(static_cast<int>(state.range(0)));
  if (v.y.empty()) return state.SkipWithError("no vectors");
  od::svm_model* model = Train(v, true);
  std::vector<od::svm_node*> x;
  // The queries need lists of their own, since Train gave its lists away; they are freed below,
  // apart from the model.
  for (const auto& s : v.sparse) x.push_back(List(s, v.dimension, true));
  std::vector<od::_tClassValue> ranked;
  for (auto _ : state) {
    for (od::svm_node* nodes : x) benchmark::DoNotOptimize(od::svm_predict(model, nodes, ranked));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * x.size()));
  for (od::svm_node* nodes : x) std::free(nodes);
  od::svm_free_and_destroy_model(&model);
}

void SvmPredictTool(benchmark::State& state) {
  const std::string file = FileOf(static_cast<int>(state.range(0)));
  const Vectors& v = Load(static_cast<int>(state.range(0)));
  if (v.y.empty()) return state.SkipWithError("no vectors");
  // Trains before the timed loop, so the model file matches this count even if SvmTrainTool last
  // wrote it for another.
  Run({"svm-train", "-q", "-s", "0", "-t", "0", "-c", "1", "-e", "0.001", "-m", "100", file,
       "bench-tool.model"});
  for (auto _ : state) {
    if (Run({"svm-predict", "-q", file, "bench-tool.model", "bench-tool.out"}) != 0) {
      return state.SkipWithError("svm-predict failed");
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.y.size()));
}

}  // namespace

// The dense forms of 10,000 documents take many minutes; `ordane_eval vectors` times them through
// the library (OD_Train, OD_Classify).
BENCHMARK(OdTrainDense)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OdTrainSparse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The work happens in a child process, which this process's CPU time does not include, so
// wall-clock time is the measure.
BENCHMARK(SvmTrainTool)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(OdPredictDense)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SvmPredictTool)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
