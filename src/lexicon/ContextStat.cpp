/*
 * Holds an n x n matrix of tag-pair counts with its row sums and grand total, and turns them into
 * smoothed transition probabilities. A table starts with SetSymbol or Load, which fix the tag
 * count; Add then raises a cell, its row sum and the total together, and GetContextPossibility
 * divides by those sums. Calls that take names translate them to ids through FindSymbol and go on
 * to the id forms, so they work only on a table that holds names. Save writes the binary table and
 * then a readable view of the same counts.
 */
#include "lexicon/ContextStat.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "base/Search.h"
#include "base/TableIO.h"
#include "lexicon/POSmap.h"

namespace {
// Also the part that the factor 0.99999 in GetContextPossibility leaves free: with f(prev, cur) =
// f(prev) = Total the result is 1 * 0.99999 + 0.00001 = 1. The two constants have to change
// together.
const double kFloor = 0.00001;
}  // namespace

CContextStat::CContextStat() = default;
CContextStat::~CContextStat() = default;

bool CContextStat::Destroy() {
  m_pSymbolTable.clear();
  m_aContextArray.clear();
  m_aTagFreq.clear();
  m_nTotalFreq = 0;
  return true;
}

bool CContextStat::Load(const char* sFilename, bool bOriginal) {
  CTableReader reader;
  if (!reader.Open(sFilename)) return false;
  uint8_t n = 0;
  if (!reader.ReadUInt8(n)) return reader.Corrupt("empty file");
  // For n = 2 the counts take 4 + 8 + 16 = 28 bytes, and names would add 200. With n = 0 both
  // layouts have the same size and the file is taken as unnamed.
  size_t nCounts = 4 + 4 * static_cast<size_t>(n) + 4 * static_cast<size_t>(n) * n;
  size_t nNames = kNameField * n;
  bool bNamed;
  if (reader.Remaining() == nCounts) {
    bNamed = false;
  } else if (reader.Remaining() == nCounts + nNames) {
    bNamed = true;
  } else {
    return reader.Corrupt("size does not fit a table of " + std::to_string(n) + " tags");
  }
  std::vector<std::string> vecNames;
  if (bNamed) {
    char field[kNameField];
    for (unsigned i = 0; i < n; i++) {
      // The names are read even when bOriginal is false, because the total and the counts follow
      // them in the file.
      reader.ReadBytes(field, kNameField);
      if (memchr(field, '\0', kNameField) == nullptr) return reader.Corrupt("tag name without end");
      if (bOriginal) vecNames.emplace_back(field);
    }
  }
  int32_t nTotal = 0;
  reader.ReadInt32(nTotal);
  std::vector<int> vecTagFreq(n), vecContext(static_cast<size_t>(n) * n);
  reader.ReadInt32s(vecTagFreq.data(), vecTagFreq.size());
  reader.ReadInt32s(vecContext.data(), vecContext.size());
  // Members change only from here on, after the last check, so a rejected file leaves the table as
  // it was. Without bOriginal the swap also removes names from an earlier table.
  m_nTableLen = n;
  m_pSymbolTable.swap(vecNames);
  m_aTagFreq.swap(vecTagFreq);
  m_aContextArray.swap(vecContext);
  m_nTotalFreq = nTotal;
  return true;
}

bool CContextStat::Save(const char* sFilename, const CPOSmap& map) {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  writer.WriteUInt8(m_nTableLen);
  for (const std::string& sName : m_pSymbolTable) {
    char field[kNameField] = {0};
    // At most 99 bytes are copied into the zeroed field, so a NUL remains at its end; Load rejects
    // a name field without one.
    memcpy(field, sName.data(), std::min(sName.size(), kNameField - 1));
    writer.WriteBytes(field, kNameField);
  }
  writer.WriteInt32(m_nTotalFreq);
  writer.WriteInt32s(m_aTagFreq.data(), m_aTagFreq.size());
  writer.WriteInt32s(m_aContextArray.data(), m_aContextArray.size());
  // The view is written only after the table itself is committed, so false can also mean that the
  // table was saved and just the view failed.
  if (!writer.Commit()) return false;
  return WriteView((std::string(sFilename) + ".shw").c_str(), &map);
}

bool CContextStat::Export(const char* sFilename, const CPOSmap* pMap) const { return WriteView(sFilename, pMap); }

bool CContextStat::WriteView(const char* sFilename, const CPOSmap* pMap) const {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  bool bNames = !m_pSymbolTable.empty();
  writer.Printf("Total frequency=%d:\n", m_nTotalFreq);
  writer.Printf("Table Len=%d\nSymbol:\n           ", m_nTableLen);
  for (unsigned i = 0; i < m_nTableLen; i++) {
    if (bNames) {
      writer.Printf("%5s ", m_pSymbolTable[i].c_str());
    } else if (pMap) {
      writer.Printf("%5s ", pMap->GetPOS(static_cast<unsigned char>(i)));
    } else {
      writer.Printf("%5d ", i);
    }
  }
  writer.Printf(bNames ? "\n    " : "\n");
  for (unsigned i = 0; i < m_nTableLen; i++) {
    if (bNames) {
      writer.Printf("No.%2d=%3s: ", i, m_pSymbolTable[i].c_str());
    } else if (pMap) {
      writer.Printf("No.%2d=%5s: ", i, pMap->GetPOS(static_cast<unsigned char>(i)));
    } else {
      writer.Printf("No.%2d=%5d: ", i, i);
    }
    for (unsigned j = 0; j < m_nTableLen; j++) writer.Printf("%5d ", m_aContextArray[i * m_nTableLen + j]);
    writer.Printf("total=%d:\n", m_aTagFreq[i]);
  }
  return writer.Commit();
}

