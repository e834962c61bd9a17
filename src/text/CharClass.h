// GBK character walking, character sets and character classes.
//
// Text inside the libraries is GBK: a byte below 0x80 is a character of its own, a byte with
// the high bit set starts a two-byte character together with the byte after it. The functions
// differ only in how they treat a lone lead byte at the very end of a text; each says so.
// A character set is a NUL-terminated GBK string; a character belongs to it when the first
// occurrence of its bytes starts at an even offset of the set (CC_Find).
//
// None of these functions keeps state, allocates (except those that fill a caller's container)
// or reports errors: bad input gives false, 0 or null. All are safe to call from many threads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// ---- Walking and counting ------------------------------------------------------------------

// Copies the character at sBuffer into sChar (at least 3 bytes) and terminates it. Two bytes
// when the first has the high bit set and the second is not NUL, else one. Returns the length,
// 0 at the end of the text.
size_t Getchar(const char* sBuffer, char* sChar);
// Code of the character at sBuffer: lead * 256 + trail (result 2) for a two-byte character,
// otherwise the first byte as a signed value (result 1; a lone lead byte gives a negative code).
// At the end of the text the code is -1 and the result 0.
size_t Getchar(const char* sBuffer, int* npCharCode);
// Code of the character at position i of a line of nSize bytes, advancing i past it. Two bytes
// when the byte has the high bit set and is not the line's last byte; a single byte gives its
// unsigned value with 'A'..'Z' folded to lower case. Returns 0 and leaves i when i >= nSize.
size_t GetCharCode(const char* sLine, size_t& i, size_t nSize);
// Copies one UTF-8 character (length from its first byte, cut to the bytes left in the text)
// into sChar (at least 7 bytes) and terminates it; returns the length, 0 at the end.
size_t GetUTF8Char(const char* sBuffer, char* sChar);
// Replaces vecStr by the characters of sStr, one string each (UTF-8 or GBK walk); returns the count.
size_t Str2CharVector(const char* sStr, std::vector<std::string>& vecStr, bool bUTF8);
// Counts the characters of sText: multi-byte ones in nMultiCharCount, single-byte ones other than
// blank, tab, CR and LF in nSingleCharCount. Returns the sum.
int CharStat(const char* sText, size_t& nSingleCharCount, size_t& nMultiCharCount, bool bUTF8);
// Number of leading bytes the two texts share.
size_t MaxPrefix(const char* sWord1, const char* sWord2);
// Number of characters among the first nLen bytes of s whose code equals ch (a lead byte pairs
// with the next byte only when that byte lies within nLen).
unsigned countChar(const char* s, unsigned nLen, unsigned ch);

// ---- Set look-ups --------------------------------------------------------------------------

// Position of the character strCharSet in the set string, or null when the first occurrence of
// its bytes is missing or starts at an odd offset (straddling two characters of the set). An
// empty character belongs to no set.
const char* CC_Find(const char* string, const char* strCharSet);
// Counts the characters of the first nLen bytes of sWord (all of it when nLen is 0) that belong
// to sCharSet: two-byte characters by CC_Find, single bytes anywhere in the set. A lead byte on
// the last counted position still pairs with the byte after it.
size_t GetCharCount(const char* sCharSet, const char* sWord, size_t nLen = 0);

// ---- Class tests ---------------------------------------------------------------------------

// Length of the leading run of two-byte units whose first byte is 0xB0..0xF7 (GB2312 hanzi
// rows). A lone lead byte at the end is not counted, so the result never exceeds the length.
size_t GetCCPrefix(const unsigned char* sSentence);
// Whole text is two-byte units with first bytes 0xB0..0xF7 (even length); "" is true.
bool IsAllChinese(const unsigned char* sString);
// No character's first byte is 0xB0..0xF7 (bytes above 0x80 start two-byte characters).
bool IsAllNonChinese(const unsigned char* sString);
// None of the first length bytes (all when 0) has the high bit set.
bool IsAllSingleByte(const unsigned char* sString, size_t length = 0);
// A run of 0xA2-row units (numbered symbols) followed by a run of ASCII letters; "" is true.
bool IsAllIndex(const unsigned char* sString);
// Every two-byte unit is a full-width letter (A3C1..A3DA, A3E1..A3FA); "" is true.
bool IsAllLetter(const unsigned char* sString);
// Every two-byte unit starts with 0xA1 or 0xA3 (the full-width symbol rows); "" is true.
bool IsAllDelimiter(const unsigned char* sString);
// The text is exactly one ASCII delimiter byte (blank, tab, CR, LF or punctuation).
bool IsDelimiter(const char* sChar);
bool isLetter(char ch);
bool isDigit(char ch);
// Samples ten bytes of the line: English when none is a GBK byte (other than 0xA1, 0xB1) and at
// least five are ASCII letters.
bool IsEnglishText(const char* sLine);
// IsEnglishText of a whole file; false when it cannot be read or is empty.
bool IsEnglishTextFile(const char* sFilename);

// ---- Numbers and dates (a length of 0 means the whole text) --------------------------------

// A number in ASCII digits with optional sign, decimal or ratio mark, percent sign and Chinese
// magnitudes (12万, -5, +.5, 5%); the empty text is true.
bool IsAllNum(const char* sString, size_t nLen = 0);
// A number written in Chinese numerals, optionally opened by 数 or 第 (三分之一, 第三).
bool IsAllChineseNum(const char* sWord, size_t nLen = 0);
// Whether a number may be a year (1998, 98, 二〇〇八).
bool IsYearTime(const char* sNum, int length = 0);
// Whether a number may be a day of the month (12, 十五).
bool IsDayTime(const char* sNum, unsigned nLen = 0);

// ---- Foreign names -------------------------------------------------------------------------

// Largest count of the word's characters in the Western, Russian and Japanese name sets.
size_t GetForeignCharCount(const char* sWord);
// 0 Western, 1 Russian, 2 Japanese: the set with the most characters; ties keep the lower type.
int GetForeignType(const char* sWord);
bool IsForeign(const char* sWord);
// Every character of the word is in one of the foreign-name sets.
bool IsAllForeign(const char* sWord);

// ---- Place-name suffixes -------------------------------------------------------------------

// Splits a place name into stem (sWordRet) and place-type suffix (sPostfix, "" when none); both
// buffers hold at least strlen(sWord) + 1 bytes. Always true.
bool PostfixSplit(const char* sWord, char* sWordRet, char* sPostfix);
