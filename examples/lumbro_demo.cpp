// A client of the new-word library: the new words of a text file.
// Usage: lumbro_demo <start-dir holding Data> <text file> [encoding: 0 GBK, 1 UTF-8, -1 detect]
#include <cstdio>
#include <cstdlib>

#include "Lumbro.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <start-dir> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 3 ? std::atoi(argv[3]) : 1;
  if (!LMB_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "LMB_Init failed: %s\n", LMB_GetLastErrorMsg());
    return 1;
  }
  std::printf("New words:\n%s\n", LMB_GetFileNewWords(argv[2], 10, 0));
  LMB_Exit();
  return 0;
}
