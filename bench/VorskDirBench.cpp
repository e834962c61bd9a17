// The keyword-scan library's directory scan (VK_ScanDir, per-line result files, merge included):
// files per second on 1, 4 and 8 worker threads, in one run. The library is loaded from the build's
// libs folder with dlopen, as clients load it (VORSK_LIB names another build of it, for before and
// after figures), and started in UTF-8 on a private copy of build/Data with a keyword list of the
// 2,000 most frequent nouns of the 1998 corpus month (20 classes). The trees:
//   BM_ScanDir       400 text files of 6 corpus paragraphs each (UTF-8), 40 to a folder, plus the
//                    document-extraction fixtures (DOCX, ODT, PDF, Word 97, spreadsheet, slides);
//   BM_ScanDirMonth  the whole month as files of 20 paragraphs (mode 0), beside
//   BM_TextScansMonth the same paragraphs through VK_ScanDetail mode 0, one call a paragraph: the
//                    text-scan time a directory scan is measured against;
//   BM_TextScansMonthThreads the same calls from 1, 2, 4 and 8 threads, each on an instance of its
//                    own (as a client scanning on several threads does), taking paragraphs in runs
//                    of 16: how text scans scale, beside how directory scans do.
// Every case also reports the process's CPU seconds (all threads): on a loaded machine the wall
// clock says little about scaling, the CPU time and the wall clock side by side do.
// Every case is measured warm and from the same start: the trees are on the disk before the first
// case (a directory scan syncs its file system, which would otherwise write the freshly made trees
// on the first case's time), small directory scans on 1 and 8 threads and a round of text scans
// have run before any case (first-call costs of the library, the extractor and the core's worker
// pool, the page cache), and each scan
// writes into a result folder of its own that is emptied before it, outside the time (a folder
// left over from an earlier case could hold results or a table the scan would merge or replace).
// VORSK_KEEP_RESULTS=<folder> keeps a copy of each directory-scan case's last result folder there
// (Result.xls and the reports), to compare two builds' tables byte for byte.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "VorskMonth.h"

