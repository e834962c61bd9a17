// Splitting, trimming and replacing inside byte strings (GBK or ASCII).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Tokens of a copy of sLine cut by CStrToken (no English mode) at the bytes of pDelimiter; each
// token loses its trailing CR and LF bytes, empty tokens are dropped. Leading blanks, tabs and CRs
// of a token are skipped, inner and trailing blanks stay unless pDelimiter holds the blank.
// Clears vecResult; returns the count.
size_t GetStrVector(const char* sLine, const char* pDelimiter, std::vector<std::string>& vecResult);

// Joins the items; the delimiter follows an item only when it is not empty and another item follows.
const char* Vector2Str(const std::vector<std::string>& vecResult, const char* pDelimiter, std::string& str);

// Re-entrant splitter in the manner of strtok_r: skips leading separator bytes, cuts the token at the
// next separator (written over with NUL) and sets *pUnitNext after it, or to null when the token
// ran to the end. Null for a null sLine (then *pUnitNext is left alone).
char* StrToken(char* sLine, const char* pSeperator, char** pUnitNext);

// Cuts at every occurrence of the whole delimiter string; keeps the non-empty parts. An empty or null
// delimiter gives the whole text. False (and no parts) for a null or empty text.
bool gfn_bSplit(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter);

// Cuts at every byte that occurs in the delimiter string; keeps the non-empty parts. False for a null or
// empty text. Re-entrant; the whole text is split.
bool gfn_bSplitOR(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter);

// Removes blanks, tabs, CR, LF and the full-width blanks A1A1 and A3A0 from both ends.
// False only for an empty input.
bool gfn_bTrimWord(std::string& sWord);

// Splits "word<delim>pos" at the first delimiter, both sides trimmed; without a delimiter the whole
// entry is the word. True when the word is not empty.
bool gfn_bGetWordPos(const std::string& sEntry, std::string& sWord, std::string& sPos,
                     const std::string& sDelimiter);

// Replaces every occurrence of sSubOld by sSubNew, left to right. The search resumes after the
// inserted text, so replacements never chain. Returns the number of replacements; 0 for an empty
// string or an empty or null sSubOld.
size_t gfn_vReplaceSubstr(std::string& sString, const char* sSubOld, const char* sSubNew);

// Removes the leading and trailing bytes equal to ch.
void trim(std::string& s, char ch);

// Removes every byte ch from the first nLen bytes in place; the freed tail becomes NUL.
// Returns the new length.
unsigned deleteChar(char* source, unsigned nLen, char ch);

// A copy of src with every byte ch replaced by the text s.
std::string replaceChar(const std::string& src, char ch, const char* s);

// Appends "\r\n" and nCount copies of ch.
void TextIndent(std::string& sResult, unsigned nCount, char ch);
