// Compiled-in code tables of the two double-byte code sets, generated from glibc iconv by
// tools/codetable_source: GBK is code page 936, BIG5 is code page 950. The rows in
// CodeTableData.cpp are the generated part; the look-up tables below are built from them once, on
// first use (thread-safe), and are read-only afterwards.
#pragma once

#include <cstdint>

constexpr int kCodeTableLeadCount = 0xFE - 0x81 + 1;   // lead bytes 0x81..0xFE
constexpr int kCodeTableTrailCount = 0xFE - 0x40 + 1;  // trail bytes 0x40..0xFE

// Generated rows: the character of lead 0x81 + r and trail 0x40 + t is row r, position t; U+FFFF
// where the pair is no character. Each row ends with a NUL (it is a string literal).
extern const char16_t kCodeTableGBKRows[kCodeTableLeadCount][kCodeTableTrailCount + 1];
extern const char16_t kCodeTableBig5Rows[kCodeTableLeadCount][kCodeTableTrailCount + 1];

// GBK code of the euro sign. Code page 936 writes it as the single byte 0x80, which every GBK
// walker takes for a lead byte (swallowing the next character); the two-byte code of GB18030 keeps
// the text walkable, and is read back as the euro.
constexpr uint16_t kGBKEuro = 0xA2E3;

// `CodeTable`: Unicode character -> GBK code (lead byte in the high 8 bits), 65536 entries.
// Characters below U+0080 map to themselves, characters GBK lacks to 0, the euro to kGBKEuro.
const uint16_t* CodeTable();

// Double-byte code (lead << 8 | trail) -> Unicode character, 65536 entries, 0 where the pair is no
// character. The GBK table also reads kGBKEuro as U+20AC.
const uint16_t* GBKDecodeTable();
const uint16_t* Big5DecodeTable();

// Unicode character -> BIG5 code, 65536 entries: characters below U+0080 map to themselves, those
// BIG5 lacks to 0. Where two codes decode to one character, the lower code, except for the hanzi
// U+5341 and U+5345, whose codes in the numeral row (A2CC, A2CE) duplicate A451 and A4CA: they get
// the hanzi codes, as BIG5 encoders write them.
const uint16_t* Big5EncodeTable();
