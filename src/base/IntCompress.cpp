/*
 * Packs small non-negative integers into one to four bytes and reads them back, the first byte
 * alone telling the reader how many follow. WriteBuf is separate from that code: it appends plain
 * four-byte values to a buffer that the caller owns and must free.
 */
#include "base/IntCompress.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int int_compress(int iVal, unsigned char* sVal) {
  if (iVal < 0 || iVal > 0x3FFFFFFF || sVal == nullptr) {
    return 0;
  }
  const uint32_t v = static_cast<uint32_t>(iVal);
  int len = 4;
  if (v <= 0x3F) {
    len = 1;
  } else if (v <= 0x3FFF) {
    len = 2;
  } else if (v <= 0x3FFFFF) {
    len = 3;
  }
  // Filled from the last byte back, lowest bits first. 300 is 0x12C, so len is 2 and the bytes are
  // 01 2C; the length bits then make them 41 2C.
  for (int i = len - 1, shift = 0; i >= 0; --i, shift += 8) {
    sVal[i] = static_cast<unsigned char>(v >> shift);
  }
  sVal[0] = static_cast<unsigned char>((sVal[0] & 0x3F) | ((len - 1) << 6));
  return len;
}

int int_uncompress(const unsigned char* sVal, int* p_iVal) {
  return int_uncompress(sVal, 4, p_iVal);
}

int int_uncompress(const unsigned char* sVal, size_t nAvail, int* p_iVal) {
  if (sVal == nullptr || nAvail == 0) {
    return 0;
  }
  const int len = (sVal[0] >> 6) + 1;
  if (static_cast<size_t>(len) > nAvail) {
    return 0;
  }
  uint32_t v = sVal[0] & 0x3F;
  for (int i = 1; i < len; ++i) {
    v = (v << 8) | sVal[i];
  }
  if (p_iVal != nullptr) {
    *p_iVal = static_cast<int>(v);
  }
  return len;
}

int WriteBuf(char** pBuf, int& nBufSize, int& nBufMaxSize, int nVal, bool bNet) {
  if (pBuf == nullptr) {
    return -1;
  }
  if (*pBuf == nullptr || nBufMaxSize < nBufSize + 10) {
    const int newMax = nBufSize + 1024;
    // Kept apart from *pBuf because a failed realloc leaves the old block allocated, and the
    // caller still needs its pointer.
    char* grown = static_cast<char*>(std::realloc(*pBuf, static_cast<size_t>(newMax)));
    if (grown == nullptr) {
      return -1;
    }
    *pBuf = grown;
    nBufMaxSize = newMax;
  }
  const uint32_t v = bNet ? htonl(static_cast<uint32_t>(nVal)) : static_cast<uint32_t>(nVal);
  std::memcpy(*pBuf + nBufSize, &v, 4);
  nBufSize += 4;
  return nBufSize;
}
