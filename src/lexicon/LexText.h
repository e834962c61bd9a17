// Line parsing shared by the text imports of the lexicon tables.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Hook for text in the caller's encoding: the imports read GBK. A code translator, once the core
// has one, converts the whole line here, before any key is cut from it, so that bracketed keys and
// plain tokens are converted alike. Without a translator (the default) the line is left as it is.
void ConvertImportLine(std::string& sLine);

// Splits a line at blanks, tabs and line ends.
std::vector<std::string> SplitFields(const std::string& sLine);

// Reads an integer that is the whole field ("12", "-3"); false for anything else.
bool ParseInt(const std::string& sField, int& nValue);

// Key and number of a "key number" line. A key beginning with '[' runs from that '[' up to, not
// including, the next ']' (to the end of the line when there is none) and may hold blanks; the
// opening bracket stays part of the key, as in the dictionary's own text import. In a key whose
// first byte is ASCII every '_' becomes a blank. The number is the next field after the key.
// Returns false when the line has no key or no number (sKey is still set when a key was found).
bool ParseKeyAndNumber(const std::string& sLine, std::string& sKey, int& nNumber);

// Writes a key in the normalised text form: "[key]" when its first byte is ASCII and it holds a
// blank or a tab, else as it is; then sAfter.
void WriteKeyForExport(FILE* fp, const std::string& sKey, const char* sAfter);
