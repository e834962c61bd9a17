// Stress run of the dictionary imports: 16 threads ask for keywords while one thread re-imports
// the field dictionary and the keyword blacklist, for IMPORT_STRESS_SECONDS seconds (default 30).
// Every answer must be the answer of one consistent pair of tables; the counters report the calls,
// the imports and the answers that were not (which must be 0). Run it under the sanitizer builds
// to look for races and freed tables. The data directory is a private copy of build/Data.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchUtil.h"
#include "base/IconvConvert.h"
#include "core/TAVRO.h"

namespace {

namespace fs = std::filesystem;

std::string Gbk(const char* utf8) {
  std::string s;
  UTF8ToANSI(utf8, s);
  return s;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
  return std::fclose(fp) == 0 && ok;
}

void BM_KeywordsWhileImporting(benchmark::State& state) {
  const char* env = std::getenv("IMPORT_STRESS_SECONDS");
  const double dSeconds = env != nullptr && std::atof(env) > 0 ? std::atof(env) : 30.0;
  char tmpl[] = "/tmp/import-stress-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tmpl;
  fs::copy(benchutil::BuildDir() + "/Data", root + "/Data", fs::copy_options::recursive);
  const std::string fieldA = root + "/fieldA.txt", fieldB = root + "/fieldB.txt";
  const std::string blackA = root + "/blackA.txt", blackB = root + "/blackB.txt";
  WriteText(fieldA, Gbk("粮食收购资金 n\n农业部 nt\n"));
  WriteText(fieldB, Gbk("保护价 n\n"));
  WriteText(blackA, Gbk("粮食\n农民\n"));
  WriteText(blackB, Gbk("收购\n国家\n"));
  const std::vector<std::string> texts = {
      Gbk("记者从农业部获悉，今年全国粮食生产再获丰收。为了保护农民的种粮积极性，国家将继续按保护价敞开收购农民余粮。"),
      Gbk("粮食收购资金实行封闭运行，任何单位和个人不得挤占挪用。各地粮食部门要改善收购服务。"),
      Gbk("今年国家还将加大对农村基础设施的投入，农民收入继续增加。")};
  if (TAVRO_Init(root.c_str(), 0) != 1) {
    state.SkipWithError("the core does not start on a copy of build/Data");
    fs::remove_all(root);
    return;
  }
  std::vector<std::set<std::string>> allowed(texts.size());
  for (const std::string& field : {fieldA, fieldB}) {
    for (const std::string& black : {blackA, blackB}) {
      TAVRO_ImportUserDict(field.c_str(), true);
      TAVRO_ImportKeyBlackList(black.c_str());
      for (size_t k = 0; k < texts.size(); ++k) allowed[k].insert(TAVRO_GetKeyWords(texts[k].c_str(), 10, 1));
    }
  }
  std::atomic<long> nCalls{0}, nMismatches{0}, nImports{0};
  for (auto _ : state) {
    std::atomic<bool> bStop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 16; ++r) {
      readers.emplace_back([&, r] {
        for (size_t k = static_cast<size_t>(r); !bStop.load(); ++k) {
          const size_t n = k % texts.size();
          const std::string sAnswer = TAVRO_GetKeyWords(texts[n].c_str(), 10, 1);
          if (allowed[n].count(sAnswer) == 0 && nMismatches++ == 0) {
            std::fprintf(stderr, "text %zu: unexpected answer\n%s\n", n, sAnswer.c_str());
          }
          ++nCalls;
        }
      });
    }
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    for (long k = 0; std::chrono::steady_clock::now() < tEnd; ++k) {
      TAVRO_ImportUserDict((k % 2 == 0 ? fieldA : fieldB).c_str(), true);
      TAVRO_ImportKeyBlackList((k % 3 == 0 ? blackA : blackB).c_str());
      ++nImports;
    }
    bStop = true;
    for (std::thread& t : readers) t.join();
  }
  TAVRO_Exit();
  fs::remove_all(root);
  state.counters["calls"] = static_cast<double>(nCalls.load());
  state.counters["imports"] = static_cast<double>(nImports.load());
  state.counters["mismatches"] = static_cast<double>(nMismatches.load());
  if (nMismatches.load() != 0) state.SkipWithError("answers of no consistent pair of tables");
}
BENCHMARK(BM_KeywordsWhileImporting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
