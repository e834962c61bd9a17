// The sentiment library's outside input on a started core: the first byte picks the kind, the rest
// is a sentiment list ("word tag" lines, imported into the field dictionary and then used to score
// a sentence and the list's own bytes) or a rule document (read, then used for an object result).
// Result documents must parse back, and a rule call must leave the user dictionary as it was.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzProcessor.h"
#include "Sentiment.h"
#include "core/TAVRO.h"
#include "lexicon/UserDictAccess.h"

namespace {

namespace fs = std::filesystem;

// A private start folder whose Data shows the data directory's tables; the imports write there.
const std::string& Root() {
  static const std::string root = [] {
    char dir[] = "/tmp/sentifuzzXXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    fs::create_directory(std::string(dir) + "/Data");
    for (const auto& entry : fs::directory_iterator(fuzzutil::DataDir())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("FieldDict", 0) == 0 || name == "UserDict.pdat") continue;
      fs::create_symlink(fs::absolute(entry.path()), std::string(dir) + "/Data/" + name);
    }
    g_bLog = false;
    if (Sentiment::Init(dir, 0) != 1) std::abort();
    return std::string(dir);
  }();
  return root;
}

bool Parses(const std::string& xml) {
  pugi::xml_document doc;
  return doc.load_string(xml.c_str()) && doc.child("QVSentiment-Result");
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  fuzzutil::Check(fp != nullptr);
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static Sentiment* s = new Sentiment(Root().c_str(), 0);
  const std::string input = Root() + "/input.txt";
  WriteInput(input, data + 1, size - 1);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    Sentiment::ImportUserDict(input, (data[0] & 2) != 0);
    fuzzutil::Check(Parses(s->GetSentenceResult("\xBA\xC3\xC6\xC0\xB2\xBB\xB2\xEE")));  // 好评不差
    fuzzutil::Check(Parses(s->GetSentenceResult(text.substr(0, text.find('\0')))));
  } else {
    // A word the caller owns must keep its tag through the rule call.
    TAVRO_AddUserWord("\xCA\xD6\xBB\xFA nz");  // 手机
    std::string rules = input;
    const std::string xml = s->GetMultiObjectResult("\xCA\xD6\xBB\xFA", "\xCA\xD6\xBB\xFA\xBA\xC3", rules);
    fuzzutil::Check(xml.empty() || Parses(xml));
    int handle = -1;
    char pos[64] = "";
    UserDictMaxWord("\xCA\xD6\xBB\xFA", &handle, pos, sizeof pos);
    fuzzutil::Check(std::string(pos) == "nz");
  }
  return 0;
}
