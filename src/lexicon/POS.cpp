/*
 * Keeps the tag records of all words in one flat array, with an index that gives each handle its
 * first record and its record count. Load and the two Import methods fill both arrays, and Save
 * writes them out in the layout Load reads. The lookups, Export and GetAllItem reach the records
 * through GetPOS(handle, count), so the bounds check sits in one place. They rely on the tags of a
 * handle being unique and rising, which Load checks and Import brings about by sorting.
 */
#include "lexicon/POS.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/Log.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "lexicon/LexText.h"
#include "lexicon/POSmap.h"

CPOS::CPOS() = default;
CPOS::~CPOS() = default;

// A record in memory is the record of the file: the tag id, 3 bytes of padding, the count.
static_assert(sizeof(POS_info) == 8 && offsetof(POS_info, POS_id) == 0 && offsetof(POS_info, freq) == 4,
              "POS_info must match the 8-byte records of the file");
static_assert(sizeof(index_t) == 8 && offsetof(index_t, end) == 4, "index_t must be two int32");

bool CPOS::Load(const char* sFilename) {
  CTableReader reader;
  if (!reader.OpenStream(sFilename)) return false;
  int32_t nSize = 0, nBound = 0;
  if (!reader.ReadInt32(nSize) || !reader.ReadInt32(nBound)) return reader.Corrupt("header cut short");
  if (nSize < 0 || nBound < 0) return reader.Corrupt("negative record count or bound");
  // A record and an index entry take 8 bytes each: 3 records and 2 handles need exactly 40 bytes
  // after the header. Checked first, this keeps a false count from asking for huge arrays.
  if (reader.Remaining() != (static_cast<size_t>(nSize) + static_cast<size_t>(nBound)) * 8) {
    return reader.Corrupt("record count and bound do not match the file size");
  }
  // The records and the index are copied once into their arrays.
  TableVector<POS_info> vecData;
  TableVector<index_t> vecIndex;
  if (!reader.ReadRecords(vecData, static_cast<size_t>(nSize)) ||
      !reader.ReadRecords(vecIndex, static_cast<size_t>(nBound)) || !reader.Finish()) {
    return false;
  }
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (POS_info& record : vecData) {
    record.freq = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(record.freq)));
  }
#endif
  Int32FieldsFromFile(vecIndex);
  for (int i = 0; i < nBound; i++) {
    const index_t& entry = vecIndex[static_cast<size_t>(i)];
    if (entry.start == -1 && entry.end == -1) continue;
    // Subtracting start, rather than adding it to the count, cannot overflow on large values from
    // the file. With 10 records, start 8 allows a count of at most 2.
    if (entry.start < 0 || entry.end < 1 || entry.end > nSize - entry.start) {
      return reader.Corrupt("records of handle " + std::to_string(i) + " outside the table");
    }
    for (int j = entry.start + 1; j < entry.start + entry.end; j++) {
      if (vecData[static_cast<size_t>(j)].POS_id <= vecData[static_cast<size_t>(j) - 1].POS_id) {
        return reader.Corrupt("tags of handle " + std::to_string(i) + " out of order");
      }
    }
  }
  // The object is untouched up to here, so a bad file leaves the earlier table in use.
  m_nSize = nSize;
  m_nBound = nBound;
  m_pData.swap(vecData);
  m_pIndex.swap(vecIndex);
  return true;
}

bool CPOS::Save(const char* sFilename) {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  writer.WriteInt32(m_nSize);
  writer.WriteInt32(m_nBound);
  static const unsigned char kPad[3] = {0, 0, 0};
  for (const POS_info& record : m_pData) {
    writer.WriteUInt8(record.POS_id);
    writer.WriteBytes(kPad, sizeof kPad);
    writer.WriteInt32(record.freq);
  }
  // An empty table (every keyword deleted) has no index entry to point at.
  if (!m_pIndex.empty()) writer.WriteInt32s(&m_pIndex.front().start, m_pIndex.size() * 2);
  return writer.Commit();
}

