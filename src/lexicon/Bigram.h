// Counts of ordered word pairs (handle1, handle2). The static form keeps the cells of each first
// handle contiguous and sorted by the second handle; the training form keeps one sorted list per
// first handle and turns static on Save. Lookups go through an open-addressing hash of the static
// form's pairs, built whenever the static form changes; a table whose pairs or counts do not fit
// the hash's packed slots (or that holds a pair twice) is searched range by range instead.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TableMemory.h"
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
  // The same by a binary search in handle1's range of the static form (the hash's reference).
  int SearchFreq(int handle1, int handle2) const;
  // Counts of n pairs at once: pFreq[i] = GetFreq(pHandle1[i], pHandle2[i]). The hash slots are
  // fetched some pairs ahead of their lookups, so that the memory reads of many pairs overlap.
  void GetFreqs(const int* pHandle1, const int* pHandle2, int* pFreq, size_t n) const;
  // Whether GetFreq goes through the hash.
  bool HasHash() const { return m_pHash != nullptr; }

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
  // Rebuilds the lookup hash from the static form (left empty when the form does not fit it).
  void BuildHash();

  std::vector<std::vector<bigram_info>> m_pHashTable;  // training lists, one per first handle
  bool m_bReadOnly;
  int m_nSize = 0;
  TableVector<bigram_info> m_pData;
  int m_nBound = 0;
  TableVector<index_t> m_pIndex;

 private:
  // Slot of a pair: its key plus one (key = handle1 << m_nHandleBits | handle2) in the high bits,
  // the count in the low m_nFreqBits bits; 0 is an empty slot. Linear probing, at most half full.
  static uint64_t HashHome(uint64_t nTag, int nShift) { return (nTag * 0x9E3779B97F4A7C15ULL) >> nShift; }
  // Key plus one of a pair that may be in the hash; 0 for handles GetFreq answers 0 for at once.
  uint64_t HashTag(int handle1, int handle2) const;
  // Count of a pair by its key plus one (0: none).
  int HashFind(uint64_t nTag) const;
  TableVector<uint64_t> m_vecHash;
  const uint64_t* m_pHash = nullptr;  // m_vecHash's slots; null when lookups search the ranges
  uint64_t m_nHashMask = 0;
  int m_nHashShift = 64;
  int m_nHandleBits = 0;
  int m_nFreqBits = 0;
};

inline uint64_t CBigram::HashTag(int handle1, int handle2) const {
  if (handle1 < 0 || handle1 >= m_nBound || handle2 < 0 || handle2 > m_nBound) return 0;
  return ((static_cast<uint64_t>(handle1) << m_nHandleBits) | static_cast<uint64_t>(handle2)) + 1;
}

inline int CBigram::HashFind(uint64_t nTag) const {
  if (nTag == 0) return 0;
  uint64_t i = HashHome(nTag, m_nHashShift);
  for (;;) {
    const uint64_t nSlot = m_pHash[i];
    if (nSlot == 0) return 0;
    if ((nSlot >> m_nFreqBits) == nTag) return static_cast<int>(nSlot & ((uint64_t{1} << m_nFreqBits) - 1));
    i = (i + 1) & m_nHashMask;
  }
}

inline int CBigram::GetFreq(int handle1, int handle2) const {
  return m_pHash == nullptr ? SearchFreq(handle1, handle2) : HashFind(HashTag(handle1, handle2));
}
