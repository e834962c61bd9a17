// String hashes. Each takes the bytes up to the terminating NUL; a null text hashes like "".
// The values are stored in index files and compared across runs, so the arithmetic below is fixed.
#pragma once

// Weighted sum over the last 96 bytes (letters lowered), seeded by the length.
unsigned long Tianlhash(const char* Url);
// The ELF hash with each byte taken as a signed char (so bytes above 0x7F differ from the textbook
// form); UrlHash is the same value in 32 bits.
unsigned long ELFhash(const char* url);
unsigned UrlHash(const char* pcUrl);
// The bytes XORed into four accumulators by position mod 4, read as a little-endian 32-bit number.
unsigned long HfIp(const char* url);
// |sum of 3 * c * i| over positions i = 1, 2, ... with c the signed byte, each product in 32 bits.
unsigned long _hf(const char* url);
// h = h * 31 + byte over 64 bits.
unsigned long Strhash(const char* str);
