// The keyword-scan library's directory scan (VK_ScanDir, per-line result files, merge included):
// files per second on 1, 4 and 8 worker threads, in one run. The library is loaded from the build's
// libs folder with dlopen, as clients load it, and started in UTF-8 on a private copy of build/Data
// with a keyword list of the 1,000 most frequent nouns of the 1998 corpus month (20 classes). The
// tree: 400 text files of 6 corpus paragraphs each (UTF-8), 40 to a folder, plus the
// document-extraction fixtures (DOCX, ODT, PDF, Word 97, spreadsheet, slides).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "ZipPackage.h"
#include "base/IconvConvert.h"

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
    // The corpus paragraphs as plain UTF-8 text, and the counts of their nouns.
    CZipPackage pack;
    std::string corpus;
    if (!pack.Open(std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip") || !pack.ReadPart("199801.txt", corpus)) {
      s.error = "the 1998 corpus is missing";
      return s;
    }
    std::vector<std::string> paragraphs;
    std::map<std::string, int> nouns;
    std::istringstream in(corpus);
    for (std::string line; paragraphs.size() < 2400 && std::getline(in, line);) {
      const std::string plain = benchutil::CorpusPlainLine(line, [&](const std::string& w, const std::string& tag) {
        if (tag == "n" && w.size() >= 4) ++nouns[w];
      });
      std::string utf8;
      if (plain.size() > 20 && ConvertCodeSet(plain, "GB18030", "UTF-8", utf8)) paragraphs.push_back(utf8);
    }
    s.tree = root + "/tree";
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
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& noun : nouns) ranked.emplace_back(-noun.second, noun.first);
    std::sort(ranked.begin(), ranked.end());
    ranked.resize(std::min<size_t>(ranked.size(), 1000));
    if (FILE* fp = std::fopen(list.c_str(), "wb")) {
      for (size_t i = 0; i < ranked.size(); ++i) {
        std::string utf8;
        ConvertCodeSet(ranked[i].second, "GB18030", "UTF-8", utf8);
        std::fprintf(fp, "%s c%zu %zu 0\n", utf8.c_str(), i % 20, 1 + i % 5);
      }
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
