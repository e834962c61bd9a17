/*
 * Holds many int lists in one growing vector and answers questions about slices of it.
 * GenerateIntList appends a list and hands back its range, which the caller keeps and passes to
 * the queries. Those are checked against the current size, since a range means nothing without the
 * pool it came from. Or and And walk two ascending lists in step, while IsExist needs no order.
 * Write and Read carry the values in position order, so ranges made before a Write fit the pool
 * after the matching Read.
 */
#include "IntArray.h"

#include <cstdint>

#include "base/TableIO.h"

CIntArray::CIntArray() { m_vecData.reserve(1024); }

void CIntArray::Reserve(size_t nMore) {
  // The 1024 spare slots keep a run of small appends from reallocating each time: at size 1000 and
  // capacity 1024, 50 more values reserve 2074.
  if (m_vecData.size() + nMore > m_vecData.capacity()) m_vecData.reserve(m_vecData.size() + nMore + 1024);
}

int CIntArray::GenerateIntList(const std::vector<int>& vecList, _tIntArray& result) {
  Reserve(vecList.size());
  result.start = static_cast<int>(m_vecData.size());
  m_vecData.insert(m_vecData.end(), vecList.begin(), vecList.end());
  result.end = static_cast<int>(m_vecData.size());
  return static_cast<int>(vecList.size());
}

int CIntArray::GetValue(int nIndex) const {
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecData.size()) return -1;
  return m_vecData[static_cast<size_t>(nIndex)];
}

bool CIntArray::IsValidRange(const _tIntArray& range) const {
  return range.start >= 0 && range.start <= range.end && static_cast<size_t>(range.end) <= m_vecData.size();
}

bool CIntArray::IsAscending(const _tIntArray& range) const {
  if (!IsValidRange(range)) return false;
  for (int i = range.start + 1; i < range.end; ++i) {
    if (m_vecData[static_cast<size_t>(i - 1)] > m_vecData[static_cast<size_t>(i)]) return false;
  }
  return true;
}

size_t CIntArray::GetVector(const _tIntArray& range, std::vector<int>& out) const {
  out.clear();
  for (int i = range.start; i < range.end; ++i) {
    if (i >= 0 && static_cast<size_t>(i) < m_vecData.size()) out.push_back(m_vecData[static_cast<size_t>(i)]);
  }
  return out.size();
}

bool CIntArray::Or(const int* pIDList, int nCount, const _tIntArray& range) const {
  if (!IsValidRange(range) || pIDList == nullptr) return false;
  int i = 0;
  int k = range.start;
  // The smaller head can match nothing further on in the other ascending list, so it is dropped:
  // {2,5} against {3,5} passes 2, then 3, and meets at 5.
  while (i < nCount && k < range.end) {
    const int v = m_vecData[static_cast<size_t>(k)];
    if (pIDList[i] == v) return true;
    if (pIDList[i] < v) {
      ++i;
    } else {
      ++k;
    }
  }
  return false;
}

bool CIntArray::And(const int* pIDList, int nCount, const _tIntArray& range) const {
  if (!IsValidRange(range)) return false;
  int i = 0;
  for (int k = range.start; k < range.end; ++k) {
    const int v = m_vecData[static_cast<size_t>(k)];
    while (i < nCount && pIDList[i] < v) ++i;
    // i stays on a match, so a repeated value in the range matches the same list entry again. An
    // empty range never gets here and answers true.
    if (i == nCount || pIDList[i] != v) return false;
  }
  return true;
}

bool CIntArray::IsExist(int nVal, const _tIntArray& range) const {
  if (!IsValidRange(range)) return false;
  for (int k = range.start; k < range.end; ++k) {
    if (m_vecData[static_cast<size_t>(k)] == nVal) return true;
  }
  return false;
}

bool CIntArray::Write(CTableWriter& writer) const {
  if (!writer.WriteInt32(static_cast<int32_t>(m_vecData.size()))) return false;
  if (m_vecData.empty()) return true;
  static_assert(sizeof(int) == sizeof(int32_t), "int is 32 bits");
  return writer.WriteInt32s(reinterpret_cast<const int32_t*>(m_vecData.data()), m_vecData.size());
}

bool CIntArray::Read(CTableReader& reader) {
  int32_t count = 0;
  // Bounding the count by the bytes left keeps a damaged count from causing a huge allocation
  // below.
  if (!reader.ReadInt32(count) || count < 0 || static_cast<size_t>(count) > reader.Remaining() / 4) {
    return reader.Corrupt("bad int pool size");
  }
  std::vector<int> values(static_cast<size_t>(count));
  if (count > 0 && !reader.ReadInt32s(reinterpret_cast<int32_t*>(values.data()), values.size())) {
    return reader.Corrupt("short int pool");
  }
  // Swapped in only after a full read, so a failed Read leaves the old pool as it was.
  m_vecData.swap(values);
  return true;
}
