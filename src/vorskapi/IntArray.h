// A pool of int lists: lists are appended back to back and addressed by half-open position
// ranges; nothing is ever removed. The compiled complex rules keep all their id lists here.
#pragma once

#include <cstddef>
#include <vector>

class CTableReader;
class CTableWriter;

// The half-open range [start, end) of positions in a CIntArray.
struct _tIntArray {
  int start = 0;
  int end = 0;
};

class CIntArray {
 public:
  CIntArray();

  // Appends the values in the given order and sets result to their range; returns the count.
  int GenerateIntList(const std::vector<int>& vecList, _tIntArray& result);
  // The value at a position; -1 outside [0, size).
  int GetValue(int nIndex) const;
  // out cleared, then the values of the range (positions outside the pool are left out).
  size_t GetVector(const _tIntArray& range, std::vector<int>& out) const;
  int GetSize() const { return static_cast<int>(m_vecData.size()); }
  // Whether the range lies inside the pool.
  bool IsValidRange(const _tIntArray& range) const;
  // Whether the values of a range ascend (equal neighbours allowed).
  bool IsAscending(const _tIntArray& range) const;

  // Both lists ascending: whether they share a value (one merge walk, stopping at the first).
  bool Or(const int* pIDList, int nCount, const _tIntArray& range) const;
  // Both lists ascending: whether every value of the range occurs in the list.
  bool And(const int* pIDList, int nCount, const _tIntArray& range) const;
  // Linear search of the range.
  bool IsExist(int nVal, const _tIntArray& range) const;

  // int32 count, then the values.
  bool Write(CTableWriter& writer) const;
  // Reads the count (checked against the bytes left) and replaces the pool by exactly those values.
  bool Read(CTableReader& reader);

 private:
  void Reserve(size_t nMore);
  std::vector<int> m_vecData;
};
