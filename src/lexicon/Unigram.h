// Word frequencies indexed by the handles of a double-array dictionary, with a total and the item
// count that the smoothing formulas use as their vocabulary size.
#pragma once

#include <cstddef>
#include <vector>

#include "base/TableMemory.h"

#include "lexicon/LexTypes.h"

class CPDAT;

class CUnigram {
 public:
  // nBound > 0: a zeroed table for handles 0..nBound-1; otherwise an empty table.
  explicit CUnigram(int nBound = -1);
  virtual ~CUnigram();

  // Binary file: int32 item count, bound, total, then bound + 1 int32 counts. Load checks every
  // size against the file and keeps the old table when the file is bad.
  bool Load(const char* sFilename);
  bool Save(const char* sFilename);

  // Count of a handle; 0 when the handle is negative or not below the bound.
  int GetFreq(int handle) const {
    return handle >= 0 && handle < m_nBound ? m_pData[static_cast<size_t>(handle)] : 0;
  }
  // A hint that GetFreq(handle) comes soon: fetches its count.
  void Prefetch(int handle) const {
    if (handle >= 0 && handle < m_nBound) __builtin_prefetch(&m_pData[static_cast<size_t>(handle)]);
  }
  int GetTotalFreq() const { return m_nTotal; }
  int GetItemCount() const { return m_nSize; }
  int GetBound() const { return m_nBound; }

  // Adds nFreq to a handle's count and to the total; returns nFreq, or 0 (nothing changed) for a
  // handle outside 0..bound-1.
  int AddFreq(int handle, int nFreq);
  // Adds another table's counts of this table's handles and the other table's total; returns the
  // other table's total (0 for a null table).
  int AddFreq(const CUnigram* pSecond);

  // Every handle with a count above 0, largest count first; returns the number of entries.
  size_t OutputFreq(std::vector<unigram_elem>& vecFreq) const;

  // One line "word\tcount" per OutputFreq entry. Returns 1, or 0 when the file cannot be
  // created (last-error text "Failed open file <name>", written to the log).
  int Export(const char* sFilename, const WordTextFn& wordOf) const;

  // Builds the table from lines "word freq" (a key in brackets may hold blanks; '_' in an ASCII
  // key stands for a blank) looked up in pCoreDict. A word met again is combined by
  // nRepeatProcessModel: 0 keeps the smaller count, 1 the larger, 2 adds, other values keep the
  // first. Writes "<file>_unigram_export.txt" (normalised keys and resulting counts) and an empty
  // "<file>.log" beside the input. Returns the item count (lines found in the dictionary), 0 when
  // a file cannot be opened or the dictionary is missing.
  int Import(const char* sFilename, CPDAT* pCoreDict, int nRepeatProcessModel);

 protected:
  int m_nSize = 0;
  int m_nBound = 0;
  int m_nTotal = 0;
  TableVector<int> m_pData;  // bound + 1 counts; the last one is stored but never looked up
};
