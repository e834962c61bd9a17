/*
 * Computes two string hashes itself and hands the other three to global functions of the same
 * name; the leading :: keeps those members from calling themselves.
 */
#include "analysis/KeyWordHash.h"

#include <cstdint>

#include "base/Hash.h"

unsigned long CHash::Strhash(const char* str) {
  uint32_t h = 0;
  for (const char* p = str != nullptr ? str : ""; *p != 0; ++p) h = h * 31u + static_cast<unsigned char>(*p);
  return h;
}

unsigned long CHash::ELFhash(const char* str) { return ::ELFhash(str); }

unsigned long CHash::HfIp(const char* str) { return ::HfIp(str); }

unsigned long CHash::_hf(const char* str) {
  // Wraps as 32-bit signed arithmetic would, computed unsigned so that nothing overflows.
  uint32_t r = 0;
  uint32_t i = 1;
  for (const char* p = str != nullptr ? str : ""; *p != 0; ++p, ++i) {
    r += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))) * 3u * i;
  }
  const int32_t s = static_cast<int32_t>(r);
  // Negating as unsigned also covers the sum 0x80000000, which has no positive int32_t
  // counterpart; it becomes 2147483648.
  return s < 0 ? static_cast<unsigned long>(0u - r) : static_cast<unsigned long>(r);
}

unsigned long CHash::Tianlhash(const char* str) { return ::Tianlhash(str); }
