// Clustering arbitrary documents (lines "signature<TAB>text", any bytes) on a tiny dictionary and
// writing the result document: nothing may crash, and every feature and signature in the document
// must be character data that cannot break the markup (no raw "<" or ">", "&" only in the three
// entities written, no control bytes but tab, line feed and carriage return).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ClusterData.h"
#include "ClusterResult.h"
#include "ParserCore.h"

namespace {

bool SafeText(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '<' || c == '>') return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == '&' && s.compare(i, 5, "&amp;") != 0 && s.compare(i, 4, "&lt;") != 0 && s.compare(i, 4, "&gt;") != 0)
      return false;
  }
  return true;
}

// Checks the content of every element named tag.
void CheckElements(const std::string& xml, const std::string& tag) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (size_t pos = xml.find(open); pos != std::string::npos; pos = xml.find(open, pos + 1)) {
    const size_t from = pos + open.size();
    const size_t end = xml.find(close, from);
    if (end == std::string::npos || !SafeText(xml.substr(from, end - from))) __builtin_trap();
  }
}

std::string g_sDataDir;

void RemoveDataDir() {
  for (const char* name : {"Dict.pdat", "Dict.wordlist", "stop.ung", "userfilterword.txt"}) {
    unlink((g_sDataDir + "/" + name).c_str());
  }
  rmdir(g_sDataDir.c_str());
}

const char* DataDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/cluster_result_fuzz.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return std::string();
    g_sDataDir = tmpl;
    atexit(RemoveDataDir);
    // GBK words, one with markup characters.
    const std::vector<ClusterWordEntry> words = {
        {"\xCC\xEC\xC6\xF8", 0}, {"\xD4\xA4\xB1\xA8", 0}, {"\xB5\xC4", 1}, {"\xC1\xCB", 3},
        {"\xBB\xE1\xD2\xE9", 5}, {"A&<B>", 0},          {"a", 0},         {"b", 2}};
    if (!BuildClusterData(words, {"\xBC\xC7\xD5\xDF"}, tmpl)) return std::string();
    return std::string(tmpl);
  }();
  return dir.empty() ? nullptr : dir.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CParserCore* mainCore = nullptr;
  static CParserCore* secondCore = nullptr;
  if (mainCore == nullptr) {
    const char* dir = DataDir();
    if (dir == nullptr) return 0;
    mainCore = new CParserCore;
    secondCore = new CParserCore;
    if (!mainCore->fn_bInit(dir, nullptr) || !secondCore->fn_bInit(dir, nullptr)) __builtin_trap();
    mainCore->SetStoreDocContent(true);
  }
  mainCore->fn_vResetResult();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos <= input.size()) {
    size_t eol = input.find('\n', pos);
    if (eol == std::string::npos) eol = input.size();
    const std::string line = input.substr(pos, eol - pos);
    const size_t tab = line.find('\t');
    const std::string sig = tab == std::string::npos ? "" : line.substr(0, tab);
    const std::string text = tab == std::string::npos ? line : line.substr(tab + 1);
    // Texts and signatures end at a NUL, as C strings do.
    mainCore->fn_bAddContent(text.c_str(), sig.c_str(), true);
    pos = eol + 1;
  }
  mainCore->fn_bDoParser();
  const std::string xml = BuildClusterResult(*mainCore, *secondCore, 50, 50, nullptr);
  CheckElements(xml, "feature");
  CheckElements(xml, "doc");
  return 0;
}
