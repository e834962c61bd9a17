// Lexicon tables: load time of the generated data directory's tables, and the lookups that the
// shortest-path stage and the taggers make for every word pair (bigram, unigram, transitions).
#include <benchmark/benchmark.h>

#include <climits>
#include <random>
#include <string>
#include <unistd.h>

#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/POS.h"
#include "lexicon/Unigram.h"

namespace {

// build/Data beside the build's bench folder.
std::string DataDir() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir.substr(0, dir.find_last_of('/')) + "/Data/";
}

void BM_LoadCoreTables(benchmark::State& state) {
  std::string dir = DataDir();
  for (auto _ : state) {
    CCharset charset;
    CUnigram unigram;
    CBigram bigram(true, 0);
    CPOS pos, roles;
    CContextStat ctx, roleCtx;
    CFSA fsa;
    bool ok = charset.Load((dir + "charset.type").c_str()) && unigram.Load((dir + "CoreDict.unig").c_str()) &&
              bigram.Load((dir + "BiWord.big").c_str()) && pos.Load((dir + "CoreDict.pos").c_str()) &&
              ctx.Load((dir + "TAVRO.ctx").c_str(), false) && roles.Load((dir + "nr.role").c_str()) &&
              roleCtx.Load((dir + "nr.ctx").c_str(), false) && fsa.Load((dir + "nr.fsa").c_str());
    if (!ok) state.SkipWithError("build/Data is missing: build the project first");
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_LoadCoreTables)->Unit(benchmark::kMillisecond);

void BM_LoadEnglishPos(benchmark::State& state) {
  std::string file = DataDir() + "English/English.pos";
  for (auto _ : state) {
    CPOS pos;
    if (!pos.Load(file.c_str())) state.SkipWithError("build/Data is missing: build the project first");
    benchmark::DoNotOptimize(pos.GetRecordCount());
  }
}
BENCHMARK(BM_LoadEnglishPos)->Unit(benchmark::kMillisecond);

// The core dictionary: every character id, cell and parent chain is checked as it loads.
void BM_LoadCoreDictionary(benchmark::State& state) {
  std::string file = DataDir() + "CoreDict.pdat";
  for (auto _ : state) {
    CPDAT dict(0);
    if (!dict.Load(file.c_str())) state.SkipWithError("build/Data is missing: build the project first");
    benchmark::DoNotOptimize(dict.GetLowerBound());
  }
}
BENCHMARK(BM_LoadCoreDictionary)->Unit(benchmark::kMillisecond);

// A bigram table of 2 million pairs over 100000 words (about 20 per word, skewed towards small
// handles as word frequencies are), looked up with pairs of which half exist.
void BM_BigramLookup(benchmark::State& state) {
  const int kWords = 100000;
  static CBigram* table = [] {
    CBigram training(false, kWords);
    std::mt19937 rng(7);
    std::geometric_distribution<int> skew(0.0005);
    for (int i = 0; i < 2000000; i++) training.AddItem(skew(rng) % kWords, skew(rng) % kWords, 3);
    training.Save("bench_bigram.big");
    auto* loaded = new CBigram(true, 0);
    loaded->Load("bench_bigram.big");
    unlink("bench_bigram.big");
    return loaded;
  }();
  std::mt19937 rng(11);
  std::geometric_distribution<int> skew(0.0005);
  std::vector<std::pair<int, int>> queries(4096);
  for (auto& q : queries) q = {skew(rng) % kWords, skew(rng) % kWords};
  size_t i = 0;
  for (auto _ : state) {
    const auto& q = queries[i++ & 4095];
    benchmark::DoNotOptimize(table->GetFreq(q.first, q.second));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BigramLookup);

void BM_ContextPossibility(benchmark::State& state) {
  CContextStat ctx;
  ctx.SetSymbol(104);
  std::mt19937 rng(3);
  for (int i = 0; i < 100000; i++) ctx.Add(static_cast<unsigned char>(rng() % 104), static_cast<unsigned char>(rng() % 104), 1);
  unsigned a = 0;
  for (auto _ : state) {
    a = a * 1103515245u + 12345u;
    benchmark::DoNotOptimize(ctx.GetContextPossibility(static_cast<unsigned char>((a >> 8) % 104),
                                                       static_cast<unsigned char>((a >> 16) % 104)));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ContextPossibility);

}  // namespace

BENCHMARK_MAIN();
