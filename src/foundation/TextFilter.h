// Text filters of the document scan and the query and file-name paths: HTML to plain text, folding
// of GBK query and file-name text, and percent decoding.
#pragma once

#include <cstddef>

// HTML to plain text. Reads iInPutLen bytes (a leading UTF-8 byte-order mark is skipped): markup,
// comments and script elements become one blank; "&#N;" becomes the UTF-8 form of N, or with
// bGbkRefs its GBK form (ASCII as it is, a full-width blank for a character GBK lacks, a blank
// beyond U+FFFF), and a blank for N = 0, surrogates, 127..254 or beyond U+10FFFF; "&lt;" and
// "&gt;" their characters, other
// named references a blank; "%" and two upper-case hexadecimal digits the byte they denote ("%00"
// a blank); a
// stray "nbsp;" a blank; blank runs one blank, leading blanks none. A single NUL byte ends the text;
// a NUL followed by another is dropped. iOutPutLen: the capacity in text bytes on entry (0 = no
// limit; the output is never longer than the input) and the text length on return; pOutPut needs
// one byte more for the terminating NUL. Returns 0.
size_t vHtmlToText(const char* pInPut, size_t iInPutLen, char* pOutPut, size_t& iOutPutLen, bool bGbkRefs = false);

// Folds the first nLen bytes of a GBK text in place: full-width brackets to "(" and ")", quotation
// marks to '"', separators (the full-width \ | , . - and the ideographic space, 。、—, AAA4) to a
// tab, full-width digits and letters to ASCII digits and small letters, ASCII capitals to small
// letters, and, unless bQueryPaser is set, "," "/" "_" to a tab. Two-byte characters are read only
// while g_nLangType is non-zero. Returns the new length; the text is NUL-terminated there.
size_t str_normalization(char* sLine, size_t nLen, bool bQueryPaser);
// The same operation under the name used for names found in archives.
size_t zipname_normalization(char* sLine, size_t nLen, bool bQueryPaser);

// The byte written as two hexadecimal digits at from (no validation: any two bytes give a value).
char x2c(const char* from);
// Copies iInPutLen bytes, replacing each "%" with at least two bytes after it, and those two bytes,
// by x2c of them. iOutPutLen: bytes written (no terminator). Returns 0.
int iURIDecode(const char* pInPut, int iInPutLen, char* pOutPut, int& iOutPutLen);
