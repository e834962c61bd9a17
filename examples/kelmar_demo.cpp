// A client of the keyword library: the keywords of a text file, as text and as JSON.
// Usage: kelmar_demo <start-dir holding Data> <text file> [encoding: 0 GBK, 1 UTF-8, -1 detect]
#include <cstdio>
#include <cstdlib>

#include "Kelmar.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <start-dir> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 3 ? std::atoi(argv[3]) : 1;
  if (!Kelmar_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "Kelmar_Init failed: %s\n", Kelmar_GetLastErrorMsg());
    return 1;
  }
  std::printf("Keywords:\n%s\n", Kelmar_GetFileKeyWords(argv[2], 10, 0));
  std::printf("Keywords as JSON:\n%s\n", Kelmar_GetFileKeyWords(argv[2], 5, 1));
  Kelmar_Exit();
  return 0;
}
