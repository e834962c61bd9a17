// Accuracy harness: segments (and tags) a UTF-8 file, one sentence a line, through the core's
// calls (TAVRO_Init, then TAVRO_GetParagraphProcessAWordCount and TAVRO_ParagraphProcessAW per
// line: atoms, best path, person names, tags, output rules), and reports its throughput. The core starts from a staging folder whose Data
// links to the files of DIR (English tables the folder lacks come from the build's own Data) and
// holds a Configure.xml for the options: no log lines, tagging only with --pos, organisation names
// only with --entities (the corpus's standard writes them in parts).
//
//   seg_eval --data DIR [--pos] [--no-person] [--split-names] [--entities] IN OUT
//
// OUT gets one line per input line (empty lines kept): the words of the processor's records
// separated by two blanks (blank runs left out), with --pos each as word/tag in the PKU 1998 tag
// names. With --split-names person names are written as the 1998 corpus writes them: a Chinese
// name as surname (a compound surname whole) and given name, a Japanese name of three or more
// characters as its first two and the rest, a transliterated name whole. The throughput (MB of UTF-8 input per second
// of conversion, segmentation and formatting; file reading and writing excluded) goes to stderr.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "lexicon/TagIds.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: seg_eval --data DIR [--pos] [--no-person] [--split-names] [--entities] IN OUT\n");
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

// The build folder above the bench folder of this executable.
std::filesystem::path BuildDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::filesystem::path(n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string()).parent_path().parent_path();
}

// A folder whose Data links to the files of sData, with a Configure.xml of its own; "" on failure.
std::string StageDataDirectory(const std::string& sData, bool bPos, bool bPerson, bool bEntities) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "seg_eval-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return std::string();
  const fs::path data = fs::path(tmpl) / "Data";
  std::error_code ec;
  fs::create_directory(data, ec);
  for (const auto& entry : fs::directory_iterator(sData, ec)) {
    if (entry.path().filename() != "Configure.xml") {
      fs::create_symlink(fs::absolute(entry.path()), data / entry.path().filename(), ec);
    }
  }
  if (!fs::exists(data / "English")) fs::create_symlink(BuildDir() / "Data" / "English", data / "English", ec);
  const std::string sConf = std::string("<Configure><Log>off</Log><TagSet>TAVRO.map</TagSet>") +
                            "<Tagger>" + (bPos ? "on" : "off") + "</Tagger><Person>" + (bPerson ? "on" : "off") +
                            "</Person><Organization>" + (bEntities ? "on" : "off") + "</Organization></Configure>\n";
  FILE* fp = fopen((data / "Configure.xml").c_str(), "wb");
  if (fp == nullptr) return std::string();
  const bool bOk = fwrite(sConf.data(), 1, sConf.size(), fp) == sConf.size();
  return fclose(fp) == 0 && bOk ? tmpl : std::string();
}

// Compound surnames (GBK), written as one token before the given name.
const std::vector<std::string>& CompoundSurnames() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    std::string sGbk;
    for (const char* s : {"欧阳", "上官", "司徒", "司马", "皇甫", "长孙", "令狐", "诸葛", "东方", "公孙", "慕容",
                          "夏侯", "尉迟", "宇文", "端木", "澹台", "呼延", "南宫", "独孤", "轩辕", "西门", "申屠",
                          "万俟", "闻人", "钟离", "宗政", "濮阳", "淳于", "鲜于", "完颜", "拓跋", "太史", "公冶"}) {
      UTF8ToANSI(s, sGbk);
      out.push_back(sGbk);
    }
    return out;
  }();
  return v;
}

// Byte length of the first characters of a GBK word (n characters, or the whole word).
size_t CharsBytes(const std::string& s, size_t n) {
  size_t i = 0;
  for (; i < s.size() && n > 0; n--) i += static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
  return i;
}

