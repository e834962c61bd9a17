// Keywords of each line of a UTF-8 file through the processor's keyword call, for comparisons
// with other keyword extractors (bench/keyword_vs_jieba.sh).
//
//   keyword_eval --data DIR [--top N] IN OUT
//
// OUT gets one line per input line: the best N (default 10) keywords separated by blanks (UTF-8).
// The throughput (MB of GBK text per second of keyword extraction) goes to stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/KeyWordFinder.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"
#include "processor/MainSystem.h"

namespace {

// Returns the exit status for a bad command line, 2, so main can return the call directly;
// failures while loading, reading or writing give 1.
int Usage() {
  std::fprintf(stderr, "usage: keyword_eval --data DIR [--top N] IN OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sData;
  int nTop = 10;
  std::vector<const char*> vecFiles;
  for (int i = 1; i < argc; i++) {
    // An option given last, without its value, fails this test and falls through to the "--"
    // branch, which ends in the usage message.
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      sData = argv[++i];
    } else if (std::strcmp(argv[i], "--top") == 0 && i + 1 < argc) {
      nTop = std::atoi(argv[++i]);
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage();
    } else {
      vecFiles.push_back(argv[i]);
    }
  }
  if (sData.empty() || vecFiles.size() != 2) return Usage();
  // These globals are set before the tables are loaded and the processor is constructed.
  g_bLog = false;
  g_bPOSTagger = true;
  g_bNERPerson = true;
  g_nEncodeType = 0;
  std::string sError;
  if (!LoadProcessorTables(sData, sError)) {
    std::fprintf(stderr, "keyword_eval: %s\n", sError.c_str());
    return 1;
  }
  CMainSystem processor;
  FILE* in = std::fopen(vecFiles[0], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "keyword_eval: cannot read %s\n", vecFiles[0]);
    return 1;
  }
  std::string sOut;
  std::string sLine;
  std::string sGbk;
  std::string sUtf8;
  size_t nBytes = 0;
  double dSeconds = 0;
  char buf[1 << 16];
  std::vector<_tWordAV> vecWords;
  bool bEnd = false;
  while (!bEnd) {
    sLine.clear();
    // fgets takes at most 65535 bytes a call, so a longer line is joined from several reads:
    // 100000 bytes need two.
    while (true) {
      if (std::fgets(buf, sizeof buf, in) == nullptr) {
        bEnd = true;
        break;
      }
      sLine += buf;
      if (!sLine.empty() && sLine.back() == '\n') break;
    }
    // A last line without a line feed is still processed, while a file ending in one yields no
    // extra empty line.
    if (bEnd && sLine.empty()) break;
    while (!sLine.empty() && (sLine.back() == '\n' || sLine.back() == '\r')) sLine.pop_back();
    UTF8ToANSI(sLine.c_str(), sGbk);
    // Counts converted bytes without line ends, the same text the timed call gets.
    nBytes += sGbk.size();
    // Only the keyword call is timed; reading and both conversions stay outside.
    const auto t0 = std::chrono::steady_clock::now();
    processor.GetKeyWordsEx(sGbk.c_str(), vecWords, nTop, 0, true);
    dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string sKeys;
    for (const _tWordAV& w : vecWords) {
      if (!sKeys.empty()) sKeys += ' ';
      sKeys += w.word;
    }
    vecWords.clear();
    ANSIToUTF8(sKeys.c_str(), sUtf8);
    sOut += sUtf8;
    // Written even when there are no keywords, so line n of OUT answers line n of IN.
    sOut += '\n';
  }
  std::fclose(in);
  FILE* out = std::fopen(vecFiles[1], "wb");
  // fclose is checked too, since buffered data may fail to reach the disk only then.
  if (out == nullptr || std::fwrite(sOut.data(), 1, sOut.size(), out) != sOut.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "keyword_eval: cannot write %s\n", vecFiles[1]);
    return 1;
  }
  // Here 1 MB is 1000000 bytes: 3000000 bytes in 1.5 s print as 2.00 MB/s.
  const double dMB = static_cast<double>(nBytes) / 1e6;
  std::fprintf(stderr, "keyword_eval: %.2f MB in %.3f s: %.2f MB/s\n", dMB, dSeconds,
               dSeconds > 0 ? dMB / dSeconds : 0.0);
  return 0;
}
