// Cutting a caller's text on character boundaries, shared by the task libraries.
#pragma once

#include <cstddef>

// Whether the n bytes at s are well-formed UTF-8.
bool IsUtf8(const unsigned char* s, size_t n);

// Longest prefix of at most nMax bytes of the n bytes at s that ends on a character boundary:
// UTF-8 when the text is UTF-8, otherwise a double-byte code (GBK, BIG5) whose lead bytes are 0x81
// and above.
size_t CharacterPrefix(const char* s, size_t n, size_t nMax);

// Longest prefix of at most nMax bytes of the n bytes at s that ends just after a sentence or
// clause mark (。！？；， in UTF-8, GBK or BIG5, or one of . ! ? ; , blank, tab); when the prefix
// holds none, CharacterPrefix. A long line cut there keeps its words whole.
size_t PiecePrefix(const char* s, size_t n, size_t nMax);
