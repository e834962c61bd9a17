// Normalisation of GBK text: full-width to half-width, word standard forms, blank folding, and
// the GBK code-list generators. The in-place functions never lengthen their text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Rewrites a word in its standard form, in place: ASCII and full-width letters and digits become
// lower-case ASCII, "＋" becomes '+', other full-width symbols of the A3 row from A3BB on become
// ';', other two-byte characters stay; of the single bytes only letters, digits, "+-{};", CR, LF
// and a blank before a letter or digit stay. Returns sWord.
char* WordStandard(char* sWord);
// The same into sOut, with the offset in sIn of the unit each output byte came from (a unit is a
// byte, or two when the first has the high bit set and a second follows).
void WordStandard(const std::string& sIn, std::string& sOut, std::vector<int>& vecSrcOffset);
// Full-width digits, letters and punctuation to their ASCII forms, in place. Returns whether
// anything changed. The full-width space and '！' stay.
bool QuanJiao2BanJiao(char* sLine);
// Dictionary form of an ASCII mark: sWordRet (at least 3 bytes) becomes the full-width form of one
// of ".,;:?!%(){+}[]/=" (true), else the one-byte text of cDelemiter (false).
bool Delimiter2DictFormat(char cDelemiter, char* sWordRet);
// Folds every run of blanks, tabs, CR and LF into one blank, drops leading blanks and one trailing
// blank, in place. Returns sStr (null for null).
char* StrNormalize(char* sStr);
// Copy of sText without the blanks that touch no ASCII letter on either side (trailing CR/LF are
// ignored): blanks between Chinese characters and digits vanish, blanks by Latin words stay.
void TextStandard(const char* sText, std::string& sTextStand);
// Number of bytes that are not blank, tab, CR or LF.
size_t strlen_nospace(const char* sStr);
// ASCII letters to lower case; GBK characters are left whole (their trail bytes may look like
// letters).
void toLower(std::string& s);
void toLower(char* s, unsigned nLen);

// Write the list of two-byte codes of GB2312 (lead and trail 0xA1..0xFE) or of its hanzi rows
// (lead 0xB0..0xFE), one "%c%c,%d,%d" line per code. False when the file cannot be written.
bool GB2312_Generate(const char* sFileName);
bool CC_Generate(const char* sFileName);
