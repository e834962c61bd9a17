// Handle-to-text table: the text of each handle of a double-array dictionary (the word itself, or
// a payload such as its part-of-speech text), stored as a ".wordlist" file beside the dictionary.
//
// File layout (little-endian): int32 size, int32 bound, int32 offsets x (bound + 1) (the last one 0),
// int32 data size, then the text block: the stored texts, each followed by a NUL, in the order added.
// A scrambled list XORs the whole text block with the word-list key (ScrambleKey.h).
//
// Lists built here begin their text block with one empty text, so that a handle below the bound that
// was never given a text (its offset is 0) reads as "" instead of as another word's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/TableMemory.h"

class CPDAT;

// A record for building a list in one call: the word looked up in the dictionary, the text to store
// instead when asked (e.g. a part-of-speech text), and a weight the list does not read.
struct WORD_INFO {
  std::string word;
  std::string store_info;
  int weight = 0;
};

class CWordList {
 public:
  // Build pair: the handle and the offset of its text in the text block.
  struct word_elem {
    int handle;
    int nWordIndex;
  };

  // An empty list; bEncript keeps it scrambled on disk; pDict (not owned, may be null) gives the
  // handles of AddWord(const char*).
  explicit CWordList(bool bEncript = false, CPDAT* pDict = nullptr);
  virtual ~CWordList() = default;
  CWordList(const CWordList&) = delete;
  CWordList& operator=(const CWordList&) = delete;

  // Reads a .wordlist file, replacing the list; unscrambles the text block when the list is
  // scrambled. Every count and offset is checked against the file, and the block is kept
  // NUL-terminated, so a corrupt file, or one scrambled with another key, can never be read past
  // its end. False (list unchanged, last-error text set) when the file cannot be read or is corrupt.
  bool Load(const char* sFilename);
  // Writes the .wordlist form through a temporary file; completes a pending build first. The list
  // in memory is never scrambled. False, with a last-error text, when any write fails.
  bool Save(const char* sFilename);

  // Text of the handle; "" for handles outside 0 .. bound - 1. Valid until the list changes.
  const char* GetWord(int handle) const;
  int GetItemCount() const { return static_cast<int>(m_nSize); }
  int GetBound() const { return m_nBound; }

  // Incremental build: AddWordInit, AddWord..., AddWordComplete.
  bool AddWordInit();
  // A negative handle logs the word and stores nothing. False only when memory runs out or the
  // text block would exceed 2 GB.
  bool AddWord(const char* sWord, int nHandle);
  // Handle from the dictionary given to the constructor (a UTF-8 byte-order mark is skipped).
  bool AddWord(const char* sWord);
  bool AddWordComplete();

  // Builds the list from a text file of words, one a line (first token; "[...]" may hold blanks;
  // "_" is a blank in ASCII-led words), with handles from pCoreDict (or the constructor's
  // dictionary). Writes a normalised copy to "<sFilename>_wordlist_export.txt". Returns the number
  // of entries stored; 0 when a file cannot be opened.
  int Import(const char* sFilename, CPDAT* pCoreDict);
  // Builds the list in one call from records found in pCoreDict (records not found are skipped),
  // storing store_info instead of the word when bStoredInfo is set. The bound becomes the
  // dictionary's item count. Returns the number of entries stored.
  int Import(const std::vector<WORD_INFO>& vecWordInfo, CPDAT* pCoreDict, bool bStoredInfo);
  // Writes the text of every handle of pCoreDict, one a line, leaving out the words of the
  // exclusion file sExpFilename (optional; only GBK-led words longer than one character count).
  // Returns 0 after writing, 1 when the result file cannot be written.
  int Export(const char* sResultFilename, CPDAT* pCoreDict, const char* sExpFilename) const;

  // Sorts build pairs by handle (pairs with equal handles in any order).
  static void qksort(word_elem* vecArray, int nStart, int nEnd);

 private:
  bool AppendText(const char* sWord, size_t nLen);
  void ResetBlock();

  unsigned int m_nSize = 0;             // stored entries
  int m_nBound = 0;                     // handles 0 .. m_nBound - 1 can be looked up
  TableVector<int32_t> m_pData;         // offsets, m_nBound + 1 entries once complete
  std::string m_pWordListBuf;           // text block plus one guard NUL
  int m_nWordListDataSize = 0;          // bytes of the text block in use (guard not counted)
  std::vector<word_elem> m_vecPair;     // pairs of the incremental build
  CPDAT* m_pDict = nullptr;
  bool m_bEncript = false;
  bool m_bAddCompleted = false;
};
