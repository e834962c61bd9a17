// Writes the keyword-scan library's answers over the People's Daily month, so that two builds can
// be compared byte for byte (bash bench/word_check_answers.sh BEFORE AFTER). The library is loaded
// with dlopen from the path given, started in UTF-8 on a private copy of this build's Data with
// the 2,000-noun keyword list of VorskMonth.h, and asked VK_ScanDetail for:
//   every paragraph, in scan modes 0 and 2 (one call a paragraph);
//   texts of seven paragraphs each, joined by line feeds (every second by CR LF), modes 0 and 2.
// Each answer is written as a line "<text number> <mode> <bytes>" followed by its bytes and a line
// feed.
//   vorsk_answers LIBRARY OUTPUT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "DlClient.h"
#include "VorskMonth.h"

namespace {

using InitFn = int (*)(const char*, int, const char*);
using ImportFn = int (*)(const char*, bool, bool, int);
using ScanDetailFn = const char* (*)(const char*, int, int);
using ExitFn = void (*)();

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIBRARY OUTPUT\n", argv[0]);
    return 2;
  }
  const vorskmonth::Month month = vorskmonth::ReadMonth(0);
  if (!month.error.empty()) {
    std::fprintf(stderr, "%s\n", month.error.c_str());
    return 1;
  }
  char sRoot[] = "/tmp/vorsk_answersXXXXXX";
  if (mkdtemp(sRoot) == nullptr) return 1;
  const std::string root = sRoot;
  benchutil::LinkBuildData(root + "/start/Data");
  void* lib = dlclient::Open(argv[1]);
  InitFn init = nullptr;
  ImportFn import = nullptr;
  ScanDetailFn scanDetail = nullptr;
  ExitFn exitLib = nullptr;
  dlclient::Bind(lib, "VK_Init", init);
  dlclient::Bind(lib, "VK_ImportUserDict", import);
  dlclient::Bind(lib, "VK_ScanDetail", scanDetail);
  dlclient::Bind(lib, "VK_Exit", exitLib);
  const std::string list = root + "/keywords.txt";
  int status = 1;
  FILE* out = nullptr;
  if (init((root + "/start").c_str(), 1, nullptr) != 1) {
    std::fprintf(stderr, "VK_Init failed\n");
  } else if (!vorskmonth::WriteNounList(month.nouns, list) || import(list.c_str(), true, false, 0) <= 0) {
    std::fprintf(stderr, "the keyword list did not import\n");
  } else if ((out = std::fopen(argv[2], "wb")) == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
  } else {
    std::vector<std::string> texts = month.paragraphs;
    for (size_t i = 0; i < month.paragraphs.size(); i += 7) {
      std::string joined;
      for (size_t k = i; k < i + 7 && k < month.paragraphs.size(); ++k) {
        if (k > i) joined += (i / 7) % 2 == 0 ? "\n" : "\r\n";
        joined += month.paragraphs[k];
      }
      texts.push_back(joined);
    }
    size_t nAnswered = 0;
    for (size_t n = 0; n < texts.size(); ++n) {
      for (const int mode : {0, 2}) {
        const char* sAnswer = scanDetail(texts[n].c_str(), mode, 0);
        const std::string answer = sAnswer != nullptr ? sAnswer : "";
        nAnswered += answer.empty() ? 0 : 1;
        std::fprintf(out, "%zu %d %zu\n", n, mode, answer.size());
        std::fwrite(answer.data(), 1, answer.size(), out);
        std::fputc('\n', out);
      }
    }
    status = std::fclose(out) == 0 ? 0 : 1;
    std::printf("%zu paragraphs and %zu joined texts, modes 0 and 2: %zu answers with hits\n",
                month.paragraphs.size(), texts.size() - month.paragraphs.size(), nAnswered);
  }
  exitLib();
  std::filesystem::remove_all(root);
  return status;
}
