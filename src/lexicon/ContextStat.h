// Tag-transition counts of the hidden Markov model taggers: for each (previous tag, current tag)
// a count, per previous tag the sum of its row, and the grand total; optional tag names.
#pragma once

#include <string>
#include <vector>

class CPOSmap;

class CContextStat {
 public:
  // Size of one name field in the file (NUL-terminated text).
  static constexpr size_t kNameField = 100;

  CContextStat();
  virtual ~CContextStat();

  // Binary file: uint8 n, [n names of 100 bytes], int32 total, n int32 per-tag counts, n x n int32
  // counts row by row. Whether a file holds names follows from its size; they are kept only when
  // bOriginal is true. False (table unchanged) when the file cannot be read or its size fits
  // neither layout.
  bool Load(const char* sFilename, bool bOriginal);
  // Writes the file (names included when the table has them) and the text view "<file>.shw".
  bool Save(const char* sFilename, const CPOSmap& map);
  // Writes the text view; names come from the table, else from pMap, else ids.
  bool Export(const char* sFilename, const CPOSmap* pMap) const;

  // An n x n table of zero counts without names.
  bool SetSymbol(unsigned char nTableLen);
  // n (1..255) names of at most 99 bytes: the caller's pointers are put in case-insensitive order
  // and the table keeps copies of the names. False (table unchanged) for a bad count or name.
  bool SetSymbol(int nTableLen, char** pSymbol);

  // Adds nFrequency to a pair, its previous tag's count and the total; false when an id is not
  // below n or a name is missing.
  bool Add(unsigned char nPrevID, unsigned char nCurID, int nFrequency);
  bool Add(const char* sPrevSymbol, const char* sCurSymbol, int nFrequency);

  int GetFrequency(unsigned char nID) const { return nID < m_nTableLen ? m_aTagFreq[nID] : 0; }
  int GetFrequency(const char* sSymbol) const;
  // Count of a pair; 0 when an id is not below n.
  int GetPairFrequency(unsigned char nPrevID, unsigned char nCurID) const;
  int GetTotalFrequency() const { return m_nTotalFreq; }
  unsigned char GetTableLen() const { return m_nTableLen; }
  bool HasSymbols() const { return !m_pSymbolTable.empty(); }

  // Smoothed transition probability:
  //   (0.9 * f(prev, cur) / f(prev) + 0.1 * f(prev) / Total) * 0.99999 + 0.00001,
  // and 0.00001 when an id is out of range or f(prev) or f(prev, cur) is 0. The second term uses
  // the previous tag's own count, so rows do not sum to 1 and unseen pairs get the flat floor:
  // the taggers' scores are calibrated on exactly this form.
  double GetContextPossibility(unsigned char nPrevID, unsigned char nCurID) const;
  double GetContextPossibility(const char* sPrev, const char* sCur) const;

  // Releases names and counts; the table length stays.
  bool Destroy();

 protected:
  // Id of a name by case-insensitive binary search; -1 when missing or the table has no names.
  int FindSymbol(const char* sSymbol) const;
  bool WriteView(const char* sFilename, const CPOSmap* pMap) const;

  unsigned char m_nTableLen = 0;
  std::vector<std::string> m_pSymbolTable;
  std::vector<int> m_aContextArray;  // row = previous tag, column = current tag
  std::vector<int> m_aTagFreq;
  int m_nTotalFreq = 0;
};
