/*
 * Turns tab-separated UTF-8 lines of name, level and containers into a dictionary, a word list, a
 * map from place ids to container ids and a table of levels. Parse converts the names and passes
 * them to PlaceList::Add, which merges repeated names. SaveTables takes the places of a finished
 * Parse, whose last pass lists the containers as places too, so that the dictionary has ids for
 * them. Both return false with a text in sError on failure.
 */
#include "PlaceList.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "base/IconvConvert.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "lexicon/Unigram.h"

namespace placelist {

// The first level given for a name stays; a repeated name adds just its new containers.
void PlaceList::Add(const std::string& sName, int nLevel, const std::vector<std::string>& containers) {
  if (sName.empty()) return;
  auto it = index.find(sName);
  if (it == index.end()) {
    it = index.emplace(sName, places.size()).first;
    places.push_back(Place{sName, nLevel, {}});
  }
  // Taken after push_back, which may move the elements.
  Place& p = places[it->second];
  for (const std::string& c : containers)
    if (!c.empty() && c != sName && std::find(p.containers.begin(), p.containers.end(), c) == p.containers.end())
      p.containers.push_back(c);
}

bool Parse(const std::string& sText, PlaceList& list, std::string& sError) {
  std::istringstream lines(sText);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream f(line);
    std::string field;
    while (std::getline(f, field, '\t')) fields.push_back(field);
    // Name and level are required. A level that is no number reads as 0, the same as no level.
    if (fields.size() < 2) {
      sError = "not a place line: " + line;
      return false;
    }
    std::string gbk;
    UTF8ToANSI(fields[0].c_str(), gbk);
    std::vector<std::string> containers;
    for (size_t k = 2; k < fields.size(); ++k) {
      std::string c;
      UTF8ToANSI(fields[k].c_str(), c);
      containers.push_back(c);
    }
    list.Add(gbk, std::atoi(fields[1].c_str()), containers);
  }
  // Containers that have no line of their own are places without a level.
  for (size_t k = 0; k < list.places.size(); ++k) {
    // A copy, because Add may grow list.places and move its elements. This pass must follow the
    // reading loop: a container added earlier with level 0 would keep it despite its own line.
    const std::vector<std::string> containers = list.places[k].containers;
    for (const std::string& c : containers) list.Add(c, 0, {});
  }
  return true;
}

bool SaveTables(const std::vector<Place>& places, const std::string& sDataDir, std::string& sError) {
  CPDAT dict(0);
  dict.AddWordInit();
  for (const Place& p : places) dict.AddWord(p.sName.c_str(), false);
  dict.AddWordComplete();
  CWordList words(false, &dict);
  words.AddWordInit();
  for (const Place& p : places) words.AddWord(p.sName.c_str());
  words.AddWordComplete();
  CIDMaps maps;
  maps.MapInit();
  // Sized from the dictionary, so it has to come after AddWordComplete.
  CUnigram levels(dict.GetLowerBound() + 1);
  std::map<int, const std::string*> named;  // id -> the place name that took it
  for (const Place& p : places) {
    const int id = dict.Find(p.sName.c_str());
    if (id < 0) {
      // The dictionary reads runs of blanks, control characters and enclosing quotes its own way.
      sError = "a place name the dictionary cannot hold: " + p.sName;
      return false;
    }
    // It also reads ASCII letters without their case: two such names would share one id,
    // one name in the word list and the sum of both levels.
    const auto taken = named.emplace(id, &p.sName);
    // emplace leaves an existing entry alone, so taken.first still holds the earlier name.
    if (!taken.second) {
      sError = "two place names the dictionary takes for one: " + *taken.first->second + " and " + p.sName;
      return false;
    }
    if (p.nLevel > 0) levels.AddFreq(id, p.nLevel);
    for (const std::string& c : p.containers) maps.MapAdd(id, dict.Find(c.c_str()));
  }
  maps.MapComplete();
  const std::string d = sDataDir + "/";
  // Saving starts after the names have passed, so a refused name leaves the old tables in place.
  if (!dict.Save((d + "location.pdat").c_str()) || !words.Save((d + "location.wordlist").c_str()) ||
      !maps.Save((d + "location.map").c_str()) || !levels.Save((d + "location.ung").c_str())) {
    sError = "cannot write the location tables in " + sDataDir;
    return false;
  }
  return true;
}

}  // namespace placelist
