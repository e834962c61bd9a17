// Throughput (MB/s of GBK text) of the keyword scan engine on the People's Daily corpus of January
// 1998 (paragraphs as plain text) with 10,000 keywords: the most frequent words of two to four
// characters of the corpus itself, in 40 classes of weights 1 to 9.
//   VorskDirect          the detailed scan in scan mode 2 without the word check (core stopped):
//                        normalising, the dictionary pass, scoring and the JSON answer
//   VorskDictionaryPass  the dictionary pass alone (CPDAT::MMScanPosition, scan mode 1)
//   VectorscanLiteral    Vectorscan's literal matching of the same keyword list, block mode, one
//                        scan per paragraph, every match reported (the peer of the two above)
//   VorskWordChecked     the detailed scan in scan mode 2 with the core started: every hit checked
//                        against the segmenter (the hit keywords as a user-word overlay of the call)
//   VorskMode0Checked    what the public detailed scan runs in scan mode 0 (VK_ScanDetail(text, 0)):
//                        the core started, glyph map and pinyin tables loaded, every pass and the
//                        word check
//   CoreSegment          the core's plain segmentation of the same paragraphs (TAVRO_ParagraphProcess)
// Each scans the same paragraphs, one call per paragraph. The word-checked pair runs on the first
// 2 MB of the month (the segmenter's speed makes the whole month slow to repeat).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef HAVE_VECTORSCAN
#include <hs/hs.h>
#endif

#include "../tools/codetrans_corpus.h"
#include "BenchUtil.h"
#include "Pinyin.h"
#include "StrTran.h"
#include "Vorsk.h"
#include "VorskGlobals.h"
#include "VorskData.h"
#include "VorskLibrary.h"
#include "base/Globals.h"
#include "core/TAVRO.h"

namespace {

struct Setup {
  std::vector<std::string> paragraphs;  // GBK
  size_t bytes = 0;
  std::vector<std::string> keywords;    // GBK
  std::string dir;
  std::unique_ptr<CVorskData> data;
};

// Words of 2 to 4 GBK Chinese characters in a corpus line "id/m  word/tag  [word/tag ...]nt".
void CountWords(const std::string& line, std::map<std::string, int>& counts) {
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string token = line.substr(pos, end - pos);
    pos = end;
    if (!token.empty() && token[0] == '[') token.erase(0, 1);
    const size_t slash = token.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string word = token.substr(0, slash);
    bool chinese = word.size() >= 4 && word.size() <= 8 && word.size() % 2 == 0;
    for (size_t i = 0; chinese && i < word.size(); i += 2) {
      chinese = static_cast<unsigned char>(word[i]) >= 0xB0 && static_cast<unsigned char>(word[i + 1]) >= 0xA1;
    }
    if (chinese) ++counts[word];
  }
}

Setup& Get() {
  static Setup s = [] {
    Setup st;
    g_bLog = false;
    std::string bytes;
    if (!codetrans_corpus::ReadCorpus(std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip", bytes)) return st;
    std::map<std::string, int> counts;
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find('\n', pos);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(pos, end - pos);
      pos = end + 1;
      int day = 0;
      std::string text = codetrans_corpus::PlainParagraph(line, &day);
      if (text.empty()) continue;
      CountWords(line, counts);
      st.bytes += text.size();
      st.paragraphs.push_back(std::move(text));
    }
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [word, n] : counts) byCount.emplace_back(-n, word);
    std::sort(byCount.begin(), byCount.end());
    std::string list;
    for (size_t k = 0; k < byCount.size() && st.keywords.size() < 10000; ++k) {
      const std::string& w = byCount[k].second;
      st.keywords.push_back(w);
      list += w + " class" + std::to_string(k % 40) + " " + std::to_string(1 + k % 9) + "\n";
    }
    char tmpl[] = "/tmp/vorsk_benchXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return st;
    st.dir = tmpl;
    const std::string listFile = st.dir + "/keywords.txt";
    FILE* fp = std::fopen(listFile.c_str(), "wb");
    if (fp == nullptr) return st;
    std::fwrite(list.data(), 1, list.size(), fp);
    std::fclose(fp);
    benchutil::QuietStdout quiet;
    st.data = std::make_unique<CVorskData>(st.dir.c_str(), 0);
    st.data->ImportUserDict(listFile.c_str(), false, true);
    return st;
  }();
  return s;
}

// The paragraphs up to nLimit bytes, and their size.
size_t Prefix(const Setup& s, size_t nLimit, size_t* pCount) {
  size_t bytes = 0, n = 0;
  while (n < s.paragraphs.size() && bytes < nLimit) bytes += s.paragraphs[n++].size();
  *pCount = n;
  return bytes;
}

bool Ready(benchmark::State& state) {
  const Setup& s = Get();
  if (s.paragraphs.empty() || s.data == nullptr || !s.data->IsLoaded()) {
    state.SkipWithError("corpus or keyword dictionary missing");
    return false;
  }
  return true;
}

// The hits of the detailed scan over the first n paragraphs (counted outside the timed loops).
size_t CountHits(CVorsk& vorsk, const Setup& s, size_t n) {
  size_t hits = 0;
  _tScanResult result;
  for (size_t k = 0; k < n; ++k) {
    result.reset();
    vorsk.ScanDetail(s.paragraphs[k].c_str(), result, 2);
    hits += vorsk.GetHits().size();
  }
  return hits;
}

