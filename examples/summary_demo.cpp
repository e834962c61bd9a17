// A client of the summary library: a summary of a text file within a limit of 300 bytes, counted
// in GBK (about 150 Chinese characters; the UTF-8 answer is about half as long again).
// Usage: summary_demo <start-dir holding Data> <text file> [encoding: 0 GBK, 1 UTF-8, -1 detect]
#include <cstdio>
#include <cstdlib>

#include "QVSummary.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <start-dir> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 3 ? std::atoi(argv[3]) : 1;
  if (!AB_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "AB_Init failed: %s\n", AB_GetLastErrorMsg());
    return 1;
  }
  const char* summary = AB_FileProcess(argv[2], 0.0f, 300, 0);
  if (summary == nullptr) {
    std::fprintf(stderr, "AB_FileProcess failed: %s\n", AB_GetLastErrorMsg());
    AB_Exit();
    return 1;
  }
  std::printf("Summary (limit 300 bytes of GBK, about 150 characters):\n%s\n", summary);
  AB_Exit();
  return 0;
}
