#include "lexicon/Bigram.h"

#include <algorithm>
#include <new>
#include <string>

#include "base/Log.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "lexicon/LexText.h"

namespace {
// Pairs seen fewer times than this are dropped when a training table is saved.
const int kTrainingThreshold = 3;
}  // namespace

CBigram::CBigram(bool bReadOnly, int nSize) : m_bReadOnly(bReadOnly) {
  if (nSize > 0) {
    m_nBound = nSize;
    m_pIndex.assign(static_cast<size_t>(nSize), index_t());
    if (!bReadOnly) m_pHashTable.resize(static_cast<size_t>(nSize));
  }
}

CBigram::~CBigram() = default;

bool CBigram::Load(const char* sFilename) {
  CTableReader reader;
  if (!reader.OpenStream(sFilename)) return false;
  int32_t nSize = 0, nBound = 0;
  if (!reader.ReadInt32(nSize) || !reader.ReadInt32(nBound)) return reader.Corrupt("header cut short");
  if (nSize < 0 || nBound < 0) return reader.Corrupt("negative cell count or bound");
  if (reader.Remaining() != (static_cast<size_t>(nSize) + static_cast<size_t>(nBound)) * 8) {
    return reader.Corrupt("cell count and bound do not match the file size");
  }
  // The cells and the ranges are copied once into their arrays.
  TableVector<bigram_info> vecData;
  TableVector<index_t> vecIndex;
  if (!reader.ReadRecords(vecData, static_cast<size_t>(nSize)) ||
      !reader.ReadRecords(vecIndex, static_cast<size_t>(nBound)) || !reader.Finish()) {
    return false;
  }
  Int32FieldsFromFile(vecData);
  Int32FieldsFromFile(vecIndex);
  for (int i = 0; i < nBound; i++) {
    const index_t& range = vecIndex[static_cast<size_t>(i)];
    if (range.start == -1 && range.end == -1) continue;
    // A range lies inside the cells; an empty one has end = start - 1.
    if (range.start < 0 || range.start > nSize || range.end < range.start - 1 || range.end >= nSize) {
      return reader.Corrupt("range of handle " + std::to_string(i) + " outside the cells");
    }
    for (int j = range.start + 1; j <= range.end; j++) {
      if (vecData[static_cast<size_t>(j)].handle2 < vecData[static_cast<size_t>(j) - 1].handle2) {
        return reader.Corrupt("cells of handle " + std::to_string(i) + " out of order");
      }
    }
  }
  m_nSize = nSize;
  m_nBound = nBound;
  m_pData.swap(vecData);
  m_pIndex.swap(vecIndex);
  m_pHashTable.clear();
  BuildHash();
  return true;
}

bool CBigram::Save(const char* sFilename) {
  if (!m_pHashTable.empty()) Dynamic2Static();
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  writer.WriteInt32(m_nSize);
  writer.WriteInt32(m_nBound);
  // Empty tables have no entry to point at.
  if (!m_pData.empty()) writer.WriteInt32s(&m_pData.front().handle2, m_pData.size() * 2);
  if (!m_pIndex.empty()) writer.WriteInt32s(&m_pIndex.front().start, m_pIndex.size() * 2);
  return writer.Commit();
}

int CBigram::SearchFreq(int handle1, int handle2) const {
  if (handle1 < 0 || handle1 >= m_nBound || handle2 < 0 || handle2 > m_nBound) return 0;
  const index_t& range = m_pIndex[static_cast<size_t>(handle1)];
  if (range.start < 0) return 0;
  int nLow = range.start;
  int nHigh = range.end;
  // Most pairs the path asks about were never seen: those outside the row's range end at once.
  if (nHigh < nLow || handle2 < m_pData[static_cast<size_t>(nLow)].handle2 || handle2 > m_pData[static_cast<size_t>(nHigh)].handle2) return 0;
  while (nLow <= nHigh) {
    int nMid = (nLow + nHigh) / 2;
    const bigram_info& cell = m_pData[static_cast<size_t>(nMid)];
    if (cell.handle2 == handle2) return cell.freq;
    if (cell.handle2 < handle2) {
      nLow = nMid + 1;
    } else {
      nHigh = nMid - 1;
    }
  }
  return 0;
}

