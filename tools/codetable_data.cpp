// Builds the code translator's tables (encoding/TableTranslator.h) from glibc iconv into a data directory:
//   GBK   code page 936 ("CP936"), its 21,791 two-byte codes, plus A2E3 for the euro (which code
//         page 936 writes as the lone byte 0x80 that no GBK walker can step over)
//   GBKA  the two-byte codes of GB18030 (23,940: GBK with the same characters, the user-defined
//         areas and A2E3)
//   BIG5  code page 950 ("CP950", 13,911 codes; a few characters have two codes)
//   UTF8  the UTF-8 form of every GBKA character, in the same order, so that UTF8 and GBKA handles
//         coincide and both maps between them are identities
// Each set becomes a byte dictionary (.pdat, mode 1) and a word list (.wordlist); the maps pair
// the handles of the same Unicode character (.map): UTF2GBKA, GBKA2UTF, UTF2GBK, GBK2UTF,
// GBKA2GBK, GBK2GBKA, BIG2GBK, GBK2BIG.
//
//   codetable_data OUTPUT_DIR
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "encoding/CodeTable.h"

namespace {

struct CodeSet {
  std::string name;
  std::vector<std::string> codes;  // the characters' bytes, in handle order
  std::vector<std::string> utf8;   // the same characters in UTF-8
};

// All two-byte codes the code set maps to exactly one character, in code order.
CodeSet TwoByteCodes(const char* sName, const char* sCodeSet) {
  CodeSet set;
  set.name = sName;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      std::string u;
      if (!ConvertCodeSet(code, sCodeSet, "UTF-8", u) || u.empty()) continue;
      set.codes.push_back(code);
      set.utf8.push_back(u);
    }
  }
  return set;
}

bool WriteSet(const std::string& dir, const std::string& name, const std::vector<std::string>& words) {
  CPDAT dict(1);
  dict.AddWordInit();
  for (size_t h = 0; h < words.size(); ++h) {
    if (dict.AddWord(words[h].c_str()) != static_cast<int>(h)) {
      fprintf(stderr, "codetable_data: %s word %zu did not get handle %zu\n", name.c_str(), h, h);
      return false;
    }
  }
  dict.AddWordComplete();
  CWordList list(false, &dict);
  for (size_t h = 0; h < words.size(); ++h) list.AddWord(words[h].c_str(), static_cast<int>(h));
  list.AddWordComplete();
  const std::string base = dir + "/" + name;
  if (!dict.Save((base + ".pdat").c_str()) || !list.Save((base + ".wordlist").c_str())) {
    fprintf(stderr, "codetable_data: cannot write %s.pdat/.wordlist\n", base.c_str());
    return false;
  }
  printf("%s: %zu characters\n", name.c_str(), words.size());
  return true;
}

// Pairs every handle of `from` with the handles of `to` holding the same character (for a code set
// with two codes of one character, both).
bool WriteMap(const std::string& dir, const std::string& name, const CodeSet& from, const CodeSet& to) {
  std::multimap<std::string, int> targets;
  for (size_t h = 0; h < to.utf8.size(); ++h) targets.emplace(to.utf8[h], static_cast<int>(h));
  CIDMaps map;
  map.MapInit();
  size_t pairs = 0;
  for (size_t h = 0; h < from.utf8.size(); ++h) {
    auto range = targets.equal_range(from.utf8[h]);
    for (auto it = range.first; it != range.second; ++it, ++pairs) map.MapAdd(static_cast<int>(h), it->second);
  }
  map.MapComplete();
  if (!map.Save((dir + "/" + name + ".map").c_str())) {
    fprintf(stderr, "codetable_data: cannot write %s.map\n", name.c_str());
    return false;
  }
  printf("%s: %zu pairs\n", name.c_str(), pairs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: codetable_data OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  CodeSet gbk = TwoByteCodes("GBK", "CP936");
  gbk.codes.push_back(std::string{static_cast<char>(kGBKEuro >> 8), static_cast<char>(kGBKEuro & 0xFF)});
  gbk.utf8.push_back("\xE2\x82\xAC");
  CodeSet gbka = TwoByteCodes("GBKA", "GB18030");
  CodeSet big5 = TwoByteCodes("BIG5", "CP950");
  CodeSet utf8;
  utf8.name = "UTF8";
  utf8.codes = gbka.utf8;
  utf8.utf8 = gbka.utf8;
  const bool ok = WriteSet(dir, "GBK", gbk.codes) && WriteSet(dir, "GBKA", gbka.codes) &&
                  WriteSet(dir, "BIG5", big5.codes) && WriteSet(dir, "UTF8", utf8.codes) &&
                  WriteMap(dir, "UTF2GBKA", utf8, gbka) && WriteMap(dir, "GBKA2UTF", gbka, utf8) &&
                  WriteMap(dir, "UTF2GBK", utf8, gbk) && WriteMap(dir, "GBK2UTF", gbk, utf8) &&
                  WriteMap(dir, "GBKA2GBK", gbka, gbk) && WriteMap(dir, "GBK2GBKA", gbk, gbka) &&
                  WriteMap(dir, "BIG2GBK", big5, gbk) && WriteMap(dir, "GBK2BIG", gbk, big5);
  return ok ? 0 : 1;
}
