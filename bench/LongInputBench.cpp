// Long inputs: keywords, new words and summaries of one text written as a single line (a page
// stripped of markup) beside the same text with its line breaks, at 0.25, 1 and 4 MB, and texts of
// only blanks or only line ends under encoding detection. The time per call should grow with the
// size, not its square. Text: the tests' news paragraphs (GBK), repeated. BM_LongMemory: the
// paragraph, file, keyword, word-record and word-frequency calls on 16 MB as one line and with its
// line breaks, with the peak resident memory of the process; run each alone
// (bench/long_line_memory.sh) for the peak to be the call's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "BenchUtil.h"
#include "base/IconvConvert.h"
#include "processor/MainSystem.h"
#include "core/TAVRO.h"

namespace {

enum Kind { kSingleLine, kBrokenLines, kBlanks, kLineFeeds };
enum Call { kKeywords, kNewWords, kSummary };
// The calls BM_LongMemory measures.
enum MemoryCall { kMemParagraph, kMemFile, kMemKeywords, kMemRecords, kMemWordFreq };

// The core started with the encoding the kind of text needs (GBK, or detection for the blanks).
bool StartFor(int nEncode) {
  static int nStarted = -2;
  if (nStarted == nEncode) return true;
  if (nStarted != -2) TAVRO_Exit();
  nStarted = TAVRO_Init(benchutil::BuildDir().c_str(), nEncode) == 1 ? nEncode : -2;
  return nStarted == nEncode;
}

std::string Text(Kind kind, size_t nBytes) {
  static std::string news;
  if (news.empty()) {
    std::string utf8;
    for (const char* name : {"news-grain", "news-spring", "news-tibet"})
      utf8 += benchutil::Slurp(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/analysis/" + name + ".txt");
    UTF8ToANSI(utf8.c_str(), news);
  }
  std::string s;
  s.reserve(nBytes + news.size());
  while (s.size() < nBytes) {
    if (kind == kBlanks) {
      s.append(nBytes, ' ');
    } else if (kind == kLineFeeds) {
      s.append(nBytes, '\n');
    } else {
      for (char c : news) s += (kind == kSingleLine && (c == '\n' || c == '\r')) ? ' ' : c;
    }
  }
  s.resize(nBytes);
  return s;
}

void BM_Long(benchmark::State& state) {
  const Call call = static_cast<Call>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  const size_t nBytes = static_cast<size_t>(state.range(2)) * 1024;
  if (!StartFor(kind == kBlanks || kind == kLineFeeds ? -1 : 0)) {
    state.SkipWithError("the core does not start on build/Data");
    return;
  }
  const std::string text = Text(kind, nBytes);
  for (auto _ : state) {
    if (call == kSummary) {
      std::string s = RunOnWorker<std::string>(std::string(), [&](CTAVRO& worker) {
        const char* r = worker.GetProcessor()->GetSummary(text.c_str(), 300, 0, false);
        return std::string(r != nullptr ? r : "");
      });
      benchmark::DoNotOptimize(s);
    } else {
      benchmark::DoNotOptimize(call == kKeywords ? TAVRO_GetKeyWords(text.c_str(), 20, 0)
                                                 : TAVRO_GetNewWords(text.c_str(), 20, 0));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
  static const char* const kCalls[] = {"keywords", "new words", "summary"};
  static const char* const kKinds[] = {"single line", "broken lines", "blanks (detection)", "line feeds (detection)"};
  state.SetLabel(std::string(kCalls[call]) + ", " + kKinds[kind]);
}

void Args(benchmark::internal::Benchmark* b) {
  for (int call : {kKeywords, kNewWords, kSummary}) {
    for (int kind : {kSingleLine, kBrokenLines}) {
      for (int kb : {256, 1024, 4096}) b->Args({call, kind, kb});
    }
  }
  for (int kind : {kBlanks, kLineFeeds}) {
    for (int kb : {64, 256, 1024}) b->Args({kKeywords, kind, kb});
  }
}
BENCHMARK(BM_Long)->Apply(Args)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_LongMemory(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const size_t nBytes = static_cast<size_t>(state.range(1)) * 1024;
  if (!StartFor(0)) {
    state.SkipWithError("the core does not start on build/Data");
    return;
  }
  const MemoryCall call = static_cast<MemoryCall>(state.range(2));
  const bool bFile = call == kMemFile;
  const std::string text = Text(kind, nBytes);
  if (bFile) {
    FILE* fp = std::fopen("long-input.txt", "wb");
    if (fp == nullptr || std::fwrite(text.data(), 1, text.size(), fp) != text.size()) {
      state.SkipWithError("cannot write the input file");
      if (fp != nullptr) std::fclose(fp);
      return;
    }
    std::fclose(fp);
  }
  int nRecords = 0;
  for (auto _ : state) {
    switch (call) {
      case kMemFile:
        benchmark::DoNotOptimize(TAVRO_FileProcess("long-input.txt", "long-output.txt", 1));
        break;
      case kMemKeywords:
        benchmark::DoNotOptimize(TAVRO_GetKeyWords(text.c_str(), 20, 0));
        break;
      case kMemRecords:
        benchmark::DoNotOptimize(TAVRO_ParagraphProcessA(text.c_str(), &nRecords, true));
        break;
      case kMemWordFreq:
        benchmark::DoNotOptimize(TAVRO_WordFreqStat(text.c_str(), true));
        break;
      default:
        benchmark::DoNotOptimize(TAVRO_ParagraphProcess(text.c_str(), 1));
        break;
    }
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
  state.counters["peak_MB"] = static_cast<double>(after.ru_maxrss) / 1024.0;
  state.counters["text_MB"] = static_cast<double>(nBytes) / 1048576.0;
  if (call == kMemRecords) state.counters["records"] = nRecords;
  static const char* const kMemCalls[] = {"paragraph call, ", "file call, ", "keyword call, ", "record call, ",
                                          "word-frequency call, "};
  state.SetLabel(std::string(kMemCalls[call]) + (kind == kSingleLine ? "single line" : "broken lines"));
}
// Arguments: kind, KB, call (MemoryCall). 64 KB shows the tables' share.
BENCHMARK(BM_LongMemory)
    ->Args({kSingleLine, 64, 0})
    ->Args({kSingleLine, 16384, 0})
    ->Args({kBrokenLines, 16384, 0})
    ->Args({kSingleLine, 16384, 1})
    ->Args({kBrokenLines, 16384, 1})
    ->Args({kSingleLine, 64, kMemKeywords})
    ->Args({kSingleLine, 16384, kMemKeywords})
    ->Args({kBrokenLines, 16384, kMemKeywords})
    ->Args({kSingleLine, 16384, kMemRecords})
    ->Args({kBrokenLines, 16384, kMemRecords})
    ->Args({kSingleLine, 16384, kMemWordFreq})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

}  // namespace

BENCHMARK_MAIN();
