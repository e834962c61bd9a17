// The People's Daily month of January 1998 as the scanner's library benchmarks and answer checks
// use it: its paragraphs as plain UTF-8 text (those of more than 20 bytes), and a keyword list of
// its 2,000 most frequent nouns of two characters or more (20 classes, weights 1 to 5).
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchUtil.h"
#include "base/IconvConvert.h"
#include "docextract/ZipPackage.h"

namespace vorskmonth {

struct Month {
  std::vector<std::string> paragraphs;  // UTF-8
  std::map<std::string, int> nouns;     // GBK noun -> count
  std::string error;                    // "" when read
};

// The paragraphs of more than nMoreThan bytes.
inline Month ReadMonth(size_t nMoreThan) {
  Month m;
  CZipPackage pack;
  std::string corpus;
  if (!pack.Open(std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip") || !pack.ReadPart("199801.txt", corpus)) {
    m.error = "the 1998 corpus is missing";
    return m;
  }
  std::istringstream in(corpus);
  for (std::string line; std::getline(in, line);) {
    const std::string plain = benchutil::CorpusPlainLine(line, [&](const std::string& w, const std::string& tag) {
      if (tag == "n" && w.size() >= 4) ++m.nouns[w];
    });
    std::string utf8;
    if (plain.size() > nMoreThan && !plain.empty() && ConvertCodeSet(plain, "GB18030", "UTF-8", utf8)) m.paragraphs.push_back(utf8);
  }
  return m;
}

// Writes the keyword list (UTF-8, "word class weight 0" lines) of the 2,000 most frequent nouns.
inline bool WriteNounList(const std::map<std::string, int>& nouns, const std::string& path) {
  std::vector<std::pair<int, std::string>> ranked;
  for (const auto& noun : nouns) ranked.emplace_back(-noun.second, noun.first);
  std::sort(ranked.begin(), ranked.end());
  ranked.resize(std::min<size_t>(ranked.size(), 2000));
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  for (size_t i = 0; i < ranked.size(); ++i) {
    std::string utf8;
    ConvertCodeSet(ranked[i].second, "GB18030", "UTF-8", utf8);
    std::fprintf(fp, "%s c%zu %zu 0\n", utf8.c_str(), i % 20, 1 + i % 5);
  }
  return std::fclose(fp) == 0;
}

}  // namespace vorskmonth