// Byte length of the first token of a person word as the corpus writes it; the whole word when
// it stays one token.
size_t NameHead(const std::string& sWord, int nTag) {
  if (nTag == TAG_PERSON_JAPANESE) return CharsBytes(sWord, 2);
  if (nTag != TAG_PERSON) return sWord.size();
  for (const std::string& s : CompoundSurnames()) {
    if (sWord.compare(0, s.size(), s) == 0) return s.size();
  }
  return CharsBytes(sWord, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sData;
  bool bPos = false;
  bool bPerson = true;
  bool bSplitNames = false;
  bool bEntities = false;
  std::vector<const char*> vecFiles;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      sData = argv[++i];
    } else if (std::strcmp(argv[i], "--pos") == 0) {
      bPos = true;
    } else if (std::strcmp(argv[i], "--no-person") == 0) {
      bPerson = false;
    } else if (std::strcmp(argv[i], "--split-names") == 0) {
      bSplitNames = true;
    } else if (std::strcmp(argv[i], "--entities") == 0) {
      bEntities = true;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage();
    } else {
      vecFiles.push_back(argv[i]);
    }
  }
  if (sData.empty() || vecFiles.size() != 2) return Usage();

  const std::string sStage = StageDataDirectory(sData, bPos, bPerson, bEntities);
  const int nStarted = sStage.empty() ? 0 : TAVRO_Init(sStage.c_str(), 0);
  if (nStarted == 1) TAVRO_SetPOSmap(2);  // PKU.map
  std::error_code ec;
  if (!sStage.empty()) std::filesystem::remove_all(sStage, ec);  // the tables are in memory now
  if (nStarted != 1) {
    fprintf(stderr, "seg_eval: %s\n", sStage.empty() ? "cannot stage the data directory" : GetLastErrorMessage().c_str());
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
  std::vector<result_t> vecRecords;
  size_t nPos = 0;
  while (nPos < sInput.size()) {
    size_t nEol = sInput.find('\n', nPos);
    if (nEol == std::string::npos) nEol = sInput.size();
    size_t nLineEnd = nEol;
    if (nLineEnd > nPos && sInput[nLineEnd - 1] == '\r') nLineEnd--;
    const std::string sLine = sInput.substr(nPos, nLineEnd - nPos);
    nPos = nEol + 1;
    UTF8ToANSI(sLine.c_str(), sGbk);
    // The count-and-copy pair: the records land in the caller's buffer, not in the string pool.
    const int nCount = TAVRO_GetParagraphProcessAWordCount(sGbk.c_str());
    if (static_cast<int>(vecRecords.size()) < nCount) vecRecords.resize(static_cast<size_t>(nCount));
    if (nCount > 0) TAVRO_ParagraphProcessAW(nCount, vecRecords.data());
    const result_t* pRec = vecRecords.data();
    std::string sOutGbk;
    for (int w = 0; w < nCount; w++) {
      const std::string sWord = sGbk.substr(static_cast<size_t>(pRec[w].start), static_cast<size_t>(pRec[w].length));
      if (sWord.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      const size_t nHead = bSplitNames && pRec[w].word_type == 2 ? NameHead(sWord, pRec[w].iPOS) : sWord.size();
      for (size_t a = 0; a < sWord.size();) {
        const size_t b = a == 0 ? nHead : sWord.size();
        if (!sOutGbk.empty()) sOutGbk += "  ";
        sOutGbk.append(sWord, a, b - a);
        if (bPos) {
          sOutGbk += '/';
          sOutGbk += pRec[w].sPOS;
        }
        a = b;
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
    TAVRO_Exit();
    return 1;
  }
  TAVRO_Exit();
  const double dMB = static_cast<double>(sInput.size()) / 1e6;
  fprintf(stderr, "seg_eval: %.2f MB in %.3f s: %.2f MB/s\n", dMB, dSeconds, dSeconds > 0 ? dMB / dSeconds : 0.0);
  return 0;
}
