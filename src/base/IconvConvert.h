// Conversions between GBK (code page 936), UTF-8 and wide strings, all through iconv with fixed
// code-set names. Nothing here reads or changes the process locale.
#pragma once

#include <cstddef>
#include <string>

// Converts sText from code set sFrom to sTo (iconv names, e.g. "CP936", "UTF-8", "BIG5").
// Returns true when every byte was converted. On false (unknown code set, input invalid in sFrom,
// a character sTo cannot hold, or a sequence cut off at the end) sOut holds what was converted
// before the offending input.
bool ConvertCodeSet(const std::string& sText, const char* sFrom, const char* sTo, std::string& sOut);

// GBK text (up to its first NUL) to UTF-8. Returns the number of characters. When the text is not
// valid GBK, sUTF8Str receives it unchanged and the result is (size_t)-1. Null counts as "".
size_t ANSIToUTF8(const char* Str, std::string& sUTF8Str);

// UTF-8 text (up to its first NUL) to GBK. Returns 1 when the whole text was converted exactly.
// Otherwise the conversion still runs to the end, but each character GBK cannot hold becomes the
// ideographic space A1 A1 and each byte that is not valid UTF-8 is skipped, and the result is
// (size_t)-1, so that callers can tell the text was altered. Null counts as "".
size_t UTF8ToANSI(const char* sUTF8Str, std::string& sAnsiStr);

// GBK text to a wide string (one wchar_t per character). Returns the number of characters, or
// (size_t)-1 when the text is not valid GBK (wStr then holds the characters before the fault).
size_t ANSIToUnicode(const std::string& Str, std::wstring& wStr);

// Wide string to GBK. Returns the number of bytes, or (size_t)-1 at the first character GBK cannot
// hold (Str then holds the text converted before it).
size_t UnicodeToANSI(const std::wstring& wStr, std::string& Str);
