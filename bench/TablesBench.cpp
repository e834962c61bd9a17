// The handle tables over the open jieba word list (about 349k words, converted to GBK): the
// user-word trie (adding, longest word at each position of a text, UserDict.pdat save and load),
// the word list (load, lookups) and the id maps (build from a million pairs, lookups).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "BenchUtil.h"
#include "dict/IDMaps.h"
#include "dict/Trie.h"
#include "dict/WordList.h"

namespace {

const size_t kTrieWords = 100000;

// Read once and kept in file order with duplicates, because the word list benchmarks use a word's
// index here as its handle.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    std::ifstream in(std::string(SHARED_DATA_DIR) + "/lexicons/jieba_dict.txt");
    for (std::string line; std::getline(in, line);) {
      std::string gbk;
      if (ConvertCodeSet(line.substr(0, line.find(' ')), "UTF-8", "CP936", gbk) && !gbk.empty()) {
        out.push_back(std::move(gbk));
      }
    }
    return out;
  }();
  return words;
}

bool Ready(benchmark::State& state) {
  // The trie loops index the first kTrieWords entries without a check of their own, so a shorter
  // list has to stop the benchmark here.
  if (Words().size() < kTrieWords) {
    state.SkipWithError("word list not found; configure with -DSHARED_DATA_DIR=<folder of the open data>");
    return false;
  }
  return true;
}

// Built once and shared by the scan and the save benchmark, which both use it through a const
// reference and so leave it unchanged for each other.
CTrie& UserTrie() {
  static CTrie* trie = [] {
    auto* t = new CTrie;
    for (size_t i = 0; i < kTrieWords; ++i) t->AddTrie((Words()[i] + " n").c_str(), false);
    return t;
  }();
  return *trie;
}

// About 1 MB of text made of dictionary words (half of them outside the trie).
const std::string& Text() {
  static const std::string text = [] {
    std::string t;
    std::mt19937 rng(1);
    while (t.size() < (1u << 20)) t += Words()[rng() % (2 * kTrieWords)];
    return t;
  }();
  return text;
}

void BM_TrieAdd(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    // A new trie for every iteration; otherwise later rounds would add words that are already
    // there.
    CTrie trie;
    for (size_t i = 0; i < kTrieWords; ++i) trie.AddTrie(Words()[i].c_str(), true);
    benchmark::DoNotOptimize(trie.GetLowerBound());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTrieWords));
}
BENCHMARK(BM_TrieAdd)->Unit(benchmark::kMillisecond);

void BM_TrieGetMaxWordScan(benchmark::State& state) {
  if (!Ready(state)) return;
  const CTrie& trie = UserTrie();
  const std::string& text = Text();
  char pos[CTrie::kMaxPos];
  for (auto _ : state) {
    size_t hits = 0;
    for (size_t i = 0; i < text.size();) {
      // Reset at each position, so that a handle from an earlier match isn't counted again.
      int handle = -1;
      const int len = trie.GetMaxWord(text.c_str() + i, &handle, pos, sizeof pos);
      hits += handle >= 0;
      // Jumps over the matched word, or over one character if nothing matched: two bytes when the
      // lead byte is 0x80 or above (GBK), else one. A wrong step would start the next search in
      // the middle of a character.
      i += len > 0 ? static_cast<size_t>(len) : (static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TrieGetMaxWordScan)->Unit(benchmark::kMillisecond);

void BM_TrieSaveLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  const CTrie& trie = UserTrie();
  for (auto _ : state) {
    CTrie loaded;
    // Each iteration times a write and a read together. The load is tried only if the save
    // succeeded.
    if (!trie.Save("bench_UserDict.pdat") || !loaded.Load("bench_UserDict.pdat")) {
      state.SkipWithError("save or load failed");
      // SkipWithError() doesn't end the loop, so the break is needed.
      break;
    }
  }
  // Opened at its end, so tellg() gives the file size.
  std::ifstream file("bench_UserDict.pdat", std::ios::binary | std::ios::ate);
  state.counters["pdat_bytes"] = static_cast<double>(file.tellg());
  std::remove("bench_UserDict.pdat");
}
BENCHMARK(BM_TrieSaveLoad)->Unit(benchmark::kMillisecond);

// A word list of every word, handle = line number, scrambled on disk.
void BM_WordListLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  {
    // The block frees this list before the timing starts; only its file is used afterwards.
    CWordList list(true);
    for (size_t i = 0; i < Words().size(); ++i) list.AddWord(Words()[i].c_str(), static_cast<int>(i));
    list.Save("bench.wordlist");
  }
  for (auto _ : state) {
    // Created with the same flag as the list that wrote the file.
    CWordList list(true);
    if (!list.Load("bench.wordlist")) {
      state.SkipWithError("load failed");
      break;
    }
  }
  std::remove("bench.wordlist");
}
BENCHMARK(BM_WordListLoad)->Unit(benchmark::kMillisecond);

void BM_WordListGetWord(benchmark::State& state) {
  if (!Ready(state)) return;
  // The benchmark library may call this function several times while it looks for an iteration
  // count; the static list is filled only the first time.
  static CWordList* list = [] {
    auto* l = new CWordList(false);
    for (size_t i = 0; i < Words().size(); ++i) l->AddWord(Words()[i].c_str(), static_cast<int>(i));
    l->AddWordComplete();
    return l;
  }();
  std::mt19937 rng(2);
  // The handles are drawn beforehand to keep the random generator out of the timing. 4096 is a
  // power of two, so i & 4095 wraps around: index 4096 becomes 0. Another size would need another
  // mask.
  std::vector<int> handles(4096);
  for (int& h : handles) h = static_cast<int>(rng() % Words().size());
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(list->GetWord(handles[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WordListGetWord);

void BM_IDMapsBuild(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  std::mt19937 rng(3);
  // Pairs are prepared outside the loop, so only the map's own work and the output redirection are
  // timed.
  std::vector<std::pair<int, int>> input(static_cast<size_t>(pairs));
  for (auto& p : input) p = {static_cast<int>(rng() % 300000), static_cast<int>(rng() % 300000)};
  for (auto _ : state) {
    // Declared before the map and so destroyed after it, which keeps the output silenced through
    // the map's destructor too.
    benchutil::QuietStdout quiet;
    CIDMaps map;
    map.MapInit();
    for (const auto& [a, b] : input) map.MapAdd(a, b);
    map.MapComplete();
    benchmark::DoNotOptimize(map.GetMapID(1));
  }
  state.SetItemsProcessed(state.iterations() * pairs);
}
BENCHMARK(BM_IDMapsBuild)->Arg(24000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IDMapsGetMaps(benchmark::State& state) {
  // A million random pairs over 300,000 ids, about three per id on average, built once for all
  // calls.
  static CIDMaps* map = [] {
    auto* m = new CIDMaps;
    std::mt19937 rng(4);
    m->MapInit();
    for (int i = 0; i < 1000000; ++i) m->MapAdd(static_cast<int>(rng() % 300000), static_cast<int>(rng() % 300000));
    benchutil::QuietStdout quiet;
    m->MapComplete();
    return m;
  }();
  int h = 0;
  for (auto _ : state) {
    int count = 0;
    benchmark::DoNotOptimize(map->GetMaps(h, &count));
    // 7919 has no common factor with 300000, so the steps visit every id once before any repeats:
    // 0, 7919, 15838 and so on, and after 293003 comes 922. The jumps also keep successive lookups
    // away from neighbouring ids.
    h = (h + 7919) % 300000;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IDMapsGetMaps);

}  // namespace

BENCHMARK_MAIN();
