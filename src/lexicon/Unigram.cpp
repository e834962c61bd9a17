/*
 * Holds one count per word handle, with a running total and an item count beside them. A table
 * starts zeroed at a given bound, or is filled by Load from a binary file or by Import from a text
 * list looked up in a dictionary; AddFreq then adjusts it, and Save and Export write it out. Valid
 * handles run from 0 to bound - 1, while a filled array has one slot more.
 */
#include "lexicon/Unigram.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "lexicon/LexText.h"

// True when a has the higher count, so std::sort puts the most frequent word first; equal counts
// come in no fixed order.
bool less_unigram_cmp(const unigram_elem& a, const unigram_elem& b) { return a.freq > b.freq; }

CUnigram::CUnigram(int nBound) {
  // A bound of -1, as the table loaders pass, leaves the array empty until Load fills it.
  if (nBound > 0) {
    m_nBound = nBound;
    m_pData.assign(static_cast<size_t>(nBound) + 1, 0);
  }
}

CUnigram::~CUnigram() = default;

bool CUnigram::Load(const char* sFilename) {
  CTableReader reader;
  if (!reader.OpenStream(sFilename)) return false;
  int32_t nSize = 0, nBound = 0, nTotal = 0;
  if (!reader.ReadInt32(nSize) || !reader.ReadInt32(nBound) || !reader.ReadInt32(nTotal)) {
    return reader.Corrupt("header cut short");
  }
  if (nSize < 0 || nBound < 0) return reader.Corrupt("negative item count or bound");
  // The rest of the file must be exactly bound + 1 counts of 4 bytes: bound 3 needs 16 bytes.
  // Widening to size_t before adding 1 keeps the largest bound from overflowing an int.
  if (reader.Remaining() != (static_cast<size_t>(nBound) + 1) * 4) {
    return reader.Corrupt("bound " + std::to_string(nBound) + " does not match the file size");
  }
  TableVector<int> vecData;
  if (!reader.ReadRecords(vecData, static_cast<size_t>(nBound) + 1) || !reader.Finish()) return false;
  Int32FieldsFromFile(vecData);
  // Members change only from here on, so a refused file leaves the old table whole.
  m_nSize = nSize;
  m_nBound = nBound;
  m_nTotal = nTotal;
  m_pData.swap(vecData);
  return true;
}

bool CUnigram::Save(const char* sFilename) {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return false;
  writer.WriteInt32(m_nSize);
  writer.WriteInt32(m_nBound);
  writer.WriteInt32(m_nTotal);
  // An empty table still stores its one count, so that Load reads bound + 1 counts back.
  for (int i = 0; i <= m_nBound; i++) {
    writer.WriteInt32(static_cast<size_t>(i) < m_pData.size() ? m_pData[static_cast<size_t>(i)] : 0);
  }
  return writer.Commit();
}

int CUnigram::AddFreq(int handle, int nFreq) {
  // With bound 3, handles 0 to 2 are accepted; the extra slot 3 is out of reach, and a refused
  // handle leaves the total alone too.
  if (handle < 0 || handle >= m_nBound) return 0;
  m_pData[static_cast<size_t>(handle)] += nFreq;
  m_nTotal += nFreq;
  return nFreq;
}

int CUnigram::AddFreq(const CUnigram* pSecond) {
  if (pSecond == nullptr) return 0;
  int nCommon = std::min(m_nBound, pSecond->m_nBound);
  for (int i = 0; i < nCommon; i++) m_pData[static_cast<size_t>(i)] += pSecond->m_pData[static_cast<size_t>(i)];
  m_nTotal += pSecond->m_nTotal;
  return pSecond->m_nTotal;
}

