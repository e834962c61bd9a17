// Conversion throughput (MB/s of source text) of the table converters, UTF-8 -> GBK and GBK ->
// UTF-8, side by side with glibc iconv on the same text (one descriptor opened once, output buffer
// allocated once), and the detector's throughput. The text is the People's Daily corpus as plain
// paragraphs (about 1 MB of GBK), or a mixed synthetic text when the corpus is not there.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "../tools/codetrans_corpus.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "encoding/UnicodeCoders.h"

namespace {

struct Corpus {
  std::string gbk;
  std::string utf8;
  bool model = false;
};

const Corpus& Text() {
  static const Corpus corpus = [] {
    Corpus c;
    g_bLog = false;  // no log files from the unpacking program
    std::string bytes;
    if (codetrans_corpus::ReadCorpus(std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip", bytes)) {
      size_t pos = 0;
      while (pos < bytes.size() && c.gbk.size() < (1u << 20)) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        int day = 0;
        c.gbk += codetrans_corpus::PlainParagraph(bytes.substr(pos, end - pos), &day) + "\n";
        pos = end + 1;
      }
    } else {
      for (int i = 0; c.gbk.size() < (1u << 20); ++i) {
        c.gbk += "\xD6\xD0\xCE\xC4 text " + std::to_string(i) + " \xA3\xAC\xB5\xC4\xC8\xCB\xC3\xF1\n";
      }
    }
    ConvertCodeSet(c.gbk, "CP936", "UTF-8", c.utf8);
    c.model = CodeTrans_Initialize((std::string(PROJECT_BUILD_DIR) + "/Data/CodeTrans.model").c_str()) == 0;
    return c;
  }();
  return corpus;
}

void IconvLoop(benchmark::State& state, const std::string& in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  std::vector<char> out(in.size() * 2 + 16);
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    benchmark::DoNotOptimize(op);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Utf8ToGBK_Tables(benchmark::State& state) {
  const std::string& in = Text().utf8;
  std::string out;
  for (auto _ : state) {
    Utf8ToGBK(in.data(), in.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToGBK_Tables);

void BM_Utf8ToGBK_Iconv(benchmark::State& state) { IconvLoop(state, Text().utf8, "UTF-8", "CP936"); }
BENCHMARK(BM_Utf8ToGBK_Iconv);

void BM_GBKToUtf8_Tables(benchmark::State& state) {
  const std::string& in = Text().gbk;
  std::string out;
  for (auto _ : state) {
    CodeToUtf8(kCodeTypeGBK, in.data(), in.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_GBKToUtf8_Tables);

void BM_GBKToUtf8_Iconv(benchmark::State& state) { IconvLoop(state, Text().gbk, "CP936", "UTF-8"); }
BENCHMARK(BM_GBKToUtf8_Iconv);

// The C interface with a fixed type: the same tables plus the copy into the caller's buffer.
void BM_CodeTrans_ToAnsi_Utf8(benchmark::State& state) {
  const std::string& in = Text().utf8;
  std::vector<char> out(in.size() + 1);
  for (auto _ : state) {
    size_t cap = out.size() - 1;
    benchmark::DoNotOptimize(CodeTrans_ToAnsi(kCodeTypeUTF8, in.data(), in.size(), out.data(), cap));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CodeTrans_ToAnsi_Utf8);

// The code translator of the core's UTF-8 path (encoding 1, GBKA tables) and of encoding 5.
const CCodeTran* Translator(int encoding) {
  static const std::string dir = std::string(PROJECT_BUILD_DIR) + "/Data";
  static CCodeTran one(dir.c_str(), 1), five(dir.c_str(), 5);
  const CCodeTran* tran = encoding == 1 ? &one : &five;
  return tran->GetStatus() == 1 ? tran : nullptr;
}

void BM_CodeTran_Utf8ToGBK(benchmark::State& state) {
  const CCodeTran* tran = Translator(static_cast<int>(state.range(0)));
  if (!tran) {
    state.SkipWithError("no code tables in build/Data");
    return;
  }
  const std::string& in = Text().utf8;
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(tran->CodeToGBK(in.c_str(), out));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CodeTran_Utf8ToGBK)->Arg(1)->Arg(5);

void BM_CodeTran_GBKToUtf8(benchmark::State& state) {
  const CCodeTran* tran = Translator(static_cast<int>(state.range(0)));
  if (!tran) {
    state.SkipWithError("no code tables in build/Data");
    return;
  }
  const std::string& in = Text().gbk;
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(tran->GBKToCode(in.c_str(), out));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CodeTran_GBKToUtf8)->Arg(1)->Arg(5);

void BM_Detect(benchmark::State& state) {
  if (!Text().model) {
    state.SkipWithError("no build/Data/CodeTrans.model");
    return;
  }
  const std::string in = Text().gbk.substr(0, static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CodeTrans_CodeDetect(in.data(), in.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Detect)->Arg(256)->Arg(64 << 10);

}  // namespace

BENCHMARK_MAIN();
