// Accuracy harness: segments (and tags) a UTF-8 file, one sentence a line, with the fullest road
// through the segmenter that exists, and reports its throughput.
//
//   seg_eval --data DIR [--pos] [--no-person] IN OUT
//
// OUT gets one line per input line (empty lines kept): the words separated by two blanks, with
// --pos each as word/tag in the PKU 1998 tag names. The throughput (MB of UTF-8 input per second
// of conversion, segmentation and formatting; file reading and writing excluded) goes to stderr.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CodeConvert.h"
#include "SegPipeline.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: seg_eval --data DIR [--pos] [--no-person] IN OUT\n");
  return 2;
}

bool ReadAll(const char* sFile, std::string& sText) {
  FILE* fp = fopen(sFile, "rb");
  if (fp == nullptr) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) sText.append(buf, n);
  const bool bOk = ferror(fp) == 0;
  fclose(fp);
  return bOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sData;
  bool bPos = false;
  bool bPerson = true;
  std::vector<const char*> vecFiles;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      sData = argv[++i];
    } else if (std::strcmp(argv[i], "--pos") == 0) {
      bPos = true;
    } else if (std::strcmp(argv[i], "--no-person") == 0) {
      bPerson = false;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage();
    } else {
      vecFiles.push_back(argv[i]);
    }
  }
  if (sData.empty() || vecFiles.size() != 2) return Usage();

  CSegPipeline pipeline;
  std::string sError;
  if (!pipeline.Load(sData, bPos ? CSegPipeline::TAGS : CSegPipeline::PERSON, sError)) {
    fprintf(stderr, "seg_eval: %s\n", sError.c_str());
    return 1;
  }
  std::string sInput;
  if (!ReadAll(vecFiles[0], sInput)) {
    fprintf(stderr, "seg_eval: cannot read %s\n", vecFiles[0]);
    return 1;
  }

  const auto tStart = std::chrono::steady_clock::now();
  std::string sOut;
  sOut.reserve(sInput.size() * 2);
  std::string sGbk, sWordUtf8;
  std::vector<word_t> vecWords;
  const CPOSmap& map = pipeline.PKUMap();
  size_t nPos = 0;
  while (nPos < sInput.size()) {
    size_t nEol = sInput.find('\n', nPos);
    if (nEol == std::string::npos) nEol = sInput.size();
    size_t nLineEnd = nEol;
    if (nLineEnd > nPos && sInput[nLineEnd - 1] == '\r') nLineEnd--;
    const std::string sLine = sInput.substr(nPos, nLineEnd - nPos);
    nPos = nEol + 1;
    UTF8ToANSI(sLine.c_str(), sGbk);
    pipeline.Process(sGbk.c_str(), vecWords, bPerson, bPos);
    std::string sOutGbk;
    for (size_t w = 0; w < vecWords.size(); w++) {
      if (w > 0) sOutGbk += "  ";
      sOutGbk.append(sGbk, static_cast<size_t>(vecWords[w].start),
                     static_cast<size_t>(vecWords[w].end - vecWords[w].start));
      if (bPos) {
        sOutGbk += '/';
        sOutGbk += map.GetPOS(vecWords[w].POS_id);
      }
    }
    ANSIToUTF8(sOutGbk.c_str(), sWordUtf8);
    sOut += sWordUtf8;
    sOut += '\n';
  }
  const double dSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();

  FILE* fp = fopen(vecFiles[1], "wb");
  if (fp == nullptr || fwrite(sOut.data(), 1, sOut.size(), fp) != sOut.size() || fclose(fp) != 0) {
    fprintf(stderr, "seg_eval: cannot write %s\n", vecFiles[1]);
    return 1;
  }
  const double dMB = static_cast<double>(sInput.size()) / 1e6;
  fprintf(stderr, "seg_eval: %.2f MB in %.3f s: %.2f MB/s\n", dMB, dSeconds, dSeconds > 0 ? dMB / dSeconds : 0.0);
  return 0;
}
