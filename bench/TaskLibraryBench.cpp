// The task libraries' main calls beside the core's plain segmentation, in one run: MB/s of GBK
// news text. The libraries are loaded from the build's libs folder with dlopen, as clients load
// them, each with its own core started on build/Data; the plain segmentation is the processor's
// record segmentation on the same text.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "BenchUtil.h"
#include "CodeConvert.h"
#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "ProcessorTables.h"

namespace {

// The news fixtures of the tests, one document per paragraph line, in GBK.
const std::vector<std::string>& Documents() {
  static const std::vector<std::string> docs = [] {
    std::vector<std::string> out;
    for (const char* name : {"news-grain", "news-spring", "news-tibet"}) {
      const std::string text = benchutil::Slurp(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/analysis/" + name + ".txt");
      size_t pos = 0;
      while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string gbk;
        UTF8ToANSI(text.substr(pos, eol - pos).c_str(), gbk);
        if (gbk.size() > 20) out.push_back(gbk);
        pos = eol + 1;
      }
    }
    return out;
  }();
  return docs;
}

// A task library opened once for the program, or null.
void* Library(const char* sName) {
  const std::string path = benchutil::BuildDir() + "/libs/lib" + sName + ".so";
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
void OverDocuments(benchmark::State& state, Fn fn) {
  const std::vector<std::string>& docs = Documents();
  if (docs.size() < 2) {
    state.SkipWithError("the news fixtures are missing");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < docs.size(); ++i) bytes += fn(docs[i], docs[(i + 1) % docs.size()]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_PlainSegmentation(benchmark::State& state) {
  static const bool bLoaded = [] {
    g_bLog = false;
    g_nEncodeType = 0;
    std::string err;
    return LoadProcessorTables(benchutil::BuildDir() + "/Data", err);
  }();
  if (!bLoaded) {
    state.SkipWithError("build/Data is missing");
    return;
  }
  CMainSystem processor;
  OverDocuments(state, [&](const std::string& d, const std::string&) {
    std::string gbk;
    benchmark::DoNotOptimize(processor.ProcessA(d.c_str(), gbk, true, true, false));
    return d.size();
  });
}
BENCHMARK(BM_PlainSegmentation)->Unit(benchmark::kMillisecond);

// PS_ComputeSim of each document with the next: both texts count as processed.
void BM_ParisolSimilarity(benchmark::State& state) {
  using Init = int (*)(const char*, int, const char*);
  using Sim = double (*)(const char*, const char*, int);
  static void* lib = [] {
    void* h = Library("Parisol");
    if (h != nullptr && reinterpret_cast<Init>(dlsym(h, "PS_Init"))(benchutil::BuildDir().c_str(), 0, nullptr) != 1)
      h = nullptr;
    return h;
  }();
  if (lib == nullptr) {
    state.SkipWithError("libParisol.so is not built or does not start");
    return;
  }
  const auto sim = reinterpret_cast<Sim>(dlsym(lib, "PS_ComputeSim"));
  const int nModel = static_cast<int>(state.range(0));
  OverDocuments(state, [&](const std::string& a, const std::string& b) {
    benchmark::DoNotOptimize(sim(a.c_str(), b.c_str(), nModel));
    return a.size() + b.size();
  });
}
BENCHMARK(BM_ParisolSimilarity)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