const POS_info* CPOS::GetPOS(int handle, int* npPOSCount) const {
  if (handle >= 0 && handle < m_nBound && m_pIndex[static_cast<size_t>(handle)].start >= 0) {
    const index_t& entry = m_pIndex[static_cast<size_t>(handle)];
    // The field end is a count here: start 4 with end 3 means records 4, 5 and 6.
    if (npPOSCount) *npPOSCount = entry.end;
    return &m_pData[static_cast<size_t>(entry.start)];
  }
  if (npPOSCount) *npPOSCount = 0;
  return nullptr;
}

// Gives the tag of the first record, which is the lowest tag id and not the most frequent one
// (GetMaxPOS finds that), or 255 when the handle has no records.
unsigned char CPOS::GetPOS(int handle) const {
  int nCount = 0;
  const POS_info* pRecords = GetPOS(handle, &nCount);
  return pRecords ? pRecords[0].POS_id : 255;
}

int CPOS::GetPOSFreq(int handle, int pos_id) const {
  int nCount = 0;
  const POS_info* pRecords = GetPOS(handle, &nCount);
  for (int i = 0; i < nCount; i++) {
    if (pRecords[i].POS_id == pos_id) return pRecords[i].freq;
  }
  // The caller cannot tell a missing tag from a record whose count is 0.
  return 0;
}

const POS_info* CPOS::GetMaxPOS(int handle) const {
  int nCount = 0;
  const POS_info* pRecords = GetPOS(handle, &nCount);
  const POS_info* pBest = nullptr;
  for (int i = 0; i < nCount; i++) {
    // On equal counts the earlier record stays, so the lower tag id wins: tags 3 and 8 with 5 each
    // give tag 3.
    if (pBest == nullptr || pRecords[i].freq > pBest->freq) pBest = &pRecords[i];
  }
  return pBest;
}

// Rebuilds the whole table from the caller's list, which is filtered and sorted in place.
// nLowerBound becomes the number of handles in the index; a handle without records keeps an entry
// that means "no records".
int CPOS::Import(std::vector<POS_elem>& vecPOSElem, int nLowerBound) {
  if (nLowerBound < 0) nLowerBound = 0;
  vecPOSElem.erase(std::remove_if(vecPOSElem.begin(), vecPOSElem.end(),
                                  [nLowerBound](const POS_elem& elem) {
                                    bool bBad = elem.handle < 0 || elem.handle >= nLowerBound || elem.POS_id == 255;
                                    if (bBad) {
                                      WriteLog("POS import: record of handle " + std::to_string(elem.handle) +
                                                   " tag " + std::to_string(elem.POS_id) + " dropped",
                                               nullptr, false);
                                    }
                                    return bBad;
                                  }),
                   vecPOSElem.end());
  std::sort(vecPOSElem.begin(), vecPOSElem.end());
  m_nSize = static_cast<int>(vecPOSElem.size());
  m_pData.assign(vecPOSElem.size(), POS_info());
  m_nBound = nLowerBound;
  m_pIndex.assign(static_cast<size_t>(nLowerBound), index_t());
  size_t j = 0;
  for (size_t i = 0; i < vecPOSElem.size(); i++) {
    const POS_elem& elem = vecPOSElem[i];
    index_t& entry = m_pIndex[static_cast<size_t>(elem.handle)];
    if (entry.start < 0) {
      entry.start = static_cast<int>(j);
      entry.end = 1;
      m_pData[j++] = elem;
    } else if (m_pData[j - 1].POS_id == elem.POS_id) {
      // A repeated handle and tag keeps the larger count, not the sum: 3 and 7 give 7. j then
      // falls behind i, and the places left at the end of m_pData stay at tag 255 with no index
      // entry reaching them.
      m_pData[j - 1].freq = std::max(m_pData[j - 1].freq, elem.freq);
    } else {
      m_pData[j++] = elem;
      entry.end++;
    }
  }
  return m_nSize;
}

