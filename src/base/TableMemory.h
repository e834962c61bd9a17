// Memory of the large tables the data directory loads (cells, records, offsets of several MB). A
// block of 1 MB or more is mapped on its own, rounded up to whole 2 MB pages, aligned to 2 MB and
// marked for transparent huge pages, so that filling it costs a page fault per 2 MB instead of one
// per 4 KB: most of a start would otherwise go to the faults of the tables being filled (the
// rounding costs at most 2 MB of memory a table). Where huge pages are off the block is ordinary
// anonymous memory. Smaller blocks come from the ordinary heap. A table vector behaves as a
// std::vector in every way (its elements are value-initialised like any other).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLE_MEMORY_ON_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TABLE_MEMORY_ON_HEAP 1
#endif

// A block of nBytes (>= kTableBlockMin) of table memory, zeroed; nullptr when it cannot be had.
void* AllocateTableBlock(size_t nBytes);
// Returns a block of AllocateTableBlock with the size it was asked with.
void FreeTableBlock(void* p, size_t nBytes);
// Below this size a table's memory comes from the heap.
constexpr size_t kTableBlockMin = size_t{1} << 20;

template <typename T>
struct TableAllocator {
  using value_type = T;

  TableAllocator() noexcept = default;
  template <typename U>
  TableAllocator(const TableAllocator<U>&) noexcept {}  // NOLINT: converting, as std::allocator

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t nBytes = n * sizeof(T);
    if (!UseBlock(nBytes)) return std::allocator<T>().allocate(n);
    void* p = AllocateTableBlock(nBytes);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t nBytes = n * sizeof(T);
    if (UseBlock(nBytes)) {
      FreeTableBlock(p, nBytes);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  template <typename U>
  bool operator==(const TableAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const TableAllocator<U>&) const noexcept {
    return false;
  }

 private:
  static bool UseBlock(size_t nBytes) {
#if defined(TABLE_MEMORY_ON_HEAP)
    // AddressSanitizer watches heap blocks only: keep the tables on the heap where it sees them.
    (void)nBytes;
    return false;
#else
    return nBytes >= kTableBlockMin;
#endif
  }
};

// Deleter of bytes taken from TableAllocator: gives them back with the size they were taken with.
struct TableBytesFree {
  size_t nBytes = 0;
  void operator()(unsigned char* p) const { TableAllocator<unsigned char>().deallocate(p, nBytes); }
};

template <typename T>
using TableVector = std::vector<T, TableAllocator<T>>;
