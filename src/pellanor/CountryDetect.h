// Countries and provinces of a document's places: the place names are looked up in the location
// tables of the data directory and each place's containers are walked up to its province and
// country. The tables are loaded once by the document-extraction library's start and only read
// afterwards, so any number of threads may compute at once between CountryDetect_Init and
// CountryDetect_Exit.
#pragma once

#include <map>
#include <string>
#include <vector>

class CPDAT;
class CWordList;
class CIDMaps;
class CUnigram;
struct _tPellanData;

// The four location tables; null while not loaded.
extern CPDAT* g_pLocationDict;           // place name (GBK) -> place id
extern CWordList* g_pLocationWordList;   // place id -> place name
extern CIDMaps* g_pLocationMap;          // place id -> ids of the places that contain it
extern CUnigram* g_pLocationUnigram;     // place id -> level: 1 country, 2 province, else other

// Loads "location.pdat", ".wordlist", ".map" and ".ung" from the data directory of the start folder
// sDataPath (its Data/, or the folder its Configure.xml names: base/DataDirs.h). 1 when all four
// loaded; otherwise 0 with all four freed, the failing path in the error file (and, from the
// second file on, in the last-error text). Tables loaded before are freed first.
int CountryDetect_Init(const char* sDataPath);
void CountryDetect_Exit();

// The country and province names (GBK) of the "#"-separated place names of sLocation, each once,
// provinces and countries in the order they are first reached. Always true; both lists empty when
// the text is empty or the tables are not loaded.
bool CountryDetect_Compute(const char* sLocation, std::vector<std::string>& vecCountryStr,
                           std::vector<std::string>& vecProvinceStr);

// The location walk's own helpers (distinct from CIDMaps::GetMapID, which takes the smallest
// container).
namespace location {
// The container of a place for the walk: the last id the place is mapped to that is neither the
// place nor negative; -1 when none.
int GetMapID(int nLocId);
// Counts every id the place is mapped to (itself and repeats included) in mapFreq; returns how
// many ids that was.
int GetMapID(int nLocId, std::map<int, int>& mapFreq);
// The id with the highest count, the smallest among equals; -1 when no count is above 0.
int GetBestMappedID(const std::map<int, int>& mapFreq);
}  // namespace location

// Fills list 6 (countries) and list 7 (provinces) of a document record from its list 1 (places):
// names joined by "#", a name that would take a list to 600 bytes or more left out. Always true.
bool GetCountryProvince(_tPellanData* result);
