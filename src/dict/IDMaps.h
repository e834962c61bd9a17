// Id maps: each source handle maps to a sorted list of target handles without repeats, e.g. a
// character of one encoding to its GBK counterpart, an inflected English form to its base form, or
// a word to its synonyms. Built from handle pairs (usually word pairs looked up in dictionaries)
// and stored as a ".map" file.
//
// File layout (little-endian): int32 size, int32 bound, int32 targets x size (grouped by source;
// entries left over after dropping repeated pairs hold -1), then (int32 start, int32 end) x bound,
// the inclusive range of each source's targets, -1/-1 for none.
//
// The target -1 is a valid target: a pair whose target word is missing from its dictionary maps the
// source to -1.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/IndexRange.h"
#include "base/TableMemory.h"

class CPDAT;
class CWordList;

struct idmaps_info {
  int handle2 = -1;
};

// One exported pair of words: the source and one of its targets.
struct map_str {
  std::string src;
  std::string dsn;
};

class CIDMaps {
 public:
  // Build pair, ordered by source, then target.
  struct idmaps_elem : idmaps_info {
    int handle1 = -1;
    bool operator<(const idmaps_elem& o) const {
      return handle1 != o.handle1 ? handle1 < o.handle1 : handle2 < o.handle2;
    }
    bool operator<=(const idmaps_elem& o) const { return !(o < *this); }
  };

  CIDMaps() = default;
  virtual ~CIDMaps() = default;
  CIDMaps(const CIDMaps&) = delete;
  CIDMaps& operator=(const CIDMaps&) = delete;

  // Reads a .map file, replacing the map. Sizes are checked against the file and every range must
  // lie inside the target list. False (map unchanged, last-error text set) otherwise.
  bool Load(const char* sFilename);
  // Writes the .map form through a temporary file renamed over the target.
  bool Save(const char* sFilename) const;

  // First target of a source and, in *pCount, their number; null and 0 when the source is out of
  // range or has none. Valid until the map changes.
  const idmaps_info* GetMaps(int handle1, int* pCount) const;
  idmaps_info* GetMaps(int handle1, int* pCount) {
    return const_cast<idmaps_info*>(static_cast<const CIDMaps*>(this)->GetMaps(handle1, pCount));
  }
  // Smallest target of a source (-1 when -1 is among them); -1 when out of range or none.
  int GetMapID(int handle1) const;
  // Similar handles in a map built both ways (ImportSim): a source with one target lists that
  // target and moves on to the target's own list; a list of several entries adds all of them but
  // handle1. Returns the length of the list looked at last; 0 when the source is out of range.
  size_t GetSimMaps(int handle1, std::vector<int>& vecHandles) const;
  int GetSize() const { return m_nSize; }
  int GetBound() const { return m_nBound; }

  // Incremental build: MapInit, MapAdd..., MapComplete.
  bool MapInit();
  // Ignores pairs with nHandle1 < 0 or nHandle2 < -1. Returns true (false only when memory runs out).
  bool MapAdd(int nHandle1, int nHandle2);
  // Sorts the pairs and builds the target and range arrays; logs "Build map success!".
  bool MapComplete();

  // Text imports. Each builds the map and returns the number of pairs added (0 when a file cannot
  // be opened). Lines are cut to 1024 bytes; a word in "[...]" may hold blanks; invalid pairs are
  // written to the error log with " invalid argument!" and skipped.
  // Lines "left right"; writes a normalised copy to "<sFilename>_map_export.txt".
  int Import(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight);
  // Two parallel files: line k of the first names the source of line k of the second.
  int Import(const char* sFilename1, const char* sFilename2, CPDAT* pDictLeft, CPDAT* pDictRight);
  // Lines of a source followed by its targets, split at ", \t\r\n".
  int ImportOne2Mul(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight);
  // Lines of words similar to the first; every pair recorded both ways.
  int ImportSim(const char* sFilename, CPDAT* pDict);
  // Tab-separated fields: the last is the source, the others its targets.
  int Import(const char* sFilename, CPDAT* pDict);

  // Appends one (source word, target word) per pair; both lists are required. Returns the new
  // length of vecResult.
  size_t Export(std::vector<map_str>& vecResult, const CWordList* pWordListLeft,
                const CWordList* pWordListRight) const;
  // Readable dump; with bDebug sources with a single target are left out. Lists may be null.
  bool Export(const char* sFilename, const CWordList* pWordListLeft, const CWordList* pWordListRight,
              bool bDebug) const;

  // Sorts build pairs nStart..nEnd (inclusive), logging "bublesort nStart=..\tnEnd=..".
  // Pairs are totally ordered, so any correct sort gives the same result; this one is O(n log n).
  static void bublesort(idmaps_elem* v, int nStart, int nEnd);
  // The same, logging "nStart=..\tnEnd=..".
  static void qksort(idmaps_elem* v, int nStart, int nEnd);

 private:
  // Reads an import file line by line into a fresh build; addLine returns the pairs it added.
  // *pOpened (when given) tells whether the file could be opened.
  int ImportLines(const char* sFilename, bool* pOpened, const std::function<int(const std::string&)>& addLine);
  // Adds a looked-up pair unless invalid (logged); bSameDict forbids h1 == h2. Returns 1 if added.
  int AddChecked(int h1, int h2, bool bSameDict, const std::string& sLeft, const std::string& sRight,
                 bool bNameWords);

  int m_nSize = 0;                       // pairs of the last build = length of m_pData
  TableVector<idmaps_info> m_pData;      // targets grouped by source
  int m_nBound = 0;                      // sources 0 .. m_nBound - 1
  TableVector<index_t> m_pIndex;         // each source's inclusive range in m_pData
  std::vector<idmaps_elem> m_vecBiWord;  // pairs of the incremental build
};
