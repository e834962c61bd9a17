// Accuracy harness: segments (and tags) a UTF-8 file, one sentence a line, through a processor
// (the whole road: atoms, best path, person names, tags, output rules), and reports its throughput.
//
//   seg_eval --data DIR [--pos] [--no-person] IN OUT
//
// OUT gets one line per input line (empty lines kept): the words of the processor's records
// separated by two blanks (blank runs left out), with --pos each as word/tag in the PKU 1998 tag
// names. The throughput (MB of UTF-8 input per second
// of conversion, segmentation and formatting; file reading and writing excluded) goes to stderr.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CodeConvert.h"
#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "ProcessorTables.h"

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

  // The core's output settings; no log lines.
  g_bLog = false;
  g_bPOSTagger = bPos;
  g_bNERPerson = bPerson;
  g_sPOSDelimiter = "/";
  g_sWordBoundary = "  ";
  std::string sError;
  if (!LoadProcessorTables(sData, sError)) {
    fprintf(stderr, "seg_eval: %s\n", sError.c_str());
    return 1;
  }
  CMainSystem processor;
  if (!processor.IsValid()) {
    fprintf(stderr, "seg_eval: the processor cannot be built\n");
    return 1;
  }
  processor.SetPOSmap(2);  // PKU.map
  std::string sInput;
  if (!ReadAll(vecFiles[0], sInput)) {
    fprintf(stderr, "seg_eval: cannot read %s\n", vecFiles[0]);
    return 1;
  }

  const auto tStart = std::chrono::steady_clock::now();
  std::string sOut;
  sOut.reserve(sInput.size() * 2);
  std::string sGbk, sTrans, sWordUtf8;
  size_t nPos = 0;
  while (nPos < sInput.size()) {
    size_t nEol = sInput.find('\n', nPos);
    if (nEol == std::string::npos) nEol = sInput.size();
    size_t nLineEnd = nEol;
    if (nLineEnd > nPos && sInput[nLineEnd - 1] == '\r') nLineEnd--;
    const std::string sLine = sInput.substr(nPos, nLineEnd - nPos);
    nPos = nEol + 1;
    UTF8ToANSI(sLine.c_str(), sGbk);
    processor.ProcessA(sGbk.c_str(), sTrans, bPos, true, true);
    int nCount = 0;
    const result_t* pRec = processor.GetResult(&nCount);
    std::string sOutGbk;
    for (int w = 0; w < nCount; w++) {
      const std::string sWord = sTrans.substr(static_cast<size_t>(pRec[w].start), static_cast<size_t>(pRec[w].length));
      if (sWord.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      if (!sOutGbk.empty()) sOutGbk += "  ";
      sOutGbk += sWord;
      if (bPos) {
        sOutGbk += '/';
        sOutGbk += pRec[w].sPOS;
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
