// Throughput of the text helpers the segmenter calls per line: the in-place tokenizer, the line
// cutter, sentence bounds, the hashes and the prefix searches. The text is the open jieba word list
// converted to GBK, written as lines of 30 blank-separated words; figures are bytes of text per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Hash.h"
#include "base/Search.h"
#include "base/StrToken.h"
#include "base/StringSplit.h"
#include "text/LineCut.h"

namespace {

// Owns all the benchmark input. The pointers in list refer to the strings in words, so words must
// not be changed, and a Corpus must not be copied, once list is filled; moving it is fine because
// the vector's elements stay where they are.
struct Corpus {
  std::vector<std::string> words;  // sorted by strcmp, unique
  std::vector<const char*> list;
  std::string text;                // lines of 30 words, CR LF line ends
  std::vector<std::string> lines;
};

// Built on the first call and shared by every benchmark after that, so a benchmark that needs to
// write into the text takes its own copy.
const Corpus& Data() {
  static const Corpus corpus = [] {
    Corpus c;
    std::ifstream in(std::string(SHARED_DATA_DIR) + "/lexicons/jieba_dict.txt");
    std::vector<std::string> inOrder;
    for (std::string line; std::getline(in, line);) {
      std::string w;
      // Only the part before the first blank is the word; a line with no blank is taken whole,
      // since find then gives npos. Words that fail to convert are dropped.
      if (ConvertCodeSet(line.substr(0, line.find(' ')), "UTF-8", "CP936", w) && !w.empty()) {
        inOrder.push_back(std::move(w));
      }
    }
    std::string line;
    for (size_t i = 0; i < inOrder.size(); ++i) {
      line += inOrder[i];
      // Indexes 29, 59, 89 and so on close a line, which therefore ends without a blank. A last
      // group of fewer than 30 words reaches neither lines nor text, but its words still go into
      // words.
      if (i % 30 == 29) {
        c.lines.push_back(line);
        c.text += line + "\r\n";
        line.clear();
      } else {
        line += ' ';
      }
    }
    c.words = inOrder;
    // std::string compares bytes as unsigned values, which matches strcmp order for GBK bytes
    // above 0x7F too.
    std::sort(c.words.begin(), c.words.end());
    c.words.erase(std::unique(c.words.begin(), c.words.end()), c.words.end());
    // Pointers are taken only after sorting and erasing, because both steps move strings about.
    for (const std::string& w : c.words) {
      c.list.push_back(w.c_str());
    }
    return c;
  }();
  return corpus;
}

bool Ready(benchmark::State& state) {
  if (Data().lines.empty()) {
    state.SkipWithError("word list not found");
    return false;
  }
  return true;
}

void BM_StrTokenLine(benchmark::State& state) {
  if (!Ready(state)) return;
  // The tokenizer takes a writable pointer, so it works on a copy, made once before the timed loop
  // and used again by each iteration.
  std::vector<std::string> lines = Data().lines;
  CStrToken token(false);
  for (auto _ : state) {
    size_t n = 0;
    for (std::string& l : lines) {
      // The first call hands over the line; the calls with a null pointer carry on from the
      // position held in token until it returns null.
      for (char* t = token.GetToken(l.data(), nullptr, " "); t != nullptr; t = token.GetToken(nullptr, nullptr, " ")) {
        ++n;
      }
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().text.size()));
}

void BM_GetStrVector(benchmark::State& state) {
  if (!Ready(state)) return;
  std::vector<std::string> out;
  for (auto _ : state) {
    size_t n = 0;
    for (const std::string& l : Data().lines) {
      n += GetStrVector(l.c_str(), " ", out);
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().text.size()));
}

void BM_StrLineCut(benchmark::State& state) {
  if (!Ready(state)) return;
  std::string text = Data().text;
  for (auto _ : state) {
    size_t n = 0;
    char* cur = text.data();
    while (cur != nullptr) {
      char* next = nullptr;
      char sep = 0;
      char* line = StrLine(cur, &next, &sep, nullptr, true);
      if (line == nullptr) break;
      n += static_cast<size_t>(line[0]);
      // Puts back the character StrLine reported in sep, so the text is whole again for the next
      // iteration.
      if (next != nullptr) *next = sep;
      cur = next;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().text.size()));
}

void BM_FindSentenceEnd(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    size_t n = 0;
    for (const std::string& l : Data().lines) {
      // One search per line, from its start; whatever follows the returned bound is not searched
      // again.
      n += FindSentenceEnd(l.c_str(), 0, l.size());
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().text.size()));
}

template <unsigned long (*Hash)(const char*)>
void BM_Hash(benchmark::State& state) {
  if (!Ready(state)) return;
  size_t bytes = 0;
  for (const std::string& w : Data().words) bytes += w.size();
  for (auto _ : state) {
    unsigned long h = 0;
    // XOR folds every hash into the result, so no call can be dropped as unused.
    for (const std::string& w : Data().words) h ^= Hash(w.c_str());
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_MaxMatching(benchmark::State& state) {
  if (!Ready(state)) return;
  const Corpus& c = Data();
  size_t bytes = 0;
  for (const std::string& l : c.lines) bytes += l.size();
  for (auto _ : state) {
    size_t n = 0;
    for (const std::string& l : c.lines) {
      long id = 0;
      n += MaxMatching(l.c_str(), c.list.data(), c.list.size(), &id);
    }
    benchmark::DoNotOptimize(n);
  }
  // One longest-prefix search per line: the figure is lines' bytes over time, not a full scan.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_StrTokenLine);
BENCHMARK(BM_GetStrVector);
BENCHMARK(BM_StrLineCut);
BENCHMARK(BM_FindSentenceEnd);
BENCHMARK_TEMPLATE(BM_Hash, Strhash);
BENCHMARK_TEMPLATE(BM_Hash, ELFhash);
BENCHMARK_TEMPLATE(BM_Hash, Tianlhash);
BENCHMARK(BM_MaxMatching);
BENCHMARK_MAIN();
