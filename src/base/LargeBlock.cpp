#include "base/LargeBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace {
// Huge pages are this large and this aligned on x86-64 and most other 64-bit systems.
constexpr size_t kHugePage = size_t{2} << 20;
}  // namespace

CLargeBlock::~CLargeBlock() { Release(); }

CLargeBlock::CLargeBlock(CLargeBlock&& other) noexcept { *this = std::move(other); }

CLargeBlock& CLargeBlock::operator=(CLargeBlock&& other) noexcept {
  if (this != &other) {
    Release();
    std::swap(m_pData, other.m_pData);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_pMapped, other.m_pMapped);
    std::swap(m_nMapped, other.m_nMapped);
  }
  return *this;
}

void CLargeBlock::Release() {
  if (m_pMapped != nullptr) munmap(m_pMapped, m_nMapped);
  m_pData = m_pMapped = nullptr;
  m_nSize = m_nMapped = 0;
}

bool CLargeBlock::Allocate(size_t nBytes) {
  Release();
  if (nBytes == 0) return true;
  // A block of a huge page or more is mapped with room to start it on a huge-page boundary.
  const bool bHuge = nBytes >= kHugePage && nBytes <= SIZE_MAX - 2 * kHugePage;
  const size_t nRounded = bHuge ? (nBytes + kHugePage - 1) / kHugePage * kHugePage : nBytes;
  const size_t nLength = bHuge ? nRounded + kHugePage : nBytes;
  void* p = mmap(nullptr, nLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  m_pMapped = p;
  m_nMapped = nLength;
  m_pData = p;
  m_nSize = nBytes;
  if (bHuge) {
    const uintptr_t nStart = reinterpret_cast<uintptr_t>(p);
    const uintptr_t nAligned = (nStart + kHugePage - 1) / kHugePage * kHugePage;
    m_pData = reinterpret_cast<void*>(nAligned);
#ifdef MADV_HUGEPAGE
    madvise(m_pData, nRounded, MADV_HUGEPAGE);  // a refusal leaves ordinary pages
#endif
  }
  return true;
}
