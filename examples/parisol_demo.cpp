// A client of the similarity library: how similar two text files are in each of the three models.
// Usage: parisol_demo <start-dir holding Data> <text file> <text file> [encoding: 0 GBK, 1 UTF-8, 2 BIG5, -1 detect]
#include <cstdio>
#include <cstdlib>

#include "Parisol.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <start-dir> <text-file> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 4 ? std::atoi(argv[4]) : 1;
  if (!PS_Init(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "PS_Init failed: %s\n", PS_GetLastErrorMsg());
    return 1;
  }
  const char* models[] = {"characters", "words with parts of speech", "keywords"};
  int status = 0;
  for (int model = 1; model <= 3; ++model) {
    const double sim = PS_ComputeSimFile(argv[2], argv[3], model);
    if (sim < 0) {
      std::fprintf(stderr, "PS_ComputeSimFile failed: %s\n", PS_GetLastErrorMsg());
      status = 1;
      break;
    }
    std::printf("Similarity by %s: %.4f\n", models[model - 1], sim);
  }
  PS_Exit();
  return status;
}
