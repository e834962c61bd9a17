// String hashes of the keyword engine (no state). Only Strhash is used, for document
// fingerprints; the values are compared across runs, so the arithmetic is fixed. Bytes are
// unsigned unless said otherwise; a null text hashes like "".
#pragma once

class CHash {
 public:
  // h = h x 31 + byte in unsigned 32-bit arithmetic (Java's String.hashCode over bytes).
  static unsigned long Strhash(const char* str);
  // The ELF (PJW) hash with bytes read as signed.
  static unsigned long ELFhash(const char* str);
  // Byte k XOR-ed into byte k mod 4 of a 32-bit value (byte 0 least significant).
  static unsigned long HfIp(const char* str);
  // |sum of c x 3 x i| over positions i from 1, c signed, the sum wrapping in 32 bits.
  static unsigned long _hf(const char* str);
  // Weighted sum over the last 96 bytes (capitals lowered), seeded by the length.
  static unsigned long Tianlhash(const char* str);
};