void CBigram::GetFreqs(const int* pHandle1, const int* pHandle2, int* pFreq, size_t n) const {
  if (m_pHash == nullptr) {
    for (size_t i = 0; i < n; i++) pFreq[i] = SearchFreq(pHandle1[i], pHandle2[i]);
    return;
  }
  // Pairs fetched ahead of the one looked up: enough to keep many reads in flight, few enough
  // that the fetched lines are still there when their turn comes.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < n + kAhead; i++) {
    if (i < n) {
      const uint64_t nTag = HashTag(pHandle1[i], pHandle2[i]);
      if (nTag != 0) __builtin_prefetch(m_pHash + HashHome(nTag, m_nHashShift));
    }
    if (i >= kAhead) pFreq[i - kAhead] = HashFind(HashTag(pHandle1[i - kAhead], pHandle2[i - kAhead]));
  }
}

int CBigram::AddItem(int handle1, int handle2, int freq) {
  if (m_bReadOnly) return 0;
  if (handle1 < 0 || static_cast<size_t>(handle1) >= m_pHashTable.size()) return -1;
  std::vector<bigram_info>& list = m_pHashTable[static_cast<size_t>(handle1)];
  auto it = std::lower_bound(list.begin(), list.end(), handle2,
                             [](const bigram_info& cell, int h) { return cell.handle2 < h; });
  if (it != list.end() && it->handle2 == handle2) {
    it->freq += freq;
  } else {
    bigram_info cell;
    cell.handle2 = handle2;
    cell.freq = freq;
    it = list.insert(it, cell);
    m_nSize++;
  }
  return static_cast<int>(it - list.begin());
}

void CBigram::FilterWithThreshold(int nThreshold) {
  m_nSize = 0;
  for (std::vector<bigram_info>& list : m_pHashTable) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [nThreshold](const bigram_info& cell) { return cell.freq < nThreshold; }),
               list.end());
    m_nSize += static_cast<int>(list.size());
  }
}

void CBigram::Dynamic2Static() {
  FilterWithThreshold(kTrainingThreshold);
  m_pData.clear();
  m_pData.reserve(static_cast<size_t>(m_nSize));
  m_nBound = static_cast<int>(m_pHashTable.size());
  m_pIndex.assign(m_pHashTable.size(), index_t());
  for (size_t i = 0; i < m_pHashTable.size(); i++) {
    // Every first handle gets a range; an empty one ends just before it starts.
    m_pIndex[i].start = static_cast<int>(m_pData.size());
    m_pData.insert(m_pData.end(), m_pHashTable[i].begin(), m_pHashTable[i].end());
    m_pIndex[i].end = static_cast<int>(m_pData.size()) - 1;
  }
  BuildHash();
}

void CBigram::BuildStatic(std::vector<bigram_elem>& vecElems, int nBound) {
  std::sort(vecElems.begin(), vecElems.end());
  // Equal pairs become one cell with the sum of their counts.
  std::vector<bigram_elem> vecMerged;
  vecMerged.reserve(vecElems.size());
  for (const bigram_elem& elem : vecElems) {
    if (!vecMerged.empty() && vecMerged.back().handle1 == elem.handle1 &&
        vecMerged.back().handle2 == elem.handle2) {
      vecMerged.back().freq += elem.freq;
    } else {
      vecMerged.push_back(elem);
    }
  }
  if (!vecMerged.empty()) nBound = std::max(nBound, vecMerged.back().handle1 + 1);
  m_nBound = nBound;
  m_pIndex.assign(static_cast<size_t>(nBound), index_t());
  m_pData.resize(vecMerged.size());
  for (size_t i = 0; i < vecMerged.size(); i++) {
    m_pData[i].handle2 = vecMerged[i].handle2;
    m_pData[i].freq = vecMerged[i].freq;
    index_t& range = m_pIndex[static_cast<size_t>(vecMerged[i].handle1)];
    if (range.start < 0) range.start = static_cast<int>(i);
    range.end = static_cast<int>(i);
  }
  m_nSize = static_cast<int>(m_pData.size());
  BuildHash();
}