// A result of 0 can mean that the file did not open, and then the old table stays, or that no line
// was usable, and then an empty table replaces it.
int CPOS::Import(const char* sFilename, CPDAT* pCoreDict, CPOSmap* pPOSmap) {
  if (pCoreDict == nullptr) {
    TableFail("POS import without a dictionary");
    return 0;
  }
  CTextLineReader reader;
  if (!reader.Open(sFilename)) {
    TableFail(std::string("Cannot open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  std::vector<POS_elem> vecElems;
  std::string sLine;
  // The index is sized for the whole dictionary, so words that the file does not mention still
  // have an entry.
  int nBound = std::max(pCoreDict->GetLowerBound(), static_cast<int>(pCoreDict->GetItemCount()));
  while (reader.Next(sLine)) {
    ConvertImportLine(sLine);
    std::vector<std::string> vecFields = SplitFields(sLine);
    if (vecFields.empty()) continue;
    POS_elem elem;
    int nTag = 255;
    bool bOk = vecFields.size() >= 3 && ParseInt(vecFields[2], elem.freq);
    if (bOk && pPOSmap) {
      nTag = pPOSmap->GetID(vecFields[1].c_str());
    } else if (bOk && !ParseInt(vecFields[1], nTag)) {
      nTag = 255;
    }
    // 255 is the mark for "no tag", so it is refused as a tag id of its own.
    if (!bOk || nTag < 0 || nTag >= 255) {
      WriteLog("POS import: bad tag or line: " + sLine, nullptr, false);
      continue;
    }
    elem.POS_id = static_cast<unsigned char>(nTag);
    elem.handle = pCoreDict->Find(vecFields[0].c_str());
    if (elem.handle < 0) {
      WriteLog(sLine, nullptr, false);
      continue;
    }
    // The other Import drops handles at or above the bound, so a handle beyond the dictionary's
    // count must raise it: handle 120 needs at least 121.
    nBound = std::max(nBound, elem.handle + 1);
    vecElems.push_back(elem);
  }
  return Import(vecElems, nBound);
}

bool CPOS::Export(const char* sFilename, const CPOSmap* pPOSmap, const WordTextFn& wordOf) const {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  for (int i = 0; i < m_nBound; i++) {
    int nCount = 0;
    const POS_info* pRecords = GetPOS(i, &nCount);
    // The text is fetched once per handle and serves all its tag lines; handles without records
    // give no line.
    const char* sWord = nCount > 0 && wordOf ? wordOf(i) : nullptr;
    for (int k = 0; k < nCount; k++) {
      if (pPOSmap) {
        writer.Printf("%s\t%s\t%d\n", sWord ? sWord : "", pPOSmap->GetPOS(pRecords[k].POS_id), pRecords[k].freq);
      } else {
        writer.Printf("%s\t%d\t%d\n", sWord ? sWord : "", pRecords[k].POS_id, pRecords[k].freq);
      }
    }
  }
  return writer.Commit();
}

// Appends to vecItems without clearing it, so the result also counts items already there. New
// items come in order of handle, then tag. vecIdDeleted may be unsorted, because the binary search
// runs on a sorted copy.
size_t CPOS::GetAllItem(std::vector<POS_elem>& vecItems, const std::vector<int>& vecIdDeleted) const {
  std::vector<int> vecDeleted(vecIdDeleted);
  std::sort(vecDeleted.begin(), vecDeleted.end());
  for (int i = 0; i < m_nBound; i++) {
    if (std::binary_search(vecDeleted.begin(), vecDeleted.end(), i)) continue;
    int nCount = 0;
    const POS_info* pRecords = GetPOS(i, &nCount);
    for (int k = 0; k < nCount; k++) {
      POS_elem elem;
      elem.POS_id = pRecords[k].POS_id;
      elem.freq = pRecords[k].freq;
      elem.handle = i;
      vecItems.push_back(elem);
    }
  }
  return vecItems.size();
}
