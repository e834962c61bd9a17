// A client of a sentiment library (libAmonel.so, loaded by path, so that two builds can be measured
// side by side) started in UTF-8 with a lexicon:
//   amonel_eval LIB ROOT LEXICON reviews FILE   accuracy on the labelled sentences of FILE
//                                               ("label<TAB>text" lines, '#' comments) that the
//                                               library decides, beside two plain counts of the
//                                               same lexicon: negation within the clause, and
//                                               negators left out
//   amonel_eval LIB ROOT LEXICON dir FOLDER     AM_ProcesDir on FOLDER: seconds and memory
//   amonel_eval LIB ROOT LEXICON objects N...   AM_GetMultiObjectResult with a rule document of N
//                                               object words: seconds per call
// ROOT is the folder that holds Data/.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DlClient.h"

namespace {

using dlclient::Bind;
using dlclient::Seconds;

struct Api {
  int (*Init)(const char*, int, const char*);
  int (*Exit)();
  int (*Import)(const char*, int);
  double (*Point)(const char*);
  const char* (*Sentence)(const char*);
  const char* (*Multi)(const char*, const char*, const char*);
  const char* (*Dir)(const char*);
};

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long CurrentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The plain baseline: forward longest match of the lexicon's words over the text; a negator turns
// the next value of its clause (bNegators false: negators count for nothing).
struct Lexicon {
  std::map<std::string, double> values;
  std::map<std::string, bool> negators;
  size_t longest = 0;
};

Lexicon ReadLexicon(const char* path) {
  Lexicon lex;
  std::ifstream in(path);
  std::string word, tag;
  while (in >> word >> tag) {
    if (tag == "Neg") lex.negators[word] = true;
    else lex.values[word] = std::atof(tag.c_str());
    lex.longest = std::max(lex.longest, word.size());
  }
  return lex;
}

size_t Utf8Len(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

double PlainScore(const Lexicon& lex, const std::string& text, bool bNegators) {
  static const char* const kClauseEnds[] = {"，", ",", "、", "；", ";", "：", ":", "。", "！", "？", "!", "?", "."};
  double score = 0;
  bool negation = false;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    for (size_t len = std::min(lex.longest, text.size() - i); len > 0 && !matched; --len) {
      const std::string w = text.substr(i, len);
      if (auto v = lex.values.find(w); v != lex.values.end()) {
        score += negation ? -v->second : v->second;
        negation = false;
        matched = true;
      } else if (bNegators && lex.negators.count(w)) {
        negation = true;
        matched = true;
      }
      if (matched) i += len;
    }
    if (matched) continue;
    const size_t n = Utf8Len(static_cast<unsigned char>(text[i]));
    for (const char* e : kClauseEnds)
      if (text.compare(i, n, e) == 0) negation = false;
    i += n;
  }
  return score;
}

struct Tally {
  int decided = 0, right = 0;
  void Add(double score, int label) {
    if (score == 0 || std::isnan(score)) return;
    ++decided;
    right += (score > 0) == (label > 0);
  }
  void Print(const char* name, int total) const {
    std::printf("%-34s decided %3d of %3d, accuracy %.3f\n", name, decided, total,
                decided > 0 ? static_cast<double>(right) / decided : 0.0);
  }
};

int Reviews(const Api& api, const char* lexiconPath, const char* file) {
  const Lexicon lex = ReadLexicon(lexiconPath);
  std::ifstream in(file);
  std::string line;
  Tally library, clause, noNeg;
  int total = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const int label = std::atoi(line.c_str());
    const std::string text = line.substr(tab + 1);
    ++total;
    library.Add(api.Point(text.c_str()), label);
    clause.Add(PlainScore(lex, text, true), label);
    noNeg.Add(PlainScore(lex, text, false), label);
    if (std::getenv("AMONEL_EVAL_SHOW") != nullptr)
      std::printf("%+d %+.2f %s\n", label, api.Point(text.c_str()), text.c_str());
  }
  library.Print("library", total);
  clause.Print("plain count, clause-local negation", total);
  noNeg.Print("plain count, negators left out", total);
  return 0;
}

int Dir(const Api& api, const char* folder) {
  const long before = CurrentKb();
  const auto t0 = std::chrono::steady_clock::now();
  const char* report = api.Dir(folder);
  std::printf("report %s\nseconds %.2f\nrss before the call MB %.1f\npeak rss MB %.1f\n", report ? report : "(none)",
              Seconds(t0), before / 1024.0, PeakKb() / 1024.0);
  return report != nullptr ? 0 : 1;
}

int Objects(const Api& api, int argc, char** argv) {
  for (int a = 0; a < argc; ++a) {
    const int n = std::atoi(argv[a]);
    std::string words;
    for (int i = 0; i < n; ++i) words += (i ? "|" : "") + std::string("品牌") + std::to_string(i);
    const std::string doc = "<?xml version=\"1.0\"?><QVSentiment-Config><eventcategory><category id=\"1\"><brandword>" +
                            words + "品牌</brandword></category></eventcategory></QVSentiment-Config>";
    const std::string path = "amonel_eval_rules.xml";
    std::ofstream(path) << doc;
    const auto t0 = std::chrono::steady_clock::now();
    const char* r = api.Multi("", "品牌7很好。品牌9不好。", path.c_str());
    std::printf("object words %6d: %.3f s (%zu bytes of result)\n", n, Seconds(t0), r ? std::strlen(r) : 0);
    std::remove(path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s LIB ROOT LEXICON reviews FILE | dir FOLDER | objects N...\n", argv[0]);
    return 2;
  }
  void* lib = dlclient::Open(argv[1]);
  Api api{};
  Bind(lib, "AM_Init", api.Init);
  Bind(lib, "AM_Exit", api.Exit);
  Bind(lib, "AM_ImportUserDict", api.Import);
  Bind(lib, "AM_GetSentimentPoint", api.Point);
  Bind(lib, "AM_GetSentencePoint", api.Sentence);
  Bind(lib, "AM_GetMultiObjectResult", api.Multi);
  Bind(lib, "AM_ProcesDir", api.Dir);
  if (api.Init(argv[2], 1, nullptr) != 1) {
    std::fprintf(stderr, "AM_Init failed\n");
    return 1;
  }
  if (api.Import(argv[3], 1) <= 0) {
    std::fprintf(stderr, "no lexicon\n");
    return 1;
  }
  const std::string mode = argv[4];
  int rc = 2;
  if (mode == "reviews") rc = Reviews(api, argv[3], argv[5]);
  else if (mode == "dir") rc = Dir(api, argv[5]);
  else if (mode == "objects") rc = Objects(api, argc - 5, argv + 5);
  api.Exit();
  return rc;
}