namespace {

namespace fs = std::filesystem;

using InitFn = int (*)(const char*, int, const char*);
using ImportFn = int (*)(const char*, bool, bool, int);
using ScanDirFn = int (*)(const char*, const char*, const char*, int, int, int);
using ScanDetailFn = const char* (*)(const char*, int, int);
using NewInstanceFn = int (*)(int);
using DeleteInstanceFn = int (*)(int);

char g_sRoot[] = "/tmp/vorskbenchXXXXXX";

struct Setup {
  ScanDirFn scanDir = nullptr;
  ScanDetailFn scanDetail = nullptr;
  NewInstanceFn newInstance = nullptr;
  DeleteInstanceFn deleteInstance = nullptr;
  std::string tree;
  std::string month;
  std::vector<std::string> paragraphs;  // the whole month, UTF-8
  size_t nMonthBytes = 0;
  std::string results;
  std::string error;
};

const Setup& Prepare() {
  static const Setup setup = [] {
    Setup s;
    if (mkdtemp(g_sRoot) == nullptr) {
      s.error = "cannot make a temporary folder";
      return s;
    }
    std::atexit([] { fs::remove_all(g_sRoot); });
    const std::string root = g_sRoot;
    const std::string data = root + "/start/Data";
    benchutil::LinkBuildData(data);
    // The corpus paragraphs as plain UTF-8 text, and the counts of their nouns.
    vorskmonth::Month month = vorskmonth::ReadMonth(20);
    if (!month.error.empty()) {
      s.error = month.error;
      return s;
    }
    std::vector<std::string> paragraphs = month.paragraphs;
    s.tree = root + "/tree";
    s.month = root + "/month";
    for (size_t i = 0; i < paragraphs.size(); i += 20) {
      const size_t n = i / 20;
      const std::string dir = s.month + "/d" + std::to_string(n / 100);
      fs::create_directories(dir);
      if (FILE* fp = std::fopen((dir + "/m" + std::to_string(n) + ".txt").c_str(), "wb")) {
        for (size_t k = i; k < std::min(i + 20, paragraphs.size()); ++k) std::fprintf(fp, "%s\n", paragraphs[k].c_str());
        std::fclose(fp);
      }
    }
    for (const std::string& p : paragraphs) s.nMonthBytes += p.size() + 1;
    s.paragraphs = paragraphs;
    paragraphs.resize(std::min<size_t>(paragraphs.size(), 2400));
    for (size_t i = 0; i + 6 <= paragraphs.size(); i += 6) {
      const size_t n = i / 6;
      const std::string dir = s.tree + "/d" + std::to_string(n / 40);
      fs::create_directories(dir);
      if (FILE* fp = std::fopen((dir + "/p" + std::to_string(n) + ".txt").c_str(), "wb")) {
        for (size_t k = i; k < i + 6; ++k) std::fprintf(fp, "%s\n", paragraphs[k].c_str());
        std::fclose(fp);
      }
    }
    fs::create_directories(s.tree + "/docs");
    for (const auto& entry : fs::directory_iterator(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/docextract")) {
      if (entry.is_regular_file() && entry.path().extension() != ".sh") fs::copy(entry.path(), s.tree + "/docs");
    }
    const char* sLib = std::getenv("VORSK_LIB");
    void* lib = dlopen(sLib != nullptr && sLib[0] != 0 ? sLib : (benchutil::BuildDir() + "/libs/libVorskAPI.so").c_str(),
                       RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      s.error = "libVorskAPI.so is not built";
      return s;
    }
    const auto init = reinterpret_cast<InitFn>(dlsym(lib, "VK_Init"));
    const auto import = reinterpret_cast<ImportFn>(dlsym(lib, "VK_ImportUserDict"));
    if (init((root + "/start").c_str(), 1, nullptr) != 1) {
      s.error = "VK_Init failed";
      return s;
    }
    const std::string list = root + "/keywords.txt";
    vorskmonth::WriteNounList(month.nouns, list);
    if (import(list.c_str(), true, false, 0) <= 0) {
      s.error = "the keyword list did not import";
      return s;
    }
    s.scanDir = reinterpret_cast<ScanDirFn>(dlsym(lib, "VK_ScanDir"));
    s.scanDetail = reinterpret_cast<ScanDetailFn>(dlsym(lib, "VK_ScanDetail"));
    s.newInstance = reinterpret_cast<NewInstanceFn>(dlsym(lib, "VK_NewInstance"));
    s.deleteInstance = reinterpret_cast<DeleteInstanceFn>(dlsym(lib, "VK_DeleteInstance"));
    s.results = root + "/results";
    // The trees go to the disk now, not during the first scan's sync of the file system.
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      syncfs(fd);
      close(fd);
    }
    // Warm-up, outside every case: directory scans of one folder of the month on 1 and 8 threads
    // (the core's pool of workers grows to one a thread on the first scan that needs them) and a
    // round of text scans.
    for (int nThreads : {1, 8}) {
      benchutil::QuietStdout quiet;
      s.scanDir((s.month + "/d0").c_str(), (root + "/warmup").c_str(), nullptr, nThreads, 0, 0);
      fs::remove_all(root + "/warmup");
    }
    for (size_t i = 0; i < std::min<size_t>(s.paragraphs.size(), 2000); ++i) s.scanDetail(s.paragraphs[i].c_str(), 0, 0);
    return s;
  }();
  return setup;
}

// The CPU seconds of the whole process so far (every thread).
double ProcessCpuSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Counts the process's CPU seconds from its making to the report.
class CpuCounter {
 public:
  CpuCounter() : m_start(ProcessCpuSeconds()) {}
  void Report(benchmark::State& state) const {
    state.counters["cpu_s"] = benchmark::Counter(ProcessCpuSeconds() - m_start, benchmark::Counter::kAvgIterations);
  }

