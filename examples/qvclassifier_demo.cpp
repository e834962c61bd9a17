// A client of the rule classifier: classifies text files by the rules of a rule file and shows
// why the best class was given. A file's first sentence (up to the first "。") is its title, the
// rest its content; rule file and texts must be in one encoding (UTF-8 here).
// Usage: qvclassifier_demo <rule file> <text file>...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "QVClassifier.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <rule file> <text file>...\n", argv[0]);
    return 2;
  }
  if (!classifier_init(argv[1], nullptr, nullptr)) {
    std::fprintf(stderr, "classifier_init failed: %s\n", classifier_GetLastErrorMsg());
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::string stop = "。";
    const size_t cut = all.find(stop);
    _stDoc doc;
    doc.sTitle = cut == std::string::npos ? all : all.substr(0, cut + stop.size());
    doc.sContent = cut == std::string::npos ? "" : all.substr(cut + stop.size());
    const std::string classes = classifier_exec1(doc, 1);
    std::printf("== %s\nTitle: %s\nClasses: %s\n", argv[i], doc.sTitle.c_str(),
                classes.empty() ? "(none)" : classes.c_str());
    if (!classes.empty()) {
      const std::string best = classes.substr(0, classes.find(' '));
      std::printf("Why %s:\n%s", best.c_str(), classifier_detail(best.c_str()));
    }
  }
  classifier_exit();
  return 0;
}
