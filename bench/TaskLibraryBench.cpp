// The task libraries' main calls (similarity, emotion counts, document extraction, clustering,
// sentiment) beside the core's plain segmentation, in one run: MB/s of GBK
// news text. The libraries are loaded from the build's libs folder with dlopen, as clients load
// them, each with its own core started on build/Data; the plain segmentation is the processor's
// record segmentation on the same text.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "processor/MainSystem.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"

namespace {

// The news fixtures of the tests, one document per paragraph line, in GBK.
const std::vector<std::string>& Documents() {
  static const std::vector<std::string> docs = [] {
    std::vector<std::string> out;
    for (const char* name : {"news-grain", "news-spring", "news-tibet"}) {
      const std::string text = benchutil::Slurp(std::string(PROJECT_SOURCE_DIR) + "/tests/fixtures/analysis/" + name + ".txt");
      size_t pos = 0;
      while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string gbk;
        UTF8ToANSI(text.substr(pos, eol - pos).c_str(), gbk);
        if (gbk.size() > 20) out.push_back(gbk);
        pos = eol + 1;
      }
    }
    return out;
  }();
  return docs;
}

// A private start folder whose Data shows the build's files (so that files a library writes there
// stay out of build/Data), with logging off as in the plain segmentation; removed at exit. Null
// when it cannot be made.
char g_sRoot[] = "/tmp/taskbenchXXXXXX";
const char* StartRoot() {
  static const std::string root = [] {
    char* dir = g_sRoot;
    if (mkdtemp(dir) == nullptr) return std::string();
    namespace fs = std::filesystem;
    const std::string data = std::string(dir) + "/Data";
    fs::create_directory(data);
    for (const auto& entry : fs::directory_iterator(benchutil::BuildDir() + "/Data")) {
      if (entry.path().filename() != "Configure.xml")
        fs::create_symlink(entry.path(), data + "/" + entry.path().filename().string());
    }
    std::string xml = benchutil::Slurp(benchutil::BuildDir() + "/Data/Configure.xml");
    const size_t at = xml.find("<Log>on</Log>");
    if (at != std::string::npos) xml.replace(at, 13, "<Log>off</Log>");
    if (FILE* fp = std::fopen((data + "/Configure.xml").c_str(), "wb")) {
      std::fwrite(xml.data(), 1, xml.size(), fp);
      std::fclose(fp);
    }
    std::atexit([] { std::filesystem::remove_all(g_sRoot); });
    return std::string(dir);
  }();
  return root.empty() ? nullptr : root.c_str();
}

