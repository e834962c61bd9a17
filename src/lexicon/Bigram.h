// Counts of ordered word pairs (handle1, handle2). The static form keeps the cells of each first
// handle contiguous and sorted by the second handle, so a lookup is a binary search in one range;
// the training form keeps one sorted list per first handle and turns static on Save.
#pragma once

#include <vector>

#include "lexicon/LexTypes.h"

class CPDAT;

class CBigram {
 public:
  // Build record of the text import: a cell with its first handle.
  struct bigram_elem : bigram_info {
    int handle1 = -1;
    bool operator<(const bigram_elem& other) const {
      return handle1 != other.handle1 ? handle1 < other.handle1 : handle2 < other.handle2;
    }
  };

  // An empty table with bound nSize; a training table (not read-only, nSize > 0) also gets nSize
  // empty training lists.
  CBigram(bool bReadOnly, int nSize);
  virtual ~CBigram();

  // Binary file: int32 cell count, bound, the cells (handle2, freq), then one inclusive range
  // (start, end) per first handle. Load checks sizes, ranges and the order inside each range, and
  // keeps the old table when the file is bad.
  bool Load(const char* sFilename);
  // A training table is first turned static (pairs seen fewer than 3 times are dropped).
  bool Save(const char* sFilename);

  // Count of a pair; 0 when a handle is out of range or the pair is absent.
  int GetFreq(int handle1, int handle2) const;

  // Training count: adds freq to the pair, inserting it in order when new. Returns the pair's
  // position in the list of handle1; 0 on a read-only table, -1 for handle1 outside the lists.
  int AddItem(int handle1, int handle2, int freq);

  // Builds the static form from lines "w1@w2 freq" (bAtLink) or "w1 w2 freq". A pair whose first
  // word is unknown is dropped; an unknown second word is kept with handle2 -1. Equal pairs are
  // summed into one cell. Returns the cell count, 0 when the file cannot be opened.
  int Import(const char* sFilename, CPDAT* pCoreDict, bool bAtLink);
  // One line "w1\tw2\tfreq" per cell of every first handle with cells.
  bool Export(const char* sFilename, const WordTextFn& wordOf) const;

  // Read-only tables only: drops cells below nThreshold and rebuilds the ranges.
  void SelectWithThreshold(int nThreshold);

  int GetCellCount() const { return m_nSize; }
  int GetBound() const { return m_nBound; }

 protected:
  void FilterWithThreshold(int nThreshold);
  void Dynamic2Static();
  // Replaces cells and ranges by sorted, merged records; bound at least nBound.
  void BuildStatic(std::vector<bigram_elem>& vecElems, int nBound);

  std::vector<std::vector<bigram_info>> m_pHashTable;  // training lists, one per first handle
  bool m_bReadOnly;
  int m_nSize = 0;
  std::vector<bigram_info> m_pData;
  int m_nBound = 0;
  std::vector<index_t> m_pIndex;
};
