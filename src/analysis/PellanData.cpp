/*
 * Owns the array of zero-filled text buffers that the extraction run writes into; a buffer that
 * could not be allocated stays null with capacity 0, so writers must test for that before they
 * copy.
 */
#include "analysis/PellanData.h"

#include <new>

_tPellanData::_tPellanData(int nUserPosCount) {
  const uint32_t n = 13u + static_cast<uint32_t>(nUserPosCount > 0 ? nUserPosCount : 0);
  entity_list = new (std::nothrow) char*[n];
  if (entity_list == nullptr) return;
  // Set once the array exists: after a failed allocation the count stays 0 and every index is
  // refused.
  entity_count = n;
  m_vecCapacity.assign(n, kListSize);
  for (uint32_t k = 0; k < n; ++k) {
    entity_list[k] = new (std::nothrow) char[kListSize]();
    if (entity_list[k] == nullptr) m_vecCapacity[k] = 0;
  }
}

_tPellanData::~_tPellanData() {
  for (uint32_t k = 0; k < entity_count; ++k) delete[] entity_list[k];
  delete[] entity_list;
}

char* _tPellanData::GetElement(int nType) const {
  if (nType < 0 || static_cast<uint32_t>(nType) >= entity_count) return nullptr;
  return entity_list[nType];
}

size_t _tPellanData::Capacity(int nType) const {
  if (nType < 0 || static_cast<uint32_t>(nType) >= entity_count || entity_list[nType] == nullptr) return 0;
  return m_vecCapacity[static_cast<size_t>(nType)];
}

bool _tPellanData::Resize(int nType, size_t nSize) {
  if (nType < 0 || static_cast<uint32_t>(nType) >= entity_count) return false;
  if (nSize < kListSize) nSize = kListSize;
  char* p = new (std::nothrow) char[nSize]();
  if (p == nullptr) return false;
  // Freed after the new buffer is in hand, so a failure loses nothing. The old text is not carried
  // over, and pointers taken earlier from GetElement dangle.
  delete[] entity_list[nType];
  entity_list[nType] = p;
  m_vecCapacity[static_cast<size_t>(nType)] = nSize;
  return true;
}