void CBigram::BuildHash() {
  m_pHash = nullptr;
  TableVector<uint64_t>().swap(m_vecHash);
  m_nHashMask = 0;
  // Handles 0..m_nBound fit in nBits bits; a key plus one in twice that; the count gets the rest.
  int nBits = 1;
  while ((int64_t{1} << nBits) <= m_nBound) nBits++;
  const int nFreqBits = 64 - 2 * nBits;
  // Only the pairs GetFreq can reach go in: second handles 0..m_nBound. A range is sorted, so a
  // pair held twice sits in adjacent cells; the search's answer for it depends on where the search
  // lands, and such a table keeps the search.
  const int nRows = std::min(m_nBound, static_cast<int>(m_pIndex.size()));
  // fn(handle1, cell index) for each of those pairs, as long as it returns true.
  auto forEachPair = [&](auto fn) {
    for (int h = 0; h < nRows; h++) {
      const index_t& range = m_pIndex[static_cast<size_t>(h)];
      if (range.start < 0) continue;
      for (int j = range.start; j <= range.end; j++) {
        const int h2 = m_pData[static_cast<size_t>(j)].handle2;
        if (h2 >= 0 && h2 <= m_nBound && !fn(h, j)) return false;
      }
    }
    return true;
  };
  size_t nPairs = 0;
  int nMaxFreq = 0;
  const bool bExact = forEachPair([&](int h, int j) {
    const bigram_info& cell = m_pData[static_cast<size_t>(j)];
    if (cell.freq < 0 || (j > m_pIndex[static_cast<size_t>(h)].start &&
                          m_pData[static_cast<size_t>(j) - 1].handle2 == cell.handle2)) {
      return false;
    }
    nMaxFreq = std::max(nMaxFreq, cell.freq);
    nPairs++;
    return true;
  });
  // Ranges that share cells (a file may hold them) would make the hash larger than the table.
  if (!bExact || nPairs == 0 || nPairs > static_cast<size_t>(m_nSize) || nFreqBits < 1 ||
      static_cast<uint64_t>(nMaxFreq) >= (uint64_t{1} << nFreqBits)) {
    return;
  }
  int nTableBits = 1;
  while ((size_t{1} << nTableBits) < 2 * nPairs) nTableBits++;
  const size_t nSlots = size_t{1} << nTableBits;
  TableVector<uint64_t> vecTable;
  TableVector<uint64_t> vecWork;
  try {
    vecTable.resize(nSlots);
    vecWork.resize(2 * nPairs);
  } catch (const std::bad_alloc&) {
    return;  // lookups search the ranges
  }
  uint64_t* pTable = vecTable.data();
  uint64_t* pItems = vecWork.data();
  uint64_t* pSorted = pItems + nPairs;
  const uint64_t nMask = nSlots - 1;
  const int nShift = 64 - nTableBits;
  auto home = [nFreqBits, nShift](uint64_t nSlot) { return HashHome(nSlot >> nFreqBits, nShift); };
  size_t n = 0;
  forEachPair([&](int h, int j) {
    const bigram_info& cell = m_pData[static_cast<size_t>(j)];
    const uint64_t nTag = ((static_cast<uint64_t>(h) << nBits) | static_cast<uint64_t>(cell.handle2)) + 1;
    pItems[n++] = (nTag << nFreqBits) | static_cast<uint64_t>(cell.freq);
    return true;
  });
  // The slots in the order of their home positions (two counting passes, over the low and the high
  // half of the home's bits), so that the table is filled front to back.
  const int nLowBits = nTableBits / 2;
  const int aPassShift[2] = {0, nLowBits};
  const int aPassBits[2] = {nLowBits, nTableBits - nLowBits};
  std::vector<size_t> vecCount;
  for (int pass = 0; pass < 2; pass++) {
    const uint64_t nDigitMask = (uint64_t{1} << aPassBits[pass]) - 1;
    vecCount.assign((size_t{1} << aPassBits[pass]) + 1, 0);
    for (size_t k = 0; k < nPairs; k++) vecCount[((home(pItems[k]) >> aPassShift[pass]) & nDigitMask) + 1]++;
    for (size_t d = 1; d < vecCount.size(); d++) vecCount[d] += vecCount[d - 1];
    for (size_t k = 0; k < nPairs; k++) pSorted[vecCount[(home(pItems[k]) >> aPassShift[pass]) & nDigitMask]++] = pItems[k];
    std::swap(pItems, pSorted);
  }
  // Linear probing in home order: a slot goes to its home or just after the one placed before it;
  // the few that run past the end wrap around to the first free slots at the front.
  size_t nPos = 0;
  size_t nWrapped = 0;
  for (size_t k = 0; k < nPairs; k++) {
    const size_t nHome = static_cast<size_t>(home(pItems[k]));
    if (nPos < nHome) nPos = nHome;
    if (nPos < nSlots) {
      pTable[nPos++] = pItems[k];
    } else {
      pItems[nWrapped++] = pItems[k];
    }
  }
  for (size_t k = 0; k < nWrapped; k++) {
    uint64_t i = 0;
    while (pTable[i] != 0) i = (i + 1) & nMask;
    pTable[i] = pItems[k];
  }
  m_vecHash.swap(vecTable);
  m_pHash = m_vecHash.data();
  m_nHashMask = nMask;
  m_nHashShift = nShift;
  m_nHandleBits = nBits;
  m_nFreqBits = nFreqBits;
}