// A task library opened once for the program, or null.
void* Library(const char* sName) {
  const std::string path = benchutil::BuildDir() + "/libs/lib" + sName + ".so";
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
void OverDocuments(benchmark::State& state, Fn fn) {
  const std::vector<std::string>& docs = Documents();
  if (docs.size() < 2) {
    state.SkipWithError("the news fixtures are missing");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < docs.size(); ++i) bytes += fn(docs[i], docs[(i + 1) % docs.size()]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_PlainSegmentation(benchmark::State& state) {
  static const bool bLoaded = [] {
    g_bLog = false;
    g_nEncodeType = 0;
    std::string err;
    return LoadProcessorTables(benchutil::BuildDir() + "/Data", err);
  }();
  if (!bLoaded) {
    state.SkipWithError("build/Data is missing");
    return;
  }
  CMainSystem processor;
  OverDocuments(state, [&](const std::string& d, const std::string&) {
    std::string gbk;
    benchmark::DoNotOptimize(processor.ProcessA(d.c_str(), gbk, true, true, false));
    return d.size();
  });
}
BENCHMARK(BM_PlainSegmentation)->Unit(benchmark::kMillisecond);

// PS_ComputeSim of each document with the next: both texts count as processed.
void BM_ParisolSimilarity(benchmark::State& state) {
  using Init = int (*)(const char*, int, const char*);
  using Sim = double (*)(const char*, const char*, int);
  static void* lib = [] {
    void* h = Library("Parisol");
    if (h != nullptr && (StartRoot() == nullptr || reinterpret_cast<Init>(dlsym(h, "PS_Init"))(StartRoot(), 0, nullptr) != 1))
      h = nullptr;
    return h;
  }();
  if (lib == nullptr) {
    state.SkipWithError("libParisol.so is not built or does not start");
    return;
  }
  const auto sim = reinterpret_cast<Sim>(dlsym(lib, "PS_ComputeSim"));
  const int nModel = static_cast<int>(state.range(0));
  OverDocuments(state, [&](const std::string& a, const std::string& b) {
    benchmark::DoNotOptimize(sim(a.c_str(), b.c_str(), nModel));
    return a.size() + b.size();
  });
}
BENCHMARK(BM_ParisolSimilarity)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// QVAM_GetParagraphSent of each document, with the project's seed list of emotion words imported.
void BM_EmotionCounts(benchmark::State& state) {
  using Init = int (*)(const char*, int, const char*);
  using Import = int (*)(const char*, bool);
  using Count = bool (*)(const char*, char*);
  static void* lib = [] {
    const char* root = StartRoot();
    if (root == nullptr) return static_cast<void*>(nullptr);
    void* h = Library("QVSentimentAnalysis");
    if (h == nullptr || reinterpret_cast<Init>(dlsym(h, "QVAM_Inits"))(root, 0, nullptr) != 1)
      return static_cast<void*>(nullptr);
    const std::string list = std::string(root) + "/emotion_words.txt";
    std::string gbk;
    UTF8ToANSI(benchutil::Slurp(std::string(PROJECT_SOURCE_DIR) + "/data/emotion/emotion_words.txt").c_str(), gbk);
    if (FILE* fp = std::fopen(list.c_str(), "wb")) {
      std::fwrite(gbk.data(), 1, gbk.size(), fp);
      std::fclose(fp);
      reinterpret_cast<Import>(dlsym(h, "QVAM_ImportUserDict"))(list.c_str(), true);
    }
    return h;
  }();
  if (lib == nullptr) {
    state.SkipWithError("libQVSentimentAnalysis.so is not built or does not start");
    return;
  }
  const auto count = reinterpret_cast<Count>(dlsym(lib, "QVAM_GetParagraphSent"));
  char res[1024];
  OverDocuments(state, [&](const std::string& d, const std::string&) {
    benchmark::DoNotOptimize(count(d.c_str(), res));
    return d.size();
  });
}
BENCHMARK(BM_EmotionCounts)->Unit(benchmark::kMillisecond);

// PL_ParseDocE with persons, places, organisations and the sentiment score, then the release.
void BM_PellanorParseDoc(benchmark::State& state) {
  using Init = int (*)(const char*, int, const char*);
  using Parse = unsigned long (*)(const char*, const char*, bool, unsigned);
  using Release = void (*)(unsigned long);
  static void* lib = [] {
    void* h = Library("Pellanor");
    if (h != nullptr && (StartRoot() == nullptr || reinterpret_cast<Init>(dlsym(h, "PL_Init"))(StartRoot(), 0, nullptr) != 1))
      h = nullptr;
    return h;
  }();
  if (lib == nullptr) {
    state.SkipWithError("libPellanor.so is not built or does not start");
    return;
  }
  const auto parse = reinterpret_cast<Parse>(dlsym(lib, "PL_ParseDocE"));
  const auto release = reinterpret_cast<Release>(dlsym(lib, "PL_ReleaseHandle"));
  OverDocuments(state, [&](const std::string& d, const std::string&) {
    release(parse(d.c_str(), "", false, 0x1 | 0x2 | 0x4 | 0x2000));
    return d.size();
  });
}
BENCHMARK(BM_PellanorParseDoc)->Unit(benchmark::kMillisecond);

// AGGL_AddContent of every document, then AGGL_GetLatestResultE and AGGL_CleanData: one clustering
// of the fixture paragraphs per iteration.
void BM_ClusterDocuments(benchmark::State& state) {
  using Init = bool (*)(const char*, const char*, int);
  using Add = bool (*)(const char*, const char*);
  using Result = const char* (*)();
  using Clean = void (*)();
  static void* lib = [] {
    void* h = Library("QVCluster");
    if (h != nullptr && (StartRoot() == nullptr || !reinterpret_cast<Init>(dlsym(h, "AGGL_Init"))(StartRoot(), nullptr, 0)))
      h = nullptr;
    return h;
  }();
  if (lib == nullptr) {
    state.SkipWithError("libQVCluster.so is not built or does not start");
    return;
  }
  const auto add = reinterpret_cast<Add>(dlsym(lib, "AGGL_AddContent"));
  const auto result = reinterpret_cast<Result>(dlsym(lib, "AGGL_GetLatestResultE"));
  const auto clean = reinterpret_cast<Clean>(dlsym(lib, "AGGL_CleanData"));
  size_t bytes = 0;
  for (auto _ : state) {
    int n = 0;
    for (const std::string& d : Documents()) {
      add(d.c_str(), std::to_string(n++).c_str());
      bytes += d.size();
    }
    benchmark::DoNotOptimize(result());
    clean();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ClusterDocuments)->Unit(benchmark::kMillisecond);

// The sentiment library with the seed lexicon imported (GBK), or null.
void* Amonel() {
  using Init = int (*)(const char*, int, const char*);
  using Import = int (*)(const char*, int);
  static void* lib = [] {
    const char* root = StartRoot();
    if (root == nullptr) return static_cast<void*>(nullptr);
    void* h = Library("Amonel");
    if (h == nullptr || reinterpret_cast<Init>(dlsym(h, "AM_Init"))(root, 0, nullptr) != 1)
      return static_cast<void*>(nullptr);
    const std::string list = std::string(root) + "/sentiment_lexicon.txt";
    std::string gbk;
    UTF8ToANSI(benchutil::Slurp(benchutil::BuildDir() + "/Data/SentimentLexicon.txt").c_str(), gbk);
    if (FILE* fp = std::fopen(list.c_str(), "wb")) {
      std::fwrite(gbk.data(), 1, gbk.size(), fp);
      std::fclose(fp);
      reinterpret_cast<Import>(dlsym(h, "AM_ImportUserDict"))(list.c_str(), 1);
    }
    return h;
  }();
  return lib;
}

// AM_GetSentimentPoint of every sentence (cut after each full stop): sentences per second.
void BM_AmonelSentimentPoint(benchmark::State& state) {
  using Point = double (*)(const char*);
  void* lib = Amonel();
  if (lib == nullptr) {
    state.SkipWithError("libAmonel.so is not built or does not start");
    return;
  }
  const auto point = reinterpret_cast<Point>(dlsym(lib, "AM_GetSentimentPoint"));
  static const std::vector<std::string> sentences = [] {
    std::vector<std::string> out;
    const std::string stop = "\xA1\xA3";  // the GBK full stop
    for (const std::string& d : Documents()) {
      for (size_t pos = 0; pos < d.size();) {
        size_t end = pos;
        while (end < d.size() && d.compare(end, 2, stop) != 0) end += static_cast<unsigned char>(d[end]) >= 0x81 ? 2 : 1;
        end = std::min(end + 2, d.size());
        out.push_back(d.substr(pos, end - pos));
        pos = end;
      }
    }
    return out;
  }();
  size_t bytes = 0, count = 0;
  for (auto _ : state) {
    for (const std::string& s : sentences) benchmark::DoNotOptimize(point(s.c_str()));
    count += sentences.size();
    for (const std::string& s : sentences) bytes += s.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(count));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AmonelSentimentPoint)->Unit(benchmark::kMillisecond);

// AM_GetSentencePoint of each document: scoring, marking up and the XML result document.
void BM_AmonelSentencePoint(benchmark::State& state) {
  using Result = const char* (*)(const char*);
  void* lib = Amonel();
  if (lib == nullptr) {
    state.SkipWithError("libAmonel.so is not built or does not start");
    return;
  }
  const auto result = reinterpret_cast<Result>(dlsym(lib, "AM_GetSentencePoint"));
  OverDocuments(state, [&](const std::string& d, const std::string&) {
    benchmark::DoNotOptimize(result(d.c_str()));
    return d.size();
  });
}
BENCHMARK(BM_AmonelSentencePoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
