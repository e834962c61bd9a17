/*
 * Reduces a text to a number in one pass, each function with its own mixing rule and no shared
 * state. UrlHash and _hf take bytes as signed, the others as unsigned, so changing a cast changes
 * the values for bytes above 0x7F.
 */
#include "base/Hash.h"

#include <cstdint>
#include <cstring>

unsigned long Tianlhash(const char* Url) {
  const size_t n = Url != nullptr ? std::strlen(Url) : 0;
  if (n == 0) {
    return 0;
  }
  // Length minus one goes above the low 24 bits; from 256 bytes on the seed stays 0xFF000000.
  uint64_t h = n <= 256 ? static_cast<uint64_t>(n - 1) << 24 : 0xFF000000ull;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(Url);
  const size_t count = n <= 96 ? n : 96;
  const unsigned char* first = bytes + (n - count);
  for (uint64_t i = 1; i <= count; ++i) {
    uint64_t c = first[i - 1];
    if (c >= 'A' && c <= 'Z') {
      c += 'a' - 'A';
    }
    // Position i counts from the start of the 96-byte window. Each term is cut to 24 bits but the
    // sum is not, so it can carry into the length part. "A" and "a" both give 28227 + 485 + 7 +
    // 1067 = 29786.
    h += (3 * i * c * c + 5 * i * c + 7 * i + 11 * c) & 0xFFFFFFull;
  }
  return static_cast<unsigned long>(h);
}

unsigned UrlHash(const char* pcUrl) {
  uint32_t h = 0;
  for (const char* p = pcUrl != nullptr ? pcUrl : ""; *p != '\0'; ++p) {
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    // The top four bits are folded into bits 4 to 7 and then cleared, so the result stays below
    // 2^28.
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
    }
    h &= ~g;
  }
  return h;
}

unsigned long ELFhash(const char* url) { return UrlHash(url); }

unsigned long HfIp(const char* url) {
  unsigned char acc[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (const char* p = url != nullptr ? url : ""; *p != '\0'; ++p, ++i) {
    // In "abcde" the fifth byte meets the first: 0x61 ^ 0x65 = 0x04, and the result is 0x64636204.
    acc[i % 4] ^= static_cast<unsigned char>(*p);
  }
  return static_cast<unsigned long>(acc[0]) | (static_cast<unsigned long>(acc[1]) << 8) |
         (static_cast<unsigned long>(acc[2]) << 16) | (static_cast<unsigned long>(acc[3]) << 24);
}

unsigned long _hf(const char* url) {
  int64_t sum = 0;
  int64_t i = 1;
  for (const char* p = url != nullptr ? url : ""; *p != '\0'; ++p, ++i) {
    // The product wraps in 32 bits as it always has; done in 64 and cut, without signed overflow.
    const int64_t wide = 3 * static_cast<int64_t>(static_cast<signed char>(*p)) * i;
    sum += static_cast<int32_t>(static_cast<uint32_t>(wide));
  }
  // Signed bytes can make the sum negative, hence the sign change; "ab" gives 291 + 588 = 879.
  return static_cast<unsigned long>(sum < 0 ? -sum : sum);
}

unsigned long Strhash(const char* str) {
  uint64_t h = 0;
  for (const char* p = str != nullptr ? str : ""; *p != '\0'; ++p) {
    // Wraps modulo 2^64; "ab" gives 97 * 31 + 98 = 3105.
    h = h * 31 + static_cast<unsigned char>(*p);
  }
  return static_cast<unsigned long>(h);
}
