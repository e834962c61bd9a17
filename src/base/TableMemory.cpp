#include "base/TableMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

// The block is its own mapping of the size rounded up to whole 2 MB pages, at a 2 MB boundary: a
// huge page needs its whole aligned 2 MB inside one mapping. The slack of the rounding is never
// touched by the table; with huge pages on it is part of the last page.
void* AllocateTableBlock(size_t nBytes) {
  const size_t nLen = RoundUp(nBytes);
  if (nLen < nBytes || nLen + kHugePage < nLen) return nullptr;
  void* pMap = mmap(nullptr, nLen + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pMap == MAP_FAILED) return nullptr;
  const uintptr_t nMap = reinterpret_cast<uintptr_t>(pMap);
  const uintptr_t nStart = (nMap + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  // The unaligned head and the tail beyond the block go back at once.
  if (nStart > nMap) munmap(pMap, nStart - nMap);
  const size_t nTail = kHugePage - (nStart - nMap);
  if (nTail > 0) munmap(reinterpret_cast<void*>(nStart + nLen), nTail);
  void* p = reinterpret_cast<void*>(nStart);
  // Refused where huge pages are never used; the block then works with ordinary pages.
  madvise(p, nLen, MADV_HUGEPAGE);
  return p;
}

void FreeTableBlock(void* p, size_t nBytes) {
  if (p != nullptr) munmap(p, RoundUp(nBytes));
}