 private:
  double m_start;
};

// Scans a tree into a result folder, as often as the benchmark asks.
void ScanTree(benchmark::State& state, const std::string& tree, const std::string& results) {
  const Setup& s = Prepare();
  if (s.scanDir == nullptr) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const int nThreads = static_cast<int>(state.range(0));
  int64_t files = 0;
  const std::string folder = results + "_" + std::to_string(nThreads);
  const CpuCounter cpu;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
    benchutil::QuietStdout quiet;
    files += s.scanDir(tree.c_str(), folder.c_str(), nullptr, nThreads, 0, 0);
  }
  cpu.Report(state);
  // VORSK_KEEP_RESULTS names a folder that keeps a copy of each case's last result folder (the
  // table and reports), to compare two builds' output.
  if (const char* sKeep = std::getenv("VORSK_KEEP_RESULTS"); sKeep != nullptr && sKeep[0] != 0) {
    std::error_code error;
    const fs::path to = fs::path(sKeep) / fs::path(folder).filename();
    fs::remove_all(to, error);
    fs::create_directories(sKeep, error);
    fs::copy(folder, to, fs::copy_options::recursive, error);
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_ScanDir(benchmark::State& state) { ScanTree(state, Prepare().tree, Prepare().results); }
BENCHMARK(BM_ScanDir)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanDirMonth(benchmark::State& state) {
  const Setup& s = Prepare();
  ScanTree(state, s.month, s.results + "_month");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.nMonthBytes));
}
BENCHMARK(BM_ScanDirMonth)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TextScansMonth(benchmark::State& state) {
  const Setup& s = Prepare();
  if (s.scanDetail == nullptr) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  size_t nHits = 0;
  const CpuCounter cpu;
  for (auto _ : state) {
    for (const std::string& p : s.paragraphs) {
      const char* sAnswer = s.scanDetail(p.c_str(), 0, 0);
      nHits += sAnswer != nullptr && sAnswer[0] != 0;
    }
  }
  cpu.Report(state);
  benchmark::DoNotOptimize(nHits);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.nMonthBytes));
}
BENCHMARK(BM_TextScansMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TextScansMonthThreads(benchmark::State& state) {
  const Setup& s = Prepare();
  if (s.scanDetail == nullptr || s.newInstance == nullptr || s.deleteInstance == nullptr) {
    state.SkipWithError(s.error.empty() ? "VK_NewInstance is missing" : s.error.c_str());
    return;
  }
  const int nThreads = static_cast<int>(state.range(0));
  const size_t kRun = 16;
  // The instances are made before the clock starts: a client makes them once.
  std::vector<int> handles;
  for (int t = 0; t < nThreads; ++t) handles.push_back(s.newInstance(0));
  if (std::find(handles.begin(), handles.end(), -1) != handles.end()) {
    state.SkipWithError("VK_NewInstance failed");
    return;
  }
  std::atomic<size_t> nHits{0};
  const CpuCounter cpu;
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    auto scan = [&](int handle) {
      size_t n = 0;
      for (size_t i = next.fetch_add(kRun); i < s.paragraphs.size(); i = next.fetch_add(kRun)) {
        for (size_t k = i; k < std::min(i + kRun, s.paragraphs.size()); ++k) {
          const char* sAnswer = s.scanDetail(s.paragraphs[k].c_str(), 0, handle);
          n += sAnswer != nullptr && sAnswer[0] != 0;
        }
      }
      nHits += n;
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < nThreads; ++t) threads.emplace_back(scan, handles[static_cast<size_t>(t)]);
    scan(handles[0]);
    for (std::thread& t : threads) t.join();
  }
  cpu.Report(state);
  for (const int handle : handles) s.deleteInstance(handle);
  state.counters["hits"] = static_cast<double>(nHits.load());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.nMonthBytes));
}
BENCHMARK(BM_TextScansMonthThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
