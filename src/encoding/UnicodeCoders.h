// UTF-8, UTF-16 (16-bit little-endian units, no surrogate handling) and GBK/BIG5 coders over the
// compiled-in code tables (CodeTable.h). None of them reads or changes the process locale.
//
// Malformed UTF-8 (stray continuation bytes, cut-off sequences, overlong forms and encoded
// surrogates) is never decoded into a character: the unit-producing coders give the error value
// 0xFEFF for it, the GBK-producing ones skip it.
#pragma once

#include <cstddef>
#include <string>

// Error value of the unit-producing coders.
constexpr unsigned short kUnicodeError = 0xFEFF;

// Decodes the UTF-8 character at pcWord (iWordLen bytes available) and returns its length in
// bytes; shUnicode is the character, or 0xFEFF when the bytes are not a valid 1- to 3-byte
// character. Lead bytes of 4-, 5- and 6-byte forms give those lengths (at most iWordLen) with the
// error value; a stray continuation byte, 0xFE or 0xFF gives 1. An empty input gives 1.
int UTF8Char_ToUnicode(const char* pcWord, size_t iWordLen, unsigned short& shUnicode);

// UTF-8 to little-endian units while source bytes remain and at least two bytes of capacity remain
// (iDestLen: capacity on entry, 0 = no limit; bytes written on return). Returns the source bytes
// consumed. No terminator is written.
size_t UTF8_ToUnicode(const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);

// GBK (enCodeType 2) or BIG5 (3) to little-endian units under the same limits. A byte below 0x80
// is its own unit; a lead byte with a follower is the code table's character of the pair (0xFEFF
// when the pair is none); a GBK byte 0x80 is the euro; a last lone lead byte is 0xFEFF. The tables
// are those of the loaded detection model when there is one, else the compiled-in ones. Returns
// the source bytes consumed.
size_t GBKBig5_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);

// Allocates (malloc) 2 x (strlen(in) + 2) bytes and decodes the NUL-terminated UTF-8 text into
// units ended by a 0 unit; malformed bytes are skipped. *out: the buffer (caller frees it);
// *outsize: 2 x the number of units. Returns 0 (1 when memory cannot be had: *out is then null).
size_t utf8_to_unicode(const unsigned char* in, unsigned short** out, size_t* outsize);
// Allocates (malloc) 3 x insize + 1 bytes and encodes insize units as UTF-8, then a NUL.
// *out: the buffer (caller frees it). Returns 0 (1 when memory cannot be had).
size_t unicode_to_utf8(const unsigned short* in, size_t insize, unsigned char** out);
// One code point in the RFC 2279 form (up to six bytes). Returns the length, or 0 when pOutput is
// null, outSize is 5 or less, or the value is above 0x7FFFFFFF.
int unicode_to_utf8_one(unsigned long unic, unsigned char* pOutput, int outSize);

// Strict UTF-8 decoder of a NUL-terminated text into 16-bit little-endian units, followed by one
// NUL byte: valid 1- to 3-byte characters are decoded, valid 4-byte ones skipped whole, every
// other byte skipped. unicode needs 2 x strlen + 1 bytes. Returns the number of units.
int utf8tou(const char* utf8string, char* unicode);
// num 16-bit units (host order) to GBK, ended early by a 0 unit: below 0x80 one byte, others their
// GBK code or A1 A1 (the ideographic space) when GBK lacks them; the euro is kGBKEuro. A NUL
// follows. Gbkstring needs 2 x num + 1 bytes. Returns the bytes written (without the NUL).
size_t utoGbk(const char* unicode, char* Gbkstring, size_t num);
// NUL-terminated UTF-8 to GBK (utf8tou, then utoGbk). Gbkstring needs strlen + 1 bytes.
size_t utf8toGbk(const char* utf8string, char* Gbkstring);

// The same text forms as wide strings: one unit per wide character (UtfStr2Unicode skips a leading
// byte-order mark), and back (characters up to U+FFFF).
std::wstring UtfStr2Unicode(const char* pText);
std::wstring utf8_to_unicode(const char* sUTF8);
std::string unicode_to_utf8(const std::wstring& sWStr);

// Debugging aids: each byte as "%02X", then a line end, on the standard output. Return 0.
int dump_utf8(const unsigned char* utf8);
int dump_unicode(const unsigned short* utf16, size_t size);

// ---- Whole-text conversions over the code tables (the fast paths of the converters) ----
// UTF-8 to GBK: characters GBK lacks become A1 A1, malformed bytes are skipped. Returns true when
// the text was converted exactly (nothing replaced or skipped).
bool Utf8ToGBK(const char* pText, size_t nLen, std::string& sOut);
// GBK (enCodeType 2) or BIG5 (3) to UTF-8: pairs that are no character and lone lead bytes become
// U+FFFD. Returns true when the text was converted exactly.
bool CodeToUtf8(int enCodeType, const char* pText, size_t nLen, std::string& sOut);
// BIG5 to GBK through Unicode: characters GBK lacks become A1 A1. Returns true when exact.
bool Big5ToGBK(const char* pText, size_t nLen, std::string& sOut);
// UCS-2 little-endian (nLen bytes; an odd last byte is ignored) to UTF-8; surrogate pairs become
// one character, lone surrogates U+FFFD. Returns true.
// (All four give false and an empty result when there is no memory for the result.)
bool Ucs2ToUtf8(const char* pText, size_t nLen, std::string& sOut);
// Whether the bytes are well-formed UTF-8 (characters up to U+10FFFF, no overlong forms or
// surrogates).
bool IsValidUtf8(const char* pText, size_t nLen);
