// A client of the clustering library: clusters the documents of a file (one per line: signature,
// a tab, the text; lines starting with # are skipped) and prints the result document.
// Usage: cluster_demo <start-dir holding Data> <documents file> [encoding: 0 GBK, 1 UTF-8]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "QVCluster.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <start-dir> <documents-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 3 ? std::atoi(argv[3]) : 1;
  if (!AGGL_Init(argv[1], nullptr, encoding)) {
    std::fprintf(stderr, "AGGL_Init failed (see the error log)\n");
    return 1;
  }
  std::ifstream in(argv[2]);
  std::string line;
  int added = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    if (!AGGL_AddContent(line.c_str() + tab + 1, line.substr(0, tab).c_str())) {
      std::fprintf(stderr, "AGGL_AddContent failed: %s\n", AGGL_GetLastErrMsg());
      continue;
    }
    ++added;
  }
  const char* result = AGGL_GetLatestResultE();
  std::printf("\n%d documents clustered:\n%s", added, result);
  AGGL_Exit();
  return 0;
}