size_t CUnigram::OutputFreq(std::vector<unigram_elem>& vecFreq) const {
  vecFreq.clear();
  for (int i = 0; i < m_nBound; i++) {
    // Handles with a count of 0 or less are left out, so the result can be shorter than the bound.
    if (m_pData[static_cast<size_t>(i)] > 0) {
      unigram_elem elem;
      elem.handle = i;
      elem.freq = m_pData[static_cast<size_t>(i)];
      vecFreq.push_back(elem);
    }
  }
  std::sort(vecFreq.begin(), vecFreq.end(), less_unigram_cmp);
  return vecFreq.size();
}

int CUnigram::Export(const char* sFilename, const WordTextFn& wordOf) const {
  CTableWriter writer;
  if (!writer.Open(sFilename)) {
    std::string sText = std::string("Failed open file ") + (sFilename ? sFilename : "");
    SetLastErrorMessage(sText);
    WriteLog(sText);
    return 0;
  }
  std::vector<unigram_elem> vecFreq;
  OutputFreq(vecFreq);
  for (const unigram_elem& elem : vecFreq) {
    const char* sWord = wordOf ? wordOf(elem.handle) : nullptr;
    writer.Printf("%s\t%d\n", sWord ? sWord : "", elem.freq);
  }
  return writer.Commit() ? 1 : 0;
}

int CUnigram::Import(const char* sFilename, CPDAT* pCoreDict, int nRepeatProcessModel) {
  if (pCoreDict == nullptr) {
    TableFail("Unigram import without a dictionary");
    return 0;
  }
  CTextLineReader reader;
  if (!reader.Open(sFilename)) {
    TableFail(std::string("Cannot open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  std::string sBase(sFilename);
  FILE* fpExport = fopen((sBase + "_unigram_export.txt").c_str(), "wb");
  if (fpExport == nullptr) return 0;
  FILE* fpLog = fopen((sBase + ".log").c_str(), "wb");
  if (fpLog == nullptr) {
    fclose(fpExport);
    return 0;
  }
  // Every handle of the dictionary gets a slot, whatever its lower bound says.
  m_nBound = std::max(pCoreDict->GetLowerBound(), static_cast<int>(pCoreDict->GetItemCount()));
  m_pData.assign(static_cast<size_t>(m_nBound) + 1, 0);
  m_nTotal = 0;
  m_nSize = 0;

  std::string sLine, sKey;
  while (reader.Next(sLine)) {
    ConvertImportLine(sLine);
    int nFreq = 0;
    if (!ParseKeyAndNumber(sLine, sKey, nFreq)) {
      // A line that fails to parse is logged only when a key was found in it; otherwise it is
      // skipped silently.
      if (!sKey.empty()) WriteLog("Unigram import: no frequency in line: " + sLine, nullptr, false);
      continue;
    }
    WriteKeyForExport(fpExport, sKey, "\t");
    int handle = pCoreDict->Find(sKey.c_str());
    if (handle >= 0) {
      // With bound 10, handle 12 raises the bound to 13 and the array to 14 slots, the new ones 0.
      if (handle >= m_nBound) {
        m_nBound = handle + 1;
        m_pData.resize(static_cast<size_t>(m_nBound) + 1, 0);
      }
      // Taken after the resize, which may move the array and would leave an earlier reference
      // dangling.
      int& nCount = m_pData[static_cast<size_t>(handle)];
      if (nFreq != 0) {
        // A stored 0 means no frequency yet, so the first nonzero one is taken in every mode. For
        // a word listed with 5 and then 3, mode 0 keeps 3, mode 1 keeps 5 and mode 2 gives 8;
        // other modes keep the first.
        if (nCount == 0) {
          nCount = nFreq;
        } else if (nRepeatProcessModel == 0) {
          nCount = std::min(nCount, nFreq);
        } else if (nRepeatProcessModel == 1) {
          nCount = std::max(nCount, nFreq);
        } else if (nRepeatProcessModel == 2) {
          nCount += nFreq;
        }
        fprintf(fpExport, "%d\n", nCount);
      }
      m_nTotal += nFreq;
      m_nSize++;
    }
  }
  fclose(fpExport);
  fclose(fpLog);
  return m_nSize;
}
