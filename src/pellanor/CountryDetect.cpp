/*
 * Turns place names into the countries and provinces that contain them, using four process-wide
 * tables that are loaded and freed as a set. A place is handled as an integer id: one table finds
 * the id of a name, one leads from an id to its container, one gives the level and one turns the
 * id back into a name. The lookup answers two empty lists while a table is missing, and the record
 * filler appends its results to fixed-size text lists.
 */
#include "CountryDetect.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "base/Globals.h"
#include "dict/IDMaps.h"
#include "base/Log.h"
#include "dict/PDAT.h"
#include "analysis/PellanData.h"
#include "base/DataDirs.h"
#include "base/StringSplit.h"
#include "lexicon/Unigram.h"
#include "dict/WordList.h"

CPDAT* g_pLocationDict = nullptr;
CWordList* g_pLocationWordList = nullptr;
CIDMaps* g_pLocationMap = nullptr;
CUnigram* g_pLocationUnigram = nullptr;

namespace {

constexpr int kLevelCountry = 1;
constexpr int kLevelProvince = 2;
// Lists 6 and 7 stay below this many bytes.
constexpr size_t kListLimit = 600;

template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

// Loads one table into a new object; on failure reports the path and frees the object.
template <typename T, typename... Args>
bool LoadTable(T*& p, const std::string& sPath, bool bLastError, Args... args) {
  p = new (std::nothrow) T(args...);
  // A failed allocation and a failed Load end in the same cleanup, because deleting null does
  // nothing.
  if (p != nullptr && p->Load(sPath.c_str())) return true;
  Free(p);
  if (bLastError) {
    ReportError("Cannot open file " + sPath);
  } else {
    WriteError("Cannot open file ");
    WriteError(sPath);
  }
  return false;
}

// Appends the names to a "#"-joined list while it stays below the limit. A name that does not fit
// is left out together with its "#", so the list never ends with one.
void AppendNames(char* sList, const std::vector<std::string>& names) {
  size_t nLen = std::strlen(sList);
  for (const std::string& name : names) {
    // The 1 stands for the "#" and is counted even when the list is empty. With 590 bytes present,
    // a name of 8 gives 599 and fits with its terminator in 600 bytes, while a name of 9 is
    // skipped. The loop goes on, since a later, shorter name may still fit.
    if (nLen + name.size() + 1 >= kListLimit) continue;
    if (nLen > 0) sList[nLen++] = '#';
    std::memcpy(sList + nLen, name.data(), name.size());
    nLen += name.size();
    sList[nLen] = '\0';
  }
}

}  // namespace

int CountryDetect_Init(const char* sDataPath) {
  // LoadTable overwrites its pointer without freeing the old object, so earlier tables must go
  // first.
  CountryDetect_Exit();
  const std::string sDir = SharedDataDirOf(sDataPath != nullptr ? sDataPath : "") + "/";
  // The chain stops at the first failure. LoadTable frees only the table that failed; those loaded
  // before it are freed below.
  const bool bOk = LoadTable(g_pLocationDict, sDir + "location.pdat", false, 0) &&
                   LoadTable(g_pLocationWordList, sDir + "location.wordlist", true, false, nullptr) &&
                   LoadTable(g_pLocationMap, sDir + "location.map", true) &&
                   LoadTable(g_pLocationUnigram, sDir + "location.ung", true, -1);
  if (!bOk) CountryDetect_Exit();
  return bOk ? 1 : 0;
}

void CountryDetect_Exit() {
  Free(g_pLocationDict);
  Free(g_pLocationWordList);
  Free(g_pLocationMap);
  Free(g_pLocationUnigram);
}

namespace location {

int GetMapID(int nLocId) {
  int nCount = 0;
  const idmaps_info* pMaps = g_pLocationMap != nullptr ? g_pLocationMap->GetMaps(nLocId, &nCount) : nullptr;
  int nResult = -1;
  // Later matches overwrite earlier ones: place 5 mapped to 5, 9, -1, 7 gives 7.
  for (int k = 0; pMaps != nullptr && k < nCount; ++k)
    if (pMaps[k].handle2 != nLocId && pMaps[k].handle2 >= 0) nResult = pMaps[k].handle2;
  return nResult;
}

int GetMapID(int nLocId, std::map<int, int>& mapFreq) {
  int nCount = 0;
  const idmaps_info* pMaps = g_pLocationMap != nullptr ? g_pLocationMap->GetMaps(nLocId, &nCount) : nullptr;
  for (int k = 0; pMaps != nullptr && k < nCount; ++k) ++mapFreq[pMaps[k].handle2];
  return pMaps != nullptr ? nCount : 0;
}

int GetBestMappedID(const std::map<int, int>& mapFreq) {
  int nBest = -1;
  int nBestCount = 0;
  for (const auto& entry : mapFreq) {
    // The map runs in ascending id order, so the strict comparison keeps the smallest id on a tie:
    // counts {3:2, 8:2} give 3.
    if (entry.second > nBestCount) {
      nBest = entry.first;
      nBestCount = entry.second;
    }
  }
  return nBest;
}

}  // namespace location

bool CountryDetect_Compute(const char* sLocation, std::vector<std::string>& vecCountryStr,
                           std::vector<std::string>& vecProvinceStr) {
  vecCountryStr.clear();
  vecProvinceStr.clear();
  if (sLocation == nullptr || *sLocation == '\0' || g_pLocationDict == nullptr || g_pLocationWordList == nullptr ||
      g_pLocationMap == nullptr || g_pLocationUnigram == nullptr)
    return true;
  std::vector<std::string> names;
  GetStrVector(sLocation, "#", names);
  std::vector<int> countries, provinces;
  for (const std::string& name : names) {
    // A cycle of containers ends the walk at the first place seen twice.
    std::set<int> visited;
    // A negative id, from the lookup or from GetMapID, also ends the walk.
    for (int id = g_pLocationDict->Find(name.c_str()); id >= 0 && visited.insert(id).second;
         id = location::GetMapID(id)) {
      const int nLevel = g_pLocationUnigram->GetFreq(id);
      std::vector<int>* pList = nLevel == kLevelCountry ? &countries : nLevel == kLevelProvince ? &provinces : nullptr;
      // The linear search keeps the order of first arrival and drops containers shared by several
      // names, since visited starts afresh for each name.
      if (pList != nullptr && std::find(pList->begin(), pList->end(), id) == pList->end()) pList->push_back(id);
    }
  }
  for (int id : provinces) vecProvinceStr.emplace_back(g_pLocationWordList->GetWord(id));
  for (int id : countries) vecCountryStr.emplace_back(g_pLocationWordList->GetWord(id));
  return true;
}

bool GetCountryProvince(_tPellanData* result) {
  if (result == nullptr) return true;
  std::vector<std::string> countries, provinces;
  CountryDetect_Compute(result->GetElement(1), countries, provinces);
  // Names go behind the list's present content without a check for repeats, so a second call on
  // one record can add them again.
  if (char* sProvinces = result->GetElement(7)) AppendNames(sProvinces, provinces);
  if (char* sCountries = result->GetElement(6)) AppendNames(sCountries, countries);
  return true;
}
