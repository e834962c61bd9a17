// A client of the document-extraction library: imports sentiment words, then prints the entity
// lists and the sentiment score of a text file.
// Usage: pellanor_demo <start-dir holding Data> <sentiment word list> <text file> [encoding: 0 GBK, 1 UTF-8, -1 detect]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Pellanor.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <start-dir> <sentiment-list> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 4 ? std::atoi(argv[4]) : 1;
  std::ifstream in(argv[3], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  if (!PL_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "PL_Init failed: %s\n", PL_GetLastErrorMsg());
    return 1;
  }
  std::printf("Sentiment words imported: %u\n", PL_ImportSentimentDict(argv[2]));
  const unsigned kAll = 0x1 | 0x2 | 0x4 | 0x10 | 0x800 | 0x1000 | 0x2000 | 0x4000;
  const DOC_PARSER_HANDLE h = PL_ParseDocE(text.str().c_str(), "", true, kAll);
  if (h == 0) {
    std::fprintf(stderr, "PL_ParseDocE failed: %s\n", PL_GetLastErrorMsg());
    PL_Exit();
    return 1;
  }
  const char* names[] = {"persons",   "places",    "organisations",      "keywords",           "authors",
                         "g-words",   "countries", "provinces",          "summary",            "positive words",
                         "negative words", "text", "time words"};
  for (int k = 0; k < 13; ++k) {
    if (k == 11) continue;  // the text itself
    std::printf("%-15s %s\n", names[k], PL_GetResult(h, k));
  }
  std::printf("%-15s %d\n", "sentiment", PL_GetSentimentScore(h));
  PL_ReleaseHandle(h);
  PL_Exit();
  return 0;
}
