// GBK to UTF-8 and GBK to BIG5 conversion, one double-byte character at a time, over the encoding
// layer's compiled-in code tables (no locale, no files). GBK here is glibc's: the euro code the
// code tables add (kGBKEuro) is no character. BIG5 is written in traditional characters.
#pragma once

#include <cstdint>

struct GBKStruct {
  uint16_t big5code;  // BIG5 code (high byte first) of the character or its traditional form; 0 = none
  uint32_t unicode;   // UTF-8 bytes packed in bits 16-23, 8-15, 0-7; 0 = no counterpart
};
typedef GBKStruct GBKHanzi;

constexpr int GBK_HANZI_COUNT = 22046;

// The conversion table, one entry per double-byte code of GBK's blocks in code order, as a view:
// each entry is worked out from the code tables when it is read (nothing of it is stored).
// GBKHanzis[i] for 0 <= i < GBK_HANZI_COUNT; an index outside gives an empty entry.
class GBKHanziTable {
 public:
  GBKHanzi operator[](int index) const;
};
extern const GBKHanziTable GBKHanzis;

// Table index of a double-byte GBK code (lead byte in bits 8-15), -1 when it has no entry.
int cd2sub(unsigned code);
// 0 with two BIG5 bytes + NUL in output (3 bytes); -2 for a single-byte code; -1 no entry / no BIG5 code.
int char_gbk2big5(unsigned code, char* output);
// 0 with the UTF-8 bytes + NUL in output (4 bytes); -2 and -1 as above.
int char_gbk2utf8(unsigned code, char* output);
// Converts a NUL-terminated GBK string; bytes written or -1 (null buffer, unconvertible
// character, or no room for the bytes and the NUL within output_len). A null output only counts.
int buffer_gbk2utf8(const char* buffer, int output_len, char* output);
// The same into BIG5 without a length limit: BIG5 output is never longer than the GBK input,
// so an output of strlen(buffer) + 1 bytes is always enough.
int buffer_gbk2big5(const char* buffer, char* output);
// Whole-file converters: 0, or -1 when a file cannot be opened. Unconvertible characters are
// dropped (UTF-8) or replaced by notfound (BIG5).
int file_gbk2utf8(const char* infile, const char* outfile);
int file_gbk2big5(const char* infile, const char* outfile, const char* notfound);