int CBigram::Import(const char* sFilename, CPDAT* pCoreDict, bool bAtLink) {
  if (pCoreDict == nullptr) {
    TableFail("Bigram import without a dictionary");
    return 0;
  }
  CTextLineReader reader;
  if (!reader.Open(sFilename)) {
    TableFail(std::string("Cannot open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  std::vector<bigram_elem> vecElems;
  std::string sLine;
  while (reader.Next(sLine)) {
    ConvertImportLine(sLine);
    std::vector<std::string> vecFields = SplitFields(sLine);
    if (vecFields.empty()) continue;
    std::string sWord1, sWord2, sFreq;
    if (bAtLink) {
      size_t nAt = vecFields[0].find('@');
      if (nAt != std::string::npos && vecFields.size() >= 2) {
        sWord1 = vecFields[0].substr(0, nAt);
        sWord2 = vecFields[0].substr(nAt + 1);
        sFreq = vecFields[1];
      }
    } else if (vecFields.size() >= 3) {
      sWord1 = vecFields[0];
      sWord2 = vecFields[1];
      sFreq = vecFields[2];
    }
    bigram_elem elem;
    if (sWord1.empty() || !ParseInt(sFreq, elem.freq)) {
      WriteLog("Bigram import: malformed line: " + sLine, nullptr, false);
      continue;
    }
    elem.handle1 = pCoreDict->Find(sWord1.c_str());
    if (elem.handle1 < 0) continue;
    elem.handle2 = pCoreDict->Find(sWord2.c_str());
    vecElems.push_back(elem);
  }
  BuildStatic(vecElems, std::max(pCoreDict->GetLowerBound(), static_cast<int>(pCoreDict->GetItemCount())));
  m_pHashTable.clear();
  return m_nSize;
}

bool CBigram::Export(const char* sFilename, const WordTextFn& wordOf) const {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  for (int i = 0; i < m_nBound; i++) {
    const index_t& range = m_pIndex[static_cast<size_t>(i)];
    if (range.start < 0) continue;
    const char* sWord1 = wordOf ? wordOf(i) : nullptr;
    for (int j = range.start; j <= range.end; j++) {
      const bigram_info& cell = m_pData[static_cast<size_t>(j)];
      const char* sWord2 = wordOf ? wordOf(cell.handle2) : nullptr;
      writer.Printf("%s\t%s\t%d\n", sWord1 ? sWord1 : "", sWord2 ? sWord2 : "", cell.freq);
    }
  }
  return writer.Commit();
}

void CBigram::SelectWithThreshold(int nThreshold) {
  if (!m_bReadOnly) return;
  // Keep the surviving cells in order and give every range its new place (an emptied range keeps
  // its handle's position with end = start - 1; a range that was -1 stays -1).
  TableVector<bigram_info> vecKept;
  for (index_t& range : m_pIndex) {
    if (range.start < 0) continue;
    int nStart = static_cast<int>(vecKept.size());
    for (int j = range.start; j <= range.end; j++) {
      if (m_pData[static_cast<size_t>(j)].freq >= nThreshold) vecKept.push_back(m_pData[static_cast<size_t>(j)]);
    }
    range.start = nStart;
    range.end = static_cast<int>(vecKept.size()) - 1;
  }
  m_pData.swap(vecKept);
  m_nSize = static_cast<int>(m_pData.size());
  BuildHash();
}