// As VK_ScanDetail does: one record per instance, reset before each call.
void VorskDirect(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& s = Get();
  if (CoreIsActive()) TAVRO_Exit();
  CVorsk vorsk(s.data.get());
  const size_t hits = CountHits(vorsk, s, s.paragraphs.size());
  _tScanResult result;
  size_t answered = 0;
  for (auto _ : state) {
    for (const std::string& p : s.paragraphs) {
      result.reset();
      answered += *vorsk.ScanDetail(p.c_str(), result, 2) != 0 ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(answered);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
  state.counters["hits"] = static_cast<double>(hits);
}

void VorskDictionaryPass(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& s = Get();
  const CPDAT* dict = s.data->KeyDict();
  std::vector<_stTermPosition> hits;
  size_t total = 0;
  for (auto _ : state) {
    for (const std::string& p : s.paragraphs) {
      hits.clear();
      dict->MMScanPosition(p.c_str(), hits, 1);
      total += hits.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
  state.counters["hits"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

#ifdef HAVE_VECTORSCAN
int OnMatch(unsigned int, unsigned long long, unsigned long long, unsigned int, void* ctx) {
  ++*static_cast<size_t*>(ctx);
  return 0;
}

void VectorscanLiteral(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& s = Get();
  std::vector<const char*> exprs;
  std::vector<size_t> lens;
  std::vector<unsigned> flags, ids;
  for (size_t k = 0; k < s.keywords.size(); ++k) {
    exprs.push_back(s.keywords[k].data());
    lens.push_back(s.keywords[k].size());
    flags.push_back(0);
    ids.push_back(static_cast<unsigned>(k));
  }
  hs_database_t* db = nullptr;
  hs_compile_error_t* err = nullptr;
  if (hs_compile_lit_multi(exprs.data(), flags.data(), ids.data(), lens.data(), static_cast<unsigned>(exprs.size()),
                           HS_MODE_BLOCK, nullptr, &db, &err) != HS_SUCCESS) {
    state.SkipWithError(err != nullptr ? err->message : "compile failed");
    hs_free_compile_error(err);
    return;
  }
  hs_scratch_t* scratch = nullptr;
  hs_alloc_scratch(db, &scratch);
  size_t total = 0;
  for (auto _ : state) {
    for (const std::string& p : s.paragraphs) {
      hs_scan(db, p.data(), static_cast<unsigned>(p.size()), 0, scratch, OnMatch, &total);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
  state.counters["hits"] = static_cast<double>(total) / static_cast<double>(state.iterations());
  hs_free_scratch(scratch);
  hs_free_database(db);
}
#endif

bool StartCore(benchmark::State& state) {
  if (CoreIsActive()) return true;
  benchutil::QuietStdout quiet;
  if (TAVRO_Init(benchutil::BuildDir().c_str(), 0) != 1) {
    state.SkipWithError("core cannot start from the build folder's Data");
    return false;
  }
  return true;
}

void VorskWordChecked(benchmark::State& state) {
  if (!Ready(state) || !StartCore(state)) return;
  Setup& s = Get();
  size_t n = 0;
  const size_t bytes = Prefix(s, 2u << 20, &n);
  CVorsk vorsk(s.data.get());
  const size_t hits = CountHits(vorsk, s, n);
  _tScanResult result;
  size_t answered = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < n; ++k) {
      result.reset();
      answered += *vorsk.ScanDetail(s.paragraphs[k].c_str(), result, 2) != 0 ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(answered);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["hits"] = static_cast<double>(hits);
}

// What VK_ScanDetail(text, 0, h) runs, one call a paragraph: the core started, the glyph map and the
// pinyin tables loaded as VK_Init loads them, every pass of scan mode 0 with the word check.
void VorskMode0Checked(benchmark::State& state) {
  if (!Ready(state) || !StartCore(state)) return;
  Setup& s = Get();
  // Loaded once and lent to the library's state for the run.
  static auto pinyin = std::make_unique<CPinyin>((benchutil::BuildDir() + "/Data/").c_str());
  static auto glyph = std::make_unique<CStrTran>((benchutil::BuildDir() + "/Data/").c_str(), "Xing", "Zi", "");
  static const bool loaded = pinyin->Load() == 1 && glyph->Load();
  if (!loaded) {
    state.SkipWithError("pinyin tables or glyph map missing");
    return;
  }
  VorskLibrary().pPinyin.swap(pinyin);
  VorskLibrary().pGlyphMap.swap(glyph);
  size_t n = 0;
  const size_t bytes = Prefix(s, 2u << 20, &n);
  CVorsk vorsk(s.data.get());
  _tScanResult result;
  size_t answered = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < n; ++k) {
      result.reset();
      answered += *vorsk.ScanDetail(s.paragraphs[k].c_str(), result, 0) != 0 ? 1 : 0;
    }
  }
  VorskLibrary().pPinyin.swap(pinyin);
  VorskLibrary().pGlyphMap.swap(glyph);
  benchmark::DoNotOptimize(answered);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void CoreSegment(benchmark::State& state) {
  if (!Ready(state) || !StartCore(state)) return;
  Setup& s = Get();
  size_t n = 0;
  const size_t bytes = Prefix(s, 2u << 20, &n);
  size_t out = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < n; ++k) out += std::strlen(TAVRO_ParagraphProcess(s.paragraphs[k].c_str(), 1));
  }
  benchmark::DoNotOptimize(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(VorskDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(VorskDictionaryPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#ifdef HAVE_VECTORSCAN
BENCHMARK(VectorscanLiteral)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
BENCHMARK(VorskWordChecked)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(VorskMode0Checked)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(CoreSegment)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
