// The place-list import on arbitrary text: the tables it saves load, give every place back under
// its own name, and the walk from all the places at once ends (cycles and self-containment
// included) with countries and provinces that are places of that level.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CountryDetect.h"
#include "PlaceList.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"

namespace {

// A private start folder (with its Data folder) for the tables, removed at exit. The name is
// never destroyed, so the exit handler can still read it.
const std::string& Folder() {
  static const std::string* const pDir = [] {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/location_import_fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    std::filesystem::create_directory(tmpl + "/Data");
    return new std::string(tmpl);
  }();
  static const bool bCleanup = atexit([] { std::filesystem::remove_all(Folder()); }) == 0;
  (void)bCleanup;
  return *pDir;
}

int LevelOf(const placelist::PlaceList& list, const std::string& sName) {
  const auto it = list.index.find(sName);
  if (it == list.index.end()) __builtin_trap();  // a result that is no place of the list
  return list.places[it->second].nLevel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = Folder();
  placelist::PlaceList list;
  std::string sError;
  if (!placelist::Parse(std::string(reinterpret_cast<const char*>(data), size), list, sError)) return 0;
  // Names the dictionary cannot hold as keys are refused, with the name in the message.
  if (!placelist::SaveTables(list.places, dir + "/Data", sError)) return 0;
  if (CountryDetect_Init(dir.c_str()) != 1) __builtin_trap();
  std::string sAll;
  for (const placelist::Place& p : list.places) {
    const int id = g_pLocationDict->Find(p.sName.c_str());
    if (id < 0) __builtin_trap();
    const char* sWord = g_pLocationWordList->GetWord(id);
    if (sWord == nullptr || p.sName != sWord) __builtin_trap();
    sAll += p.sName + "#";
  }
  std::vector<std::string> countries, provinces;
  CountryDetect_Compute(sAll.c_str(), countries, provinces);
  for (const std::string& c : countries)
    if (LevelOf(list, c) != 1) __builtin_trap();
  for (const std::string& p : provinces)
    if (LevelOf(list, p) != 2) __builtin_trap();
  CountryDetect_Exit();
  return 0;
}
