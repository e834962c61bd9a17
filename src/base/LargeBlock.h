// Zeroed memory for a large table that is read at random places: anonymous pages, asked for as
// huge pages where the system offers them, so that filling the table costs few page faults and
// reading it few address-translation misses.
#pragma once

#include <cstddef>

class CLargeBlock {
 public:
  CLargeBlock() = default;
  ~CLargeBlock();
  CLargeBlock(const CLargeBlock&) = delete;
  CLargeBlock& operator=(const CLargeBlock&) = delete;
  CLargeBlock(CLargeBlock&& other) noexcept;
  CLargeBlock& operator=(CLargeBlock&& other) noexcept;

  // Replaces the block by nBytes of zeroed memory (none for 0); false, and no block, when the
  // system has no memory for it.
  bool Allocate(size_t nBytes);
  void Release();

  void* Data() const { return m_pData; }
  size_t Size() const { return m_nSize; }

 private:
  void* m_pData = nullptr;
  size_t m_nSize = 0;
  void* m_pMapped = nullptr;  // the mapping behind m_pData
  size_t m_nMapped = 0;
};
