// Runs the clustering engine on a corpus described in a text file and prints its clusters, for
// the reference script beside it (cluster_ref.py), which computes the same from the same file.
//
// Input (UTF-8), one instruction a line, fields separated by tabs:
//   word <text> <class>     a dictionary word (ids in order of first appearance)
//   filter <text>           a phrase of "userfilterword.txt"
//   store <0|1>             document storage mode
//   doc <signature> <text>  adds a text ("-" is the empty signature)
//   parse                   parses and prints every cluster held:
//                           cluster <phrase> <weight> <signature>:<count>...
// Usage: cluster_dump <input> <data folder to create>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClusterData.h"
#include "ParserCore.h"
#include "base/IconvConvert.h"

namespace {

std::string Gbk(const std::string& utf8) {
  std::string out;
  ConvertCodeSet(utf8, "UTF-8", "CP936", out);
  return out;
}

std::string Utf8(const std::string& gbk) {
  std::string out;
  ConvertCodeSet(gbk, "CP936", "UTF-8", out);
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, '\t')) out.push_back(f);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <input> <data folder>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::vector<std::string>> lines;
  std::vector<ClusterWordEntry> words;
  std::vector<std::string> filter;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    if (f[0] == "word" && f.size() == 3) {
      words.push_back({Gbk(f[1]), std::stoi(f[2])});
    } else if (f[0] == "filter" && f.size() == 2) {
      filter.push_back(Gbk(f[1]));
    } else {
      lines.push_back(f);
    }
  }
  mkdir(argv[2], 0700);
  if (!BuildClusterData(words, filter, argv[2])) return 1;
  CParserCore core;
  if (!core.fn_bInit(argv[2], nullptr)) {
    std::fprintf(stderr, "%s\n", core.GetErrorLog());
    return 1;
  }
  for (const auto& f : lines) {
    if (f[0] == "store" && f.size() == 2) {
      core.SetStoreDocContent(f[1] == "1");
    } else if (f[0] == "doc" && f.size() >= 2) {
      const std::string sig = f[1] == "-" ? "" : f[1];
      if (!core.fn_bAddContent(Gbk(f.size() > 2 ? f[2] : "").c_str(), sig.c_str(), true)) return 1;
    } else if (f[0] == "parse") {
      core.fn_bDoParser();
      for (const _st_remain_item& c : core.GetClusters()) {
        std::printf("cluster\t%s\t%.6g", Utf8(c.sWord).c_str(), static_cast<double>(c.fWeight));
        for (const auto& [sig, doc] : c.mDocDf) std::printf("\t%s:%d", sig.c_str(), doc.iDf);
        std::printf("\n");
      }
      std::printf("end\n");
    }
  }
  return 0;
}
