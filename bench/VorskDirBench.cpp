// The keyword-scan library's directory scan (VK_ScanDir, per-line result files, merge included):
// files per second on 1, 4 and 8 worker threads, in one run. The library is loaded from the build's
// libs folder with dlopen, as clients load it, started on a private copy of build/Data with a keyword
// list of words from the news fixtures; the tree holds every paragraph of the tests' news fixtures as
// a text file of its own, in nested folders, plus the document-extraction fixtures (DOCX, ODT,
// PDF, Word 97, spreadsheet, slides).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchUtil.h"

namespace {

namespace fs = std::filesystem;

using InitFn = int (*)(const char*, int, const char*);
using ImportFn = int (*)(const char*, bool, bool, int);
using ScanDirFn = int (*)(const char*, const char*, const char*, int, int, int);

char g_sRoot[] = "/tmp/vorskbenchXXXXXX";

struct Setup {
  ScanDirFn scanDir = nullptr;
  std::string tree;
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
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(benchutil::BuildDir() + "/Data"))
      fs::create_symlink(entry.path(), data + "/" + entry.path().filename().string());
    // The tree: one file per paragraph of the news fixtures, 20 to a folder.
    s.tree = root + "/tree";
    int n = 0;
    for (const char* name : {"news-grain", "news-spring", "news-tibet"}) {
      const std::string text =
          benchutil::Slurp(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/analysis/" + name + ".txt");
      size_t pos = 0;
      while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string para = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (para.size() < 20) continue;
        const std::string dir = s.tree + "/d" + std::to_string(n / 20);
        fs::create_directories(dir);
        if (FILE* fp = std::fopen((dir + "/p" + std::to_string(n++) + ".txt").c_str(), "wb")) {
          std::fwrite(para.data(), 1, para.size(), fp);
          std::fclose(fp);
        }
      }
    }
    fs::create_directories(s.tree + "/docs");
    for (const auto& entry : fs::directory_iterator(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/docextract")) {
      if (entry.is_regular_file() && entry.path().extension() != ".sh") fs::copy(entry.path(), s.tree + "/docs");
    }
    if (n < 20) {
      s.error = "the news fixtures are missing";
      return s;
    }
    void* lib = dlopen((benchutil::BuildDir() + "/libs/libVorskAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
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
    if (FILE* fp = std::fopen(list.c_str(), "wb")) {
      const char* words[] = {"经济 经济 3", "发展 经济 2", "政府 政治 2", "粮食 农业 3", "农民 农业 2",
                             "改革 政治 2", "人民 社会 1", "国家 政治 1", "企业 经济 2", "市场 经济 2",
                             "西藏 地区 3", "春节 节日 2", "群众 社会 1", "建设 经济 1", "收购 农业 2"};
      for (const char* w : words) std::fprintf(fp, "%s 0\n", w);
      std::fclose(fp);
    }
    if (import(list.c_str(), true, false, 0) <= 0) {
      s.error = "the keyword list did not import";
      return s;
    }
    s.scanDir = reinterpret_cast<ScanDirFn>(dlsym(lib, "VK_ScanDir"));
    s.results = root + "/results";
    return s;
  }();
  return setup;
}

void BM_ScanDir(benchmark::State& state) {
  const Setup& s = Prepare();
  if (s.scanDir == nullptr) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const int nThreads = static_cast<int>(state.range(0));
  int64_t files = 0;
  for (auto _ : state) {
    benchutil::QuietStdout quiet;
    files += s.scanDir(s.tree.c_str(), s.results.c_str(), nullptr, nThreads, 0, 0);
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanDir)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
