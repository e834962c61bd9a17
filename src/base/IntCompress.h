// A variable-length code for integers 0 to 0x3FFFFFFF: 1 to 4 bytes, big-endian, the top two bits of
// the first byte holding the length minus one.
//
//   0 .. 63                   1 byte   00vvvvvv
//   64 .. 0x3FFF              2 bytes  01vvvvvv vvvvvvvv
//   0x4000 .. 0x3FFFFF        3 bytes  10vvvvvv + 2 bytes
//   0x400000 .. 0x3FFFFFFF    4 bytes  11vvvvvv + 3 bytes
#pragma once

#include <cstddef>

// Writes the code of iVal into sVal (room for 4 bytes) and returns its length; 0 and nothing written
// for a negative value or one above 0x3FFFFFFF.
int int_compress(int iVal, unsigned char* sVal);

// Reads one code and returns the number of bytes it took. This form trusts the buffer to hold the
// whole code; use the bounded form for data from outside.
int int_uncompress(const unsigned char* sVal, int* p_iVal);
// The same within nAvail bytes: 0 (and *p_iVal untouched) when the code does not fit in them.
int int_uncompress(const unsigned char* sVal, size_t nAvail, int* p_iVal);

// Appends a 32-bit value (network byte order with bNet, else the machine's) to a growing malloc'ed
// buffer, which is reallocated to nBufSize + 1024 bytes when fewer than 10 would remain free.
// Returns the new nBufSize, or -1 (buffer and sizes unchanged) when memory runs out.
int WriteBuf(char** pBuf, int& nBufSize, int& nBufMaxSize, int nVal, bool bNet);
