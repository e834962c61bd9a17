// A client of the sentiment library: imports a sentiment lexicon, scores each line of a text file
// (one review a line), then shows the object results of the whole text for a rule document.
// Usage: amonel_demo <start-dir holding Data> <lexicon> <text file> <rule document> [encoding: 0 GBK, 1 UTF-8]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Amonel.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <start-dir> <lexicon> <text-file> <rule-document> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 5 ? std::atoi(argv[5]) : 1;
  if (!AM_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "AM_Init failed: %s\n", AM_GetLastErrMsg());
    return 1;
  }
  std::printf("Lexicon lines imported: %d\n", AM_ImportUserDict(argv[2], 1));
  std::ifstream in(argv[3]);
  std::string line, text;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    text += line + "\n";
    const double point = AM_GetSentimentPoint(line.c_str());
    if (std::isnan(point))
      std::printf("[ neutral] %s\n", line.c_str());
    else
      std::printf("[%+8.2f] %s\n", point, line.c_str());
  }
  std::printf("\nResult of the first review:\n%s", AM_GetSentencePoint(text.substr(0, text.find('\n')).c_str()));
  const char* objects = AM_GetMultiObjectResult("", text.c_str(), argv[4]);
  std::printf("\nObjects of %s over the whole text:\n%s", argv[4], *objects ? objects : "(none named)\n");
  AM_Exit();
  return 0;
}
