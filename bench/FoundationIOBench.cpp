// Throughput of the foundation's conversions, whole-file reading and string pool, over the open
// jieba word list (about 7 MB of UTF-8), and the cost of a log line.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/BufferManager.h"
#include "base/IconvConvert.h"
#include "base/Log.h"
#include "base/ReadFile.h"

namespace {

const std::string kWordList = std::string(SHARED_DATA_DIR) + "/lexicons/jieba_dict.txt";

const std::string& Utf8Text() {
  static const std::string text = [] {
    std::string s;
    ReadFile(kWordList.c_str(), s);
    return s;
  }();
  return text;
}

const std::string& GbkText() {
  static const std::string text = [] {
    std::string s;
    UTF8ToANSI(Utf8Text().c_str(), s);
    return s;
  }();
  return text;
}

// Every benchmark needs the word list; without it they say so instead of timing nothing.
bool HaveWordList(benchmark::State& state) {
  if (!Utf8Text().empty()) return true;
  state.SkipWithError("word list not found; configure with -DSHARED_DATA_DIR=<folder of the open data>");
  return false;
}

void BM_ReadWholeFile(benchmark::State& state) {
  if (!HaveWordList(state)) return;
  size_t bytes = 0;
  for (auto _ : state) {
    char* p = nullptr;
    bytes += ReadFile(kWordList.c_str(), &p);
    delete[] p;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadWholeFile);

void BM_ANSIToUTF8_Text(benchmark::State& state) {
  if (!HaveWordList(state)) return;
  const std::string& gbk = GbkText();
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(ANSIToUTF8(gbk.c_str(), out));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
}
BENCHMARK(BM_ANSIToUTF8_Text);

void BM_UTF8ToANSI_Text(benchmark::State& state) {
  if (!HaveWordList(state)) return;
  const std::string& utf8 = Utf8Text();
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(UTF8ToANSI(utf8.c_str(), out));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_UTF8ToANSI_Text);

// Short texts, as for a last-error message or a file name: the per-call cost dominates.
void BM_ANSIToUTF8_Short(benchmark::State& state) {
  if (!HaveWordList(state)) return;
  const std::string gbk = GbkText().substr(0, 24);
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(ANSIToUTF8(gbk.c_str(), out));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ANSIToUTF8_Short);

void BM_PoolAddBuffer(benchmark::State& state) {
  CBufferManager pool;
  for (auto _ : state) {
    char* p = new char[16];
    std::memcpy(p, "result text", 12);
    benchmark::DoNotOptimize(pool.AddBuffer(p));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAddBuffer)->Threads(1)->Threads(8);

// A log line as a processing call writes it (into a folder of its own under the temporary folder,
// removed at the end; every thread appends to the same file, as the processors do).
struct LogFolder {
  std::string sPath;
  LogFolder() {
    char tmpl[] = "/tmp/logline-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) sPath = tmpl;
  }
  ~LogFolder() {
    std::error_code ec;
    if (!sPath.empty()) std::filesystem::remove_all(sPath, ec);
  }
};

void BM_LogLine(benchmark::State& state) {
  static const LogFolder folder;
  if (folder.sPath.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string line = "a processing call of a paragraph, line " + std::to_string(state.thread_index());
  for (auto _ : state) WriteLog(line, folder.sPath.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
