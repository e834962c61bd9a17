// Line and word reading shared by the text imports of the foundation's tables (word lists, id
// maps, the user-word trie).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Reads one line (up to LF) of a text import, keeping at most nMax bytes of it (the rest of an
// over-long line is skipped) and dropping the line end (LF, CR LF). False at the end of the file
// when nothing was read.
bool ReadImportLine(FILE* fp, std::string& sLine, size_t nMax);

// Removes a UTF-8 byte-order mark (EF BB BF) at the start of the text.
void SkipUtf8Bom(std::string& sText);

// The word of an import line that starts at *pPos: leading blanks and tabs are skipped; a word that
// begins with "[" is the text after the bracket up to the next "]" (or to the end of the line) and
// may hold blanks; any other word runs to the next blank, tab, CR or LF. *pPos moves past the word
// (and its closing bracket). False when no word is left. *pBracketed tells which form was read.
bool NextImportWord(const std::string& sLine, size_t* pPos, std::string& sWord, bool* pBracketed);

// For a word whose first byte is ASCII (1 to 127): every one-byte "_" becomes a blank (GBK
// characters are stepped over whole). Other words are left alone.
void UnderscoreToBlank(std::string& sWord);

// The word as a normalised import copy writes it: "[word]" when its first byte is ASCII and it holds
// a blank or a tab, the word itself otherwise.
std::string ImportCopyForm(const std::string& sWord);
