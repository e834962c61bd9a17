// The core through its public calls on build/Data: the time to start (and stop) the core and to
// add a worker, the resident memory after a start, and segmentation throughput with 1, 2, 4 and 8
// client threads (each thread segments its own paragraphs; MB/s of GBK text, real time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "core/TAVRO.h"

namespace {

// The build folder above the bench folder of this executable (its Data is build/Data), or the
// directory named by CORE_BENCH_DIR.
std::string BuildDir() {
  if (const char* sDir = std::getenv("CORE_BENCH_DIR")) return sDir;
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  const std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir.substr(0, dir.find_last_of('/'));
}

// Resident set size in kB (VmRSS of /proc/self/status).
long ResidentKB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// News-style paragraphs (UTF-8 here, GBK for the core).
const char* const kParagraphs[] = {
    "新华社北京一月三十一日电，国务院总理今天在人民大会堂会见了来访的代表团，双方就进一步加强两国经贸合作交换了意见。",
    "据统计，去年全市国内生产总值比上年增长百分之十点二，城镇居民人均可支配收入达到八千五百元，农民人均纯收入增长百分之六。",
    "王小明说，这次改革的目的是建立现代企业制度，使企业真正成为自主经营、自负盈亏的市场主体。",
    "在这次比赛中，中国队以三比一战胜了对手，获得了本届世界杯的冠军，全场观众起立鼓掌。",
    "专家指出，科学技术是第一生产力，发展高新技术产业对于提高国家的综合国力具有重要意义。",
    "春节前夕，各地纷纷开展送温暖活动，为困难群众送去米、面、油等生活用品和慰问金。",
    "北京大学和清华大学的学生参加了这次学术会议，会上有十二位学者作了报告。",
    "The bank announced on Monday that its profits rose by 12 percent in 1997, according to a report from Reuters.",
};

std::vector<std::string> GbkParagraphs() {
  std::vector<std::string> v;
  for (const char* p : kParagraphs) {
    std::string gbk;
    UTF8ToANSI(p, gbk);
    v.push_back(gbk);
  }
  return v;
}

// Stop and start again (the core is active before and after).
void BM_RestartCore(benchmark::State& state) {
  const std::string root = BuildDir();
  for (auto _ : state) {
    TAVRO_Exit();
    if (TAVRO_Init(root.c_str(), 0) != 1) {
      state.SkipWithError(GetLastErrorMessage().c_str());
      break;
    }
  }
}
BENCHMARK(BM_RestartCore)->Unit(benchmark::kMillisecond)->Iterations(3);

// A further worker of the started core, made and released: what each worker a library adds costs
// at its start (its processor).
void BM_NewWorker(benchmark::State& state) {
  for (auto _ : state) {
    auto* pWorker = new CTAVRO();
    if (pWorker->GetProcessor() == nullptr) {
      state.SkipWithError("no processor");
      delete pWorker;
      break;
    }
    delete pWorker;
  }
}
BENCHMARK(BM_NewWorker)->Unit(benchmark::kMillisecond);

void BM_SegmentThreads(benchmark::State& state) {
  static const std::vector<std::string> paragraphs = GbkParagraphs();
  size_t k = static_cast<size_t>(state.thread_index());
  int64_t nBytes = 0;
  for (auto _ : state) {
    const std::string& p = paragraphs[k++ % paragraphs.size()];
    benchmark::DoNotOptimize(TAVRO_ParagraphProcess(p.c_str(), 1));
    nBytes += static_cast<int64_t>(p.size());
  }
  state.SetBytesProcessed(nBytes);
}
BENCHMARK(BM_SegmentThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()->MinTime(1.0);

// The same with each thread keeping one worker for the whole run: the processors alone, without
// the pool walk, the result copy and its registration.
void BM_HeldWorkerThreads(benchmark::State& state) {
  static const std::vector<std::string> paragraphs = GbkParagraphs();
  CTAVRO* pWorker = GetActiveInstance();
  if (pWorker == nullptr) {
    state.SkipWithError("no worker");
    return;
  }
  size_t k = static_cast<size_t>(state.thread_index());
  int64_t nBytes = 0;
  for (auto _ : state) {
    const std::string& p = paragraphs[k++ % paragraphs.size()];
    benchmark::DoNotOptimize(pWorker->ParagraphProcess(p.c_str(), 1));
    nBytes += static_cast<int64_t>(p.size());
  }
  pWorker->SetAvailable(true);
  state.SetBytesProcessed(nBytes);
}
BENCHMARK(BM_HeldWorkerThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The core writes its log lines into the current directory.
  if (chdir("/tmp") != 0) return 1;
  const long nBefore = ResidentKB();
  const auto t0 = std::chrono::steady_clock::now();
  if (TAVRO_Init(BuildDir().c_str(), 0) != 1) {
    std::fprintf(stderr, "CoreBench: cannot start: %s\n", GetLastErrorMessage().c_str());
    return 1;
  }
  const double dStart = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long nAfter = ResidentKB();
  std::fprintf(stderr, "CoreBench: first start %.3f s; resident %.1f MB after start (%.1f MB for the core)\n", dStart,
               static_cast<double>(nAfter) / 1024.0, static_cast<double>(nAfter - nBefore) / 1024.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TAVRO_Exit();
  return 0;
}
