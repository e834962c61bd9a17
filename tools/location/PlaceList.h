// The place list of the location tables and its import: one place a line,
// "name<TAB>level<TAB>container<TAB>container...", UTF-8; level 1 country, 2 province, 0 any other
// place; containers are named by their own lines' names. A name listed again adds its containers to
// the first line's place (its level stays). Empty lines and lines starting with "#" are skipped.
// The import turns a list into "location.pdat" (name -> id), "location.wordlist" (id -> name),
// "location.map" (id -> ids of the places that contain it) and "location.ung" (id -> level), in GBK.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace placelist {

struct Place {
  std::string sName;
  int nLevel = 0;
  std::vector<std::string> containers;
};

// The places in the order of their first line, and the index of each name.
struct PlaceList {
  std::vector<Place> places;
  std::map<std::string, size_t> index;
  // Adds a place, or the containers of one already listed; an empty name is ignored, and so is a
  // place named as its own container or a container named twice.
  void Add(const std::string& sName, int nLevel, const std::vector<std::string>& containers);
  bool Has(const std::string& sName) const { return index.count(sName) != 0; }
};

// Reads the lines of a place list (UTF-8) into places with GBK names; a container without a line
// of its own becomes a place of level 0. False, with the line in sError, for a line without a level.
bool Parse(const std::string& sText, PlaceList& list, std::string& sError);

// Writes the four tables of the places (GBK names; every container must be a place of the list)
// into sDataDir. The map holds each place's containers as given. False, with sError, when a name
// cannot be a dictionary key as it stands (a CR, a run of blanks, enclosing quotes: the lookup would
// not find it; nothing is written then), when two names are one key to the dictionary (it reads
// ASCII letters without their case; nothing is written either) or a table cannot be written.
bool SaveTables(const std::vector<Place>& places, const std::string& sDataDir, std::string& sError);

}  // namespace placelist
