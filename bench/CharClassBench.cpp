// Throughput of the GBK character helpers over the words of the open jieba word list (converted
// to GBK), in bytes of words per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "text/CharClass.h"
#include "text/TextNormalize.h"

namespace {

// GBK words of the word list (words iconv cannot convert are left out), and their total bytes.
const std::vector<std::string>& Words(size_t* bytes) {
  // The initializer of words adds to total while it fills the list, so total has to be declared
  // before it. Both are set up once, on the first call; later calls only hand out the finished sum
  // and list.
  static size_t total = 0;
  static const std::vector<std::string> words = [] {
    std::vector<std::string> v;
    std::ifstream in(std::string(SHARED_DATA_DIR) + "/lexicons/jieba_dict.txt");
    for (std::string line; std::getline(in, line);) {
      // With no space in the line, find returns npos and substr keeps the whole line as the word.
      std::string w;
      if (ConvertCodeSet(line.substr(0, line.find(' ')), "UTF-8", "CP936", w) && !w.empty()) {
        total += w.size();
        v.push_back(std::move(w));
      }
    }
    return v;
  }();
  *bytes = total;
  return words;
}

// The list is fetched before the timed loop, so reading and converting it stay out of the
// measurement. The results of f are added up and handed to DoNotOptimize; without that the
// compiler could drop calls whose result nobody reads.
template <typename F>
void OverWords(benchmark::State& state, F f) {
  size_t bytes = 0;
  const auto& words = Words(&bytes);
  // A file that cannot be opened ends the getline loop at once and leaves the list empty, which is
  // reported here as an error.
  if (words.empty()) {
    state.SkipWithError("word list not found");
    return;
  }
  for (auto _ : state) {
    size_t sum = 0;
    for (const auto& w : words) sum += f(w);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_GetcharWalk(benchmark::State& state) {
  OverWords(state, [](const std::string& w) {
    size_t n = 0;
    int code;
    // The returned length is both the step and the stop condition: zero ends the walk. Adding up
    // code keeps the decoded value in use.
    for (const char* p = w.c_str(); size_t len = Getchar(p, &code); p += len) n += code;
    return n;
  });
}

void BM_CCFindNumeral(benchmark::State& state) {
  static const char kSet[] = "\xC1\xE3\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE";
  OverWords(state, [](const std::string& w) { return GetCharCount(kSet, w.c_str(), 0); });
}

void BM_GetForeignCharCount(benchmark::State& state) {
  OverWords(state, [](const std::string& w) { return GetForeignCharCount(w.c_str()); });
}

void BM_IsAllNum(benchmark::State& state) {
  OverWords(state, [](const std::string& w) { return static_cast<size_t>(IsAllNum(w.c_str(), 0)); });
}

void BM_PostfixSplit(benchmark::State& state) {
  OverWords(state, [](const std::string& w) {
    char stem[256], suffix[256];
    // The limit leaves room for the terminating zero: 255 bytes still fit, 256 do not. size_t{0}
    // gives both returns the same type, which the lambda's deduced return type requires.
    if (w.size() >= sizeof stem) return size_t{0};
    PostfixSplit(w.c_str(), stem, suffix);
    return strlen(suffix);
  });
}

void BM_WordStandard(benchmark::State& state) {
  OverWords(state, [](const std::string& w) {
    char buf[256];
    if (w.size() >= sizeof buf) return size_t{0};
    // The call takes a writable buffer, while the words are const and shared by all benchmarks, so
    // each call works on a fresh copy. The extra byte carries the terminating zero, and the
    // copying is part of the measured time.
    memcpy(buf, w.c_str(), w.size() + 1);
    return strlen(WordStandard(buf));
  });
}

void BM_QuanJiao2BanJiao(benchmark::State& state) {
  OverWords(state, [](const std::string& w) {
    char buf[256];
    if (w.size() >= sizeof buf) return size_t{0};
    memcpy(buf, w.c_str(), w.size() + 1);
    return static_cast<size_t>(QuanJiao2BanJiao(buf));
  });
}

}  // namespace

BENCHMARK(BM_GetcharWalk);
BENCHMARK(BM_CCFindNumeral);
BENCHMARK(BM_GetForeignCharCount);
BENCHMARK(BM_IsAllNum);
BENCHMARK(BM_PostfixSplit);
BENCHMARK(BM_WordStandard);
BENCHMARK(BM_QuanJiao2BanJiao);
BENCHMARK_MAIN();
