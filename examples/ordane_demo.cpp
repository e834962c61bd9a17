// A client of the classifier library: trains instance 0 on labelled texts, loads the result and
// classifies texts, printing the best class and the ranked vote list of each.
// Usage: ordane_demo <start-dir holding Data> <training file> <text file> [encoding: 0 GBK, 1 UTF-8]
// The training file holds one text a line, "class<TAB>text"; the text file one text a line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Ordane.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <start-dir> <training-file> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 4 ? std::atoi(argv[4]) : 1;
  if (!OD_Init(argv[1], encoding, 1000, nullptr)) {
    std::fprintf(stderr, "OD_Init failed: %s\n", OD_GetLastErrorMsg());
    return 1;
  }
  std::ifstream training(argv[2]);
  int added = 0;
  for (std::string line; std::getline(training, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    added += OD_AddTrain(line.substr(0, tab).c_str(), line.substr(tab + 1).c_str(), 0);
  }
  std::printf("Training texts: %d\n", added);
  if (!OD_Train(0) || !OD_LoadTrainResult(0)) {
    std::fprintf(stderr, "training failed: %s\n", OD_GetLastErrorMsg());
    OD_Exit();
    return 1;
  }
  std::ifstream texts(argv[3]);
  for (std::string line; std::getline(texts, line);) {
    if (line.empty()) continue;
    std::printf("\n%s\n  class: %s\n  votes: %s\n", line.c_str(), OD_Classify(line.c_str(), 0),
                OD_ClassifyEx(line.c_str(), 0));
  }
  OD_Exit();
  return 0;
}
