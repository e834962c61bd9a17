// The double-array dictionary over the open jieba word list (about 349k words, converted to GBK):
// build time and exact lookups per second, side by side with Debian's darts double array and
// std::unordered_map. The .pdat size is reported as the counter "pdat_bytes".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "base/IconvConvert.h"
#include "dict/PDAT.h"

// darts predates C++17 and still spells out "register".
#define register
#include <darts.h>
#undef register

namespace {

// The four lists are filled together in Words(). misses[k] is made from queries[k], so both lists
// have the same length and order, and a hit run and a miss run do the same number of lookups.
struct Data {
  std::vector<std::string> words;   // file order (handles follow it)
  std::vector<std::string> sorted;  // distinct, byte order (darts needs it)
  std::vector<std::string> queries; // every distinct word, shuffled
  std::vector<std::string> misses;  // words with one byte changed, mostly absent
};

// Loads the list once, on the first call; later calls return the same object, so pointers into its
// strings stay valid for the whole run. If the file can't be opened, the loop reads nothing and
// all four lists stay empty, which Ready() tests for.
const Data& Words() {
  static const Data data = [] {
    Data d;
    std::ifstream in(std::string(SHARED_DATA_DIR) + "/lexicons/jieba_dict.txt");
    for (std::string line; std::getline(in, line);) {
      std::string gbk;
      // The word is the text before the first space, or the whole line if there is none. Empty
      // results are dropped here because the changed-byte step below calls back() on every word.
      if (ConvertCodeSet(line.substr(0, line.find(' ')), "UTF-8", "CP936", gbk) && !gbk.empty()) {
        d.words.push_back(std::move(gbk));
      }
    }
    d.sorted = d.words;
    std::sort(d.sorted.begin(), d.sorted.end());
    // unique() only drops neighbouring duplicates, so it has to follow the sort.
    d.sorted.erase(std::unique(d.sorted.begin(), d.sorted.end()), d.sorted.end());
    d.queries = d.sorted;
    // The fixed seed gives every run of the same build the same query order, so results can be
    // compared between runs.
    std::mt19937 rng(42);
    std::shuffle(d.queries.begin(), d.queries.end(), rng);
    for (const std::string& q : d.queries) {
      std::string m = q;
      // Flips the lowest bit of the last byte and keeps the length: 0xB0 becomes 0xB1 and 0xB1
      // becomes 0xB0. The result can therefore be another word of the list, which is why not every
      // entry is a miss.
      m.back() = static_cast<char>(m.back() ^ 0x01);
      d.misses.push_back(std::move(m));
    }
    return d;
  }();
  return data;
}

// The caller must return when this is false, since SkipWithError() doesn't leave the function by
// itself. The first call also loads the word list, which keeps the file reading out of the timed
// loops.
bool Ready(benchmark::State& state) {
  if (Words().words.empty()) {
    state.SkipWithError("word list not found");
    return false;
  }
  return true;
}

// Built on first use and shared by the size counters and the lookups. It is allocated with new and
// not deleted, so no destructor runs for it at exit.
CPDAT& Pdat() {
  static CPDAT* dict = [] {
    auto* d = new CPDAT(0);
    for (const std::string& w : Words().words) d->AddWord(w.c_str());
    d->AddWordComplete();
    return d;
  }();
  return *dict;
}

// Each key gets its index in the sorted list as its value. Values are thus zero or more, which
// keeps them apart from the -1 that darts returns for a missing key.
Darts::DoubleArray& Darts() {
  static Darts::DoubleArray* da = [] {
    auto* d = new Darts::DoubleArray;
    const auto& sorted = Words().sorted;
    std::vector<const char*> keys;
    std::vector<size_t> lengths;
    std::vector<int> values;
    for (size_t k = 0; k < sorted.size(); ++k) {
      keys.push_back(sorted[k].c_str());
      lengths.push_back(sorted[k].size());
      values.push_back(static_cast<int>(k));
    }
    d->build(keys.size(), keys.data(), lengths.data(), values.data());
    return d;
  }();
  return *da;
}

std::unordered_map<std::string, int>& Map() {
  static auto* map = [] {
    auto* m = new std::unordered_map<std::string, int>;
    // size() is read before the insertion, and emplace() leaves an existing key alone, so the
    // numbers have no gaps: the words A, B, A, C give A=0, B=1, C=2.
    for (const std::string& w : Words().words) m->emplace(w, static_cast<int>(m->size()));
    return m;
  }();
  return *map;
}

// ---- build ----

void BM_Build_CPDAT(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    // The dictionary is created and destroyed inside the loop, so each iteration starts empty and
    // its time includes the destructor.
    CPDAT dict(0);
    for (const std::string& w : Words().words) dict.AddWord(w.c_str());
    dict.AddWordComplete();
    benchmark::DoNotOptimize(dict.GetLowerBound());
  }
  state.counters["words"] = static_cast<double>(Words().words.size());
  state.counters["cells"] = Pdat().GetLowerBound() + 1;
  const char* path = "PDATBench.pdat";
  struct stat st;
  // Pdat() is a separate, finished dictionary, so neither its build nor the saving is timed. The
  // counter appears only if both the save and the stat succeed; the file is removed either way.
  if (Pdat().Save(path) && stat(path, &st) == 0) state.counters["pdat_bytes"] = static_cast<double>(st.st_size);
  std::remove(path);
}
BENCHMARK(BM_Build_CPDAT)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Build_Darts(benchmark::State& state) {
  if (!Ready(state)) return;
  // The key pointers and lengths are gathered once, outside the timing, from the distinct sorted
  // list.
  const auto& sorted = Words().sorted;
  std::vector<const char*> keys;
  std::vector<size_t> lengths;
  for (const std::string& w : sorted) {
    keys.push_back(w.c_str());
    lengths.push_back(w.size());
  }
  for (auto _ : state) {
    // darts needs its keys sorted and distinct; the sort is part of the build.
    std::vector<std::string> copy = Words().words;
    std::sort(copy.begin(), copy.end());
    // The build below takes its keys from the cached list and not from this copy, so this call
    // keeps the compiler from discarding the sort as unused work.
    benchmark::DoNotOptimize(copy.data());
    Darts::DoubleArray da;
    da.build(keys.size(), keys.data(), lengths.data());
    benchmark::DoNotOptimize(da.size());
  }
  state.counters["darts_bytes"] = static_cast<double>(Darts().total_size());
}
BENCHMARK(BM_Build_Darts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Build_UnorderedMap(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    std::unordered_map<std::string, int> map;
    for (const std::string& w : Words().words) map.emplace(w, static_cast<int>(map.size()));
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_Build_UnorderedMap)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- lookups (every distinct word in random order, then the same words with one byte changed) ----

template <typename F>
void Lookups(benchmark::State& state, const std::vector<std::string>& queries, F find) {
  if (!Ready(state)) return;
  long found = 0;
  for (auto _ : state) {
    // find must return a negative number for an absent word; each comparison then adds 1 or 0.
    // Handle 0 counts as found.
    for (const std::string& q : queries) found += find(q) >= 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(queries.size()));
}

void BM_Find_CPDAT(benchmark::State& state) {
  // Fetched before Lookups() starts its loop, so a first-time build isn't counted as lookup time.
  const CPDAT& dict = Pdat();
  Lookups(state, Words().queries,
          [&](const std::string& q) { return dict.Find(q.data(), static_cast<unsigned>(q.size())); });
}
BENCHMARK(BM_Find_CPDAT)->Unit(benchmark::kMillisecond);

void BM_Find_Darts(benchmark::State& state) {
  const Darts::DoubleArray& da = Darts();
  Lookups(state, Words().queries,
          [&](const std::string& q) { return da.exactMatchSearch<int>(q.data(), q.size()); });
}
BENCHMARK(BM_Find_Darts)->Unit(benchmark::kMillisecond);

void BM_Find_UnorderedMap(benchmark::State& state) {
  const auto& map = Map();
  Lookups(state, Words().queries, [&](const std::string& q) {
    auto it = map.find(q);
    // Turns "not found" into the negative result that Lookups() expects.
    return it == map.end() ? -1 : it->second;
  });
}
BENCHMARK(BM_Find_UnorderedMap)->Unit(benchmark::kMillisecond);

void BM_Miss_CPDAT(benchmark::State& state) {
  const CPDAT& dict = Pdat();
  // A changed word shares all bytes but the last with a real word, so a search can't be rejected
  // on the first bytes.
  Lookups(state, Words().misses,
          [&](const std::string& q) { return dict.Find(q.data(), static_cast<unsigned>(q.size())); });
}
BENCHMARK(BM_Miss_CPDAT)->Unit(benchmark::kMillisecond);

void BM_Miss_Darts(benchmark::State& state) {
  const Darts::DoubleArray& da = Darts();
  Lookups(state, Words().misses,
          [&](const std::string& q) { return da.exactMatchSearch<int>(q.data(), q.size()); });
}
BENCHMARK(BM_Miss_Darts)->Unit(benchmark::kMillisecond);

void BM_Miss_UnorderedMap(benchmark::State& state) {
  const auto& map = Map();
  Lookups(state, Words().misses, [&](const std::string& q) {
    auto it = map.find(q);
    return it == map.end() ? -1 : it->second;
  });
}
BENCHMARK(BM_Miss_UnorderedMap)->Unit(benchmark::kMillisecond);

// The machines these run on are shared, so throughput drifts between benchmarks. This one times
// CPDAT and darts back to back over the same queries in every iteration and reports both rates
// and their ratio (cpdat_per_darts above 1: CPDAT is faster).
void BM_FindSideBySide(benchmark::State& state) {
  if (!Ready(state)) return;
  const CPDAT& dict = Pdat();
  const Darts::DoubleArray& da = Darts();
  const auto& queries = Words().queries;
  double cpdatSeconds = 0;
  double dartsSeconds = 0;
  long found = 0;
  constexpr size_t kChunk = 2000;  // alternate often, so that both see the same machine load
  for (auto _ : state) {
    for (size_t from = 0; from < queries.size(); from += kChunk) {
      // The last chunk may be shorter: 5,000 queries run as 0-2000, 2000-4000 and 4000-5000.
      const size_t to = std::min(queries.size(), from + kChunk);
      auto t0 = std::chrono::steady_clock::now();
      for (size_t k = from; k < to; ++k) {
        found += dict.Find(queries[k].data(), static_cast<unsigned>(queries[k].size())) >= 0;
      }
      // One reading ends the first measurement and starts the second. The clock is read per chunk
      // and not per lookup, which keeps its cost small beside the lookups.
      auto t1 = std::chrono::steady_clock::now();
      for (size_t k = from; k < to; ++k) found += da.exactMatchSearch<int>(queries[k].data(), queries[k].size()) >= 0;
      auto t2 = std::chrono::steady_clock::now();
      cpdatSeconds += std::chrono::duration<double>(t1 - t0).count();
      dartsSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  benchmark::DoNotOptimize(found);
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(queries.size());
  // n counts the lookups made in each dictionary, not in both together. With n = 700,000, 0.1 s
  // for CPDAT and 0.2 s for darts give 7 and 3.5 million per second.
  state.counters["cpdat_per_s"] = n / cpdatSeconds;
  state.counters["darts_per_s"] = n / dartsSeconds;
  // Both sides did the same n lookups, so the ratio of the rates is the inverse ratio of the
  // times: 0.2 / 0.1 = 2.
  state.counters["cpdat_per_darts"] = dartsSeconds / cpdatSeconds;
}
BENCHMARK(BM_FindSideBySide)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
