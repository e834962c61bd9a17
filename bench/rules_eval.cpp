// A client of a rule classifier library (libQVClassifier.so, loaded by path, so that two builds can
// be measured side by side):
//   rules_eval LIB classify RULES TESTS   accuracy of the first class given to each document of
//                                         TESTS ("label<TAB>title<TAB>content" lines, UTF-8)
//   rules_eval LIB load N...              seconds to load a rule file of N rules (generated:
//                                         distinct classes and keywords, every relation)
//   rules_eval LIB near KB...             seconds to classify a text of KB kilobytes with one NEAR10
//                                         rule: one keyword all over the text, the other once at
//                                         its end, never near (the case a search from every
//                                         occurrence makes quadratic)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DlClient.h"

namespace {

using dlclient::Bind;
using dlclient::Seconds;

struct Api {
  bool (*Init)(const char*, const char*, const char*);
  const char* (*Exec)(const char*, const char*, int);
  void (*Exit)();
  const char* (*Error)();
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

int Classify(const Api& api, const char* rules, const char* tests) {
  if (!api.Init(rules, "", nullptr)) {
    std::fprintf(stderr, "rules refused: %s\n", api.Error());
    return 1;
  }
  std::ifstream in(tests);
  std::string line;
  int total = 0, answered = 0, right = 0, several = 0;
  size_t classes = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() != 3) continue;
    ++total;
    const std::string result = api.Exec(f[1].c_str(), f[2].c_str(), 0);
    if (result.empty()) continue;
    ++answered;
    const std::vector<std::string> got = Fields(result.substr(0, result.size() - 1));
    classes += got.size();
    several += got.size() > 1;
    right += got[0] == f[0];
  }
  api.Exit();
  std::printf("documents %d, answered %d, with 2 or more classes %d (%.1f classes per answer)\n", total, answered, several,
              answered ? static_cast<double>(classes) / answered : 0.0);
  std::printf("accuracy of the first class: %.3f of all, %.3f of the answered\n",
              total ? static_cast<double>(right) / total : 0.0, answered ? static_cast<double>(right) / answered : 0.0);
  return 0;
}

// Keyword i: two CJK characters of the range 4E00..9FFF in UTF-8.
std::string Word(int i) {
  std::string w;
  for (int k = 0; k < 2; ++k) {
    const int cp = 0x4E00 + (i * 2 + k * 7919) % 0x5000;
    w += static_cast<char>(0xE0 | (cp >> 12));
    w += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    w += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

int Load(const Api& api, int argc, char** argv) {
  const char* const relations[] = {"AND", "OR", "NOT", "YES", "NEAR20"};
  for (int a = 0; a < argc; ++a) {
    const int n = std::atoi(argv[a]);
    std::string s = "<certainty>0.8</certainty><rules><rulenum>" + std::to_string(n) + "</rulenum></rules>\n";
    for (int r = 0; r < n; ++r) {
      const std::string rel = relations[r % 5];
      const int nSubs = rel == "YES" ? 1 : 2;
      s += "<rule id=\"" + std::to_string(r) + "\"><classid>c" + std::to_string(r % 97) + "</classid><toprule>" + rel +
           "</toprule><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim><subrules><subrulenum>" +
           std::to_string(nSubs) + "</subrulenum>";
      for (int j = 1; j <= nSubs; ++j)
        s += "<subrule id=\"" + std::to_string(j) + "\"><operator>OR/TEXT/1</operator><value>" + Word(r * 4 + j) + " " +
             Word(r * 4 + j + 2) + "</value></subrule>";
      s += "</subrules></rule>\n";
    }
    const std::string path = "rules_eval_load.rules";
    std::ofstream(path) << s;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = api.Init(path.c_str(), "", nullptr);
    std::printf("rules %6d (%5.1f MB): %s in %.3f s\n", n, s.size() / 1e6, ok ? "loaded" : "refused", Seconds(t0));
    api.Exit();
    std::remove(path.c_str());
  }
  return 0;
}

int Near(const Api& api, int argc, char** argv) {
  const std::string rules =
      "<certainty>0.8</certainty><rules><rulenum>1</rulenum></rules><rule id=\"0\"><classid>水利</classid>"
      "<toprule>NEAR10</toprule><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim><subrules>"
      "<subrulenum>2</subrulenum><subrule id=\"1\"><operator>OR/CONTENT/1</operator><value>水利</value></subrule>"
      "<subrule id=\"2\"><operator>OR/CONTENT/1</operator><value>工程</value></subrule></subrules></rule>";
  const std::string path = "rules_eval_near.rules";
  std::ofstream(path) << rules;
  if (!api.Init(path.c_str(), "", nullptr)) return 1;
  for (int a = 0; a < argc; ++a) {
    const size_t n = static_cast<size_t>(std::atoi(argv[a])) * 1024;
    std::string text;
    const std::string gap = "今天天气很好，我们一起去公园散步，看见很多人在锻炼身体。";
    while (text.size() < n) text += "工程" + gap;
    text += "水利";
    const auto t0 = std::chrono::steady_clock::now();
    const std::string r = api.Exec("", text.c_str(), 0);
    std::printf("NEAR10 over %6zu KB: %.3f s (%s)\n", text.size() / 1024, Seconds(t0), r.empty() ? "not near" : "near");
  }
  api.Exit();
  std::remove(path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIB classify RULES TESTS | load N... | near KB...\n", argv[0]);
    return 2;
  }
  void* lib = dlclient::Open(argv[1]);
  Api api{};
  Bind(lib, "classifier_init", api.Init);
  Bind(lib, "classifier_exec", api.Exec);
  Bind(lib, "classifier_exit", api.Exit);
  Bind(lib, "classifier_GetLastErrorMsg", api.Error);
  const std::string mode = argv[2];
  if (mode == "classify" && argc >= 5) return Classify(api, argv[3], argv[4]);
  if (mode == "load") return Load(api, argc - 3, argv + 3);
  if (mode == "near") return Near(api, argc - 3, argv + 3);
  return 2;
}