bool CContextStat::SetSymbol(unsigned char nTableLen) {
  // Old names have to go along with the counts, since they would no longer match the new ids and
  // length.
  Destroy();
  m_nTableLen = nTableLen;
  m_aTagFreq.assign(nTableLen, 0);
  m_aContextArray.assign(static_cast<size_t>(nTableLen) * nTableLen, 0);
  return true;
}

bool CContextStat::SetSymbol(int nTableLen, char** pSymbol) {
  if (nTableLen <= 0 || nTableLen > 255 || pSymbol == nullptr) return false;
  // All names are checked before the sort, so a refused call leaves the caller's array in its
  // order too.
  for (int i = 0; i < nTableLen; i++) {
    if (pSymbol[i] == nullptr || strlen(pSymbol[i]) >= kNameField) return false;
  }
  // Sorting the pointers puts the caller's array in order without moving text between buffers
  // of unknown size.
  std::sort(pSymbol, pSymbol + nTableLen, [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  // Must come before the names are stored, because this overload clears the name table.
  SetSymbol(static_cast<unsigned char>(nTableLen));
  m_pSymbolTable.assign(pSymbol, pSymbol + nTableLen);
  return true;
}

int CContextStat::FindSymbol(const char* sSymbol) const {
  if (sSymbol == nullptr || m_pSymbolTable.empty()) return -1;
  return BinarySearch(sSymbol, m_pSymbolTable);
}

bool CContextStat::Add(unsigned char nPrevID, unsigned char nCurID, int nFrequency) {
  if (nPrevID >= m_nTableLen || nCurID >= m_nTableLen) return false;
  // The three additions keep the row sum equal to the sum of its cells and the total equal to the
  // sum of all rows. The count of a tag is therefore how often it came first in a pair, not how
  // often it came second.
  m_aContextArray[static_cast<size_t>(nPrevID) * m_nTableLen + nCurID] += nFrequency;
  m_aTagFreq[nPrevID] += nFrequency;
  m_nTotalFreq += nFrequency;
  return true;
}

bool CContextStat::Add(const char* sPrevSymbol, const char* sCurSymbol, int nFrequency) {
  int nPrev = FindSymbol(sPrevSymbol);
  int nCur = FindSymbol(sCurSymbol);
  // Both names are resolved before anything is added, so one unknown name leaves the counts
  // unchanged.
  if (nPrev < 0 || nCur < 0) return false;
  return Add(static_cast<unsigned char>(nPrev), static_cast<unsigned char>(nCur), nFrequency);
}

int CContextStat::GetFrequency(const char* sSymbol) const {
  int nID = FindSymbol(sSymbol);
  return nID < 0 ? 0 : GetFrequency(static_cast<unsigned char>(nID));
}

int CContextStat::GetPairFrequency(unsigned char nPrevID, unsigned char nCurID) const {
  if (nPrevID >= m_nTableLen || nCurID >= m_nTableLen) return 0;
  return m_aContextArray[static_cast<size_t>(nPrevID) * m_nTableLen + nCurID];
}

double CContextStat::GetContextPossibility(unsigned char nPrevID, unsigned char nCurID) const {
  if (nPrevID >= m_nTableLen || nCurID >= m_nTableLen) return kFloor;
  int nPrevFreq = m_aTagFreq[nPrevID];
  int nPairFreq = m_aContextArray[static_cast<size_t>(nPrevID) * m_nTableLen + nCurID];
  // Returning here for zero counts also keeps the two divisions below from dividing by zero.
  if (nPrevFreq == 0 || nPairFreq == 0 || m_nTotalFreq <= 0) return kFloor;
  // With a pair count of 30, a previous-tag count of 100 and a total of 1000 this is (0.27 + 0.01)
  // * 0.99999 + 0.00001 = 0.2800072. The double factors come first in each product, so no integer
  // division takes place.
  return (0.9 * nPairFreq / nPrevFreq + 0.1 * nPrevFreq / m_nTotalFreq) * 0.99999 + kFloor;
}

double CContextStat::GetContextPossibility(const char* sPrev, const char* sCur) const {
  int nPrev = FindSymbol(sPrev);
  int nCur = FindSymbol(sCur);
  if (nPrev < 0 || nCur < 0) return kFloor;
  return GetContextPossibility(static_cast<unsigned char>(nPrev), static_cast<unsigned char>(nCur));
}
