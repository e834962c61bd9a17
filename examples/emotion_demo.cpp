// A client of the emotion-count library: imports a list of emotion words, then counts the emotion
// words of a text file in seven categories.
// Usage: emotion_demo <start-dir holding Data> <emotion word list> <text file> [encoding: 0 GBK, 1 UTF-8, -1 detect]
#include <cstdio>
#include <cstdlib>

#include "QVSentimentAnalysis.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <start-dir> <word-list> <text-file> [encoding]\n", argv[0]);
    return 2;
  }
  const int encoding = argc > 4 ? std::atoi(argv[4]) : 1;
  if (!QVAM_Inits(argv[1], encoding, nullptr)) {
    std::fprintf(stderr, "QVAM_Inits failed: %s\n", QVAM_GetLastErrorMsg());
    return 1;
  }
  std::printf("Emotion words imported: %d\n", QVAM_ImportUserDict(argv[2], true));
  char counts[QVAM_RESULT_CAPACITY];
  if (!QVAM_GetFileSent(argv[3], counts)) {
    std::fprintf(stderr, "QVAM_GetFileSent failed: %s\n", QVAM_GetLastErrorMsg());
    QVAM_Exits();
    return 1;
  }
  std::printf("Emotion counts:\n%s", counts);
  QVAM_Exits();
  return 0;
}
