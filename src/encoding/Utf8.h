// The UTF-8 byte rules the encoding edges share: sequence lengths by lead byte and continuation
// bytes. Whole-text validity is IsValidUtf8 (encoding/UnicodeCoders.h).
#pragma once

#include <cstddef>

// Bytes that a sequence with lead byte c announces, at most four: 4 from 0xF0, 3 from 0xE0, 2 from
// 0xC0, else 1 (ASCII, and a stray continuation byte standing alone).
constexpr size_t Utf8SequenceLength(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }
// A continuation byte (10xxxxxx).
constexpr bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
