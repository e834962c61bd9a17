// The keyword scanner's dictionary: importing a keyword list of 50,000 keywords and 5,000 complex
// rules (words of the open jieba word list, GBK), and matching the rules against the keyword hits
// of a text (hit sets of 40 keywords, a quarter of them rule keywords). Keywords with the pinyin
// flag are transcribed with the pinyin tables of build/Data (or of $SCANNER_BENCH_DATA) when they
// load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "Pinyin.h"
#include "BenchUtil.h"
#include "VorskData.h"
#include "VorskLibrary.h"

namespace {

const size_t kKeywords = 50000;
const size_t kRules = 5000;

// Keywords of two characters or more from the jieba word list, in GBK.
const std::vector<std::string>& Keywords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    std::ifstream in(std::string(SHARED_DATA_DIR) + "/lexicons/jieba_dict.txt");
    std::string line;
    while (out.size() < kKeywords && std::getline(in, line)) {
      const std::string word = line.substr(0, line.find(' '));
      std::string gbk;
      if (!ConvertCodeSet(word, "UTF-8", "CP936", gbk) || gbk.size() < 4) continue;
      out.push_back(gbk);
    }
    return out;
  }();
  return words;
}

// A work folder with the keyword list written in it; removed at exit.
struct Work {
  std::string dir;
  std::string list;
  Work() {
    char tmpl[] = "/tmp/scannerbench-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    list = dir + "/keywords.txt";
    std::mt19937 rng(7);
    const std::vector<std::string>& words = Keywords();
    std::ofstream out(list, std::ios::binary);
    for (size_t i = 0; i < words.size(); ++i) {
      out << words[i] << " class" << (i % 40) << ' ' << static_cast<int>(rng() % 21) - 5 << ' ' << (i % 2) << '\n';
    }
    // Rules over the first quarter of the keywords: two or three groups, sometimes an exclusion.
    const size_t pool = std::max<size_t>(words.size() / 4, 1);
    for (size_t r = 0; r < kRules && !words.empty(); ++r) {
      const int groups = 2 + static_cast<int>(rng() % 2);
      for (int g = 0; g < groups; ++g) {
        if (g) out << '+';
        const int alts = 1 + static_cast<int>(rng() % 3);
        for (int a = 0; a < alts; ++a) out << (a ? ";" : "") << words[rng() % pool];
      }
      if (rng() % 3 == 0) out << '-' << words[rng() % pool];
      out << " rule" << (r % 10) << ' ' << 1 + static_cast<int>(rng() % 9) << '\n';
    }
  }
  ~Work() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Work& TheWork() {
  static Work work;
  static const std::string dataDir =
      std::getenv("SCANNER_BENCH_DATA") ? std::getenv("SCANNER_BENCH_DATA") : benchutil::BuildDir() + "/Data";
  // The pinyin tables, when they load, stay in the library's state for the process.
  static const bool loaded = [] {
    auto pinyin = std::make_unique<CPinyin>(dataDir.c_str());
    if (pinyin->Load() != 1) return false;
    VorskLibrary().pPinyin = std::move(pinyin);
    return true;
  }();
  static_cast<void>(loaded);
  return work;
}

// The work folder, or null (the benchmark skipped) when the word list is missing.
Work* Prepare(benchmark::State& state) {
  g_bLog = false;
  if (Keywords().size() < kKeywords) {
    state.SkipWithError("jieba word list missing");
    return nullptr;
  }
  return &TheWork();
}

void BM_ImportKeywordList(benchmark::State& state) {
  Work* work = Prepare(state);
  if (work == nullptr) return;
  benchutil::QuietStdout quiet;
  CVorskData data(work->dir.c_str(), 1);
  int lines = 0;
  for (auto _ : state) {
    lines = data.ImportUserDict(work->list.c_str(), true, true);
    if (lines == 0) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines"] = lines;
  state.counters["pinyin"] = VorskPinyin() != nullptr;
}
BENCHMARK(BM_ImportKeywordList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MatchRules(benchmark::State& state) {
  Work* work = Prepare(state);
  if (work == nullptr) return;
  benchutil::QuietStdout quiet;
  CVorskData data(work->dir.c_str(), 1);
  if (!data.IsLoaded() && data.ImportUserDict(work->list.c_str(), true, true) == 0) {
    state.SkipWithError("import failed");
    return;
  }
  const CComplexFilter* rules = data.ComplexFilter();
  const std::vector<std::string>& words = Keywords();
  std::mt19937 rng(11);
  std::vector<std::vector<_stTermPosition>> hitSets(256);
  for (auto& hits : hitSets) {
    for (int i = 0; i < 40; ++i) {
      _stTermPosition hit;
      const size_t w = i % 4 == 0 ? rng() % (words.size() / 4) : rng() % words.size();
      hit.nHandle = data.KeyDict()->Find(words[w].c_str());
      hits.push_back(hit);
    }
  }
  std::string sClass, sRule;
  int weight = 0;
  size_t matched = 0, k = 0;
  for (auto _ : state) {
    matched += static_cast<size_t>(rules->Filter(hitSets[k++ % hitSets.size()], data.ClassWordList(), sClass, sRule, weight));
  }
  // Every call screens the whole rule set through the per-keyword index.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rules->GetRuleCount()));
  state.counters["rules"] = static_cast<double>(rules->GetRuleCount());
  state.counters["matched_per_call"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchRules);

}  // namespace

BENCHMARK_MAIN();
