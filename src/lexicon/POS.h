// Tag records per word handle: for each handle a contiguous run of (tag id, count) records sorted
// by tag id. Used for parts of speech, person roles and keyword classes.
#pragma once

#include <cstddef>
#include <vector>

#include "base/TableMemory.h"

#include "lexicon/LexTypes.h"

class CPDAT;
class CPOSmap;

class CPOS {
 public:
  CPOS();
  virtual ~CPOS();

  // Binary file: int32 record count, bound, the 8-byte records (tag id, 3 zero bytes, count), then
  // per handle (first record, record count). Load checks sizes, every index entry against the
  // records and the tag order inside each run, and keeps the old table when the file is bad.
  bool Load(const char* sFilename);
  bool Save(const char* sFilename);

  // First record of a handle and their number; null and 0 when the handle is out of range or has
  // no records.
  const POS_info* GetPOS(int handle, int* npPOSCount) const;
  // Smallest tag id of a handle; 255 when it has none.
  unsigned char GetPOS(int handle) const;
  int GetPOSFreq(int handle, int pos_id) const;
  // The record with the highest count (the first of equals); null when none.
  const POS_info* GetMaxPOS(int handle) const;

  // Builds the table from records (sorted in place). Records of one handle and tag are combined
  // into one keeping the larger count. Records whose handle lies outside 0..nLowerBound-1 or whose
  // tag is 255 are logged and dropped. Returns the number of records kept.
  int Import(std::vector<POS_elem>& vecPOSElem, int nLowerBound);
  // Builds the table from lines "word tagname freq" (with a map) or "word tagid freq" (without).
  // Words missing from the dictionary, tag names missing from the map, tag ids outside 0..254 and
  // lines without three fields are logged and dropped. Returns the number of records kept, 0 when
  // the file cannot be opened or the dictionary is missing.
  int Import(const char* sFilename, CPDAT* pCoreDict, CPOSmap* pPOSmap);
  // One line per record: "word\ttagname\tfreq" with a map, "word\ttagid\tfreq" without.
  bool Export(const char* sFilename, const CPOSmap* pPOSmap, const WordTextFn& wordOf) const;

  // Appends the records of every handle not listed in vecIdDeleted; returns the vector's size.
  size_t GetAllItem(std::vector<POS_elem>& vecItems, const std::vector<int>& vecIdDeleted) const;

  int GetRecordCount() const { return m_nSize; }
  int GetBound() const { return m_nBound; }

 protected:
  TableVector<POS_info> m_pData;
  int m_nSize = 0;
  int m_nBound = 0;
  TableVector<index_t> m_pIndex;  // start = first record, end = record count
};
