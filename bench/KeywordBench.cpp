// Keyword extraction beside plain segmentation: throughput in MB/s of GBK text of the processor's
// record segmentation, its keyword, new-word and summary calls, and the finder's own share (scan
// and ranking of records already segmented). The text is a UTF-8 file, one paragraph a line,
// named by KEYWORD_BENCH_TEXT (e.g. the held-out corpus days), else the tests' news paragraphs;
// each benchmark treats every KEYWORD_BENCH_LINES lines (default 5) as one document.
// BM_KeyWordsLongDocument takes one document of 1, 2 and 4 MB: the distinct paragraphs of the
// tagged corpus named by KEYWORD_BENCH_CORPUS (199801.txt, GBK; bench/keyword_scaling.sh unpacks
// it), whose persons grow in number with the text.
#include <benchmark/benchmark.h>

#include <climits>
#include <fstream>
#include <unordered_set>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchUtil.h"
#include "analysis/KeyWordFinder.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"
#include "processor/MainSystem.h"

namespace {

std::string DataDir() { return benchutil::BuildDir() + "/Data"; }
std::string Slurp(const std::string& file) { return benchutil::Slurp(file); }

// The documents (GBK), loaded with the tables once.
const std::vector<std::string>* Documents() {
  static std::vector<std::string>* docs = []() -> std::vector<std::string>* {
    g_bLog = false;
    g_bPOSTagger = true;
    g_bNERPerson = true;
    g_nEncodeType = 0;
    std::string err;
    if (!LoadProcessorTables(DataDir(), err)) return nullptr;
    std::string text;
    const char* env = std::getenv("KEYWORD_BENCH_TEXT");
    if (env != nullptr && *env != 0) {
      text = Slurp(env);
    } else {
      for (const char* name : {"news-grain", "news-spring", "news-tibet"})
        text += Slurp(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/analysis/" + name + ".txt");
    }
    const char* linesEnv = std::getenv("KEYWORD_BENCH_LINES");
    const int nLines = linesEnv != nullptr && std::atoi(linesEnv) > 0 ? std::atoi(linesEnv) : 5;
    auto* out = new std::vector<std::string>();
    std::string doc;
    int k = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t eol = text.find('\n', pos);
      if (eol == std::string::npos) eol = text.size();
      doc.append(text, pos, eol + 1 - pos > text.size() - pos ? text.size() - pos : eol + 1 - pos);
      pos = eol + 1;
      if (++k % nLines == 0 || pos >= text.size()) {
        std::string gbk;
        UTF8ToANSI(doc.c_str(), gbk);
        if (!gbk.empty()) out->push_back(gbk);
        doc.clear();
      }
    }
    return out;
  }();
  return docs;
}

template <typename Fn>
void RunOverDocuments(benchmark::State& state, Fn fn) {
  const std::vector<std::string>* docs = Documents();
  if (docs == nullptr || docs->empty()) {
    state.SkipWithError("build/Data or the text is missing");
    return;
  }
  CMainSystem processor;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& d : *docs) {
      fn(processor, d);
      bytes += d.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Segment(benchmark::State& state) {
  RunOverDocuments(state, [](CMainSystem& p, const std::string& d) {
    std::string gbk;
    benchmark::DoNotOptimize(p.ProcessA(d.c_str(), gbk, true, true, true));
  });
}
BENCHMARK(BM_Segment)->Unit(benchmark::kMillisecond);

void BM_KeyWords(benchmark::State& state) {
  RunOverDocuments(state, [](CMainSystem& p, const std::string& d) {
    benchmark::DoNotOptimize(p.GetKeyWords(d.c_str(), 10, 0));
  });
}
BENCHMARK(BM_KeyWords)->Unit(benchmark::kMillisecond);

void BM_KeyWordsJson(benchmark::State& state) {
  RunOverDocuments(state, [](CMainSystem& p, const std::string& d) {
    benchmark::DoNotOptimize(p.GetKeyWords(d.c_str(), 10, 1));
  });
}
BENCHMARK(BM_KeyWordsJson)->Unit(benchmark::kMillisecond);

void BM_NewWords(benchmark::State& state) {
  RunOverDocuments(state, [](CMainSystem& p, const std::string& d) {
    benchmark::DoNotOptimize(p.GetNewWords(d.c_str(), -1, 0));
  });
}
BENCHMARK(BM_NewWords)->Unit(benchmark::kMillisecond);

void BM_Summary(benchmark::State& state) {
  RunOverDocuments(state, [](CMainSystem& p, const std::string& d) {
    benchmark::DoNotOptimize(p.GetSummary(d.c_str(), 200, 0, false));
  });
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

// The finder alone: records segmented once beforehand, then scan, ranking and a text list.
void BM_FinderOnly(benchmark::State& state) {
  const std::vector<std::string>* docs = Documents();
  if (docs == nullptr || docs->empty()) {
    state.SkipWithError("build/Data or the text is missing");
    return;
  }
  CMainSystem processor;
  std::vector<std::pair<std::string, std::vector<result_t>>> segmented;
  for (const std::string& d : *docs) {
    std::string gbk;
    processor.ProcessA(d.c_str(), gbk, true, true, true);
    int n = 0;
    result_t* r = processor.GetResult(&n);
    segmented.push_back({gbk, std::vector<result_t>(r, r + n)});
  }
  size_t bytes = 0;
  for (auto _ : state) {
    for (auto& s : segmented) {
      CKeyWordFinder f(g_pUnigram, nullptr, KWF_KEYWORD);
      f.Scan(s.first.c_str(), static_cast<int>(s.second.size()), s.second.data());
      benchmark::DoNotOptimize(f.GetKeyWordList(0, 10));
      bytes += s.first.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FinderOnly)->Unit(benchmark::kMillisecond);


// The corpus' distinct paragraphs (GBK, tags and ids dropped), one a line, up to nBytes.
std::string CorpusText(size_t nBytes) {
  const char* path = std::getenv("KEYWORD_BENCH_CORPUS");
  if (path == nullptr || *path == 0) return std::string();
  std::ifstream in(path, std::ios::binary);
  std::unordered_set<std::string> seen;
  std::string text;
  for (std::string line; text.size() < nBytes && std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const std::string para = benchutil::CorpusPlainLine(line);
    if (para.empty() || !seen.insert(para).second) continue;
    text += para + "\n";
  }
  return text;
}

void BM_KeyWordsLongDocument(benchmark::State& state) {
  if (Documents() == nullptr) {
    state.SkipWithError("build/Data is missing");
    return;
  }
  const std::string text = CorpusText(static_cast<size_t>(state.range(0)) << 20);
  if (text.empty()) {
    state.SkipWithError("KEYWORD_BENCH_CORPUS names no corpus");
    return;
  }
  CMainSystem processor;
  for (auto _ : state) benchmark::DoNotOptimize(processor.GetKeyWords(text.c_str(), 10, 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_KeyWordsLongDocument)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
