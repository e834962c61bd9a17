// Editable dictionary of words with a part-of-speech text and an add count: the core's user
// dictionary (UserDict.pdat) and the word counter of the keyword engine.
//
// Words are walked character by character (GBK two-byte characters; ASCII letters folded to lower
// case, so matching ignores their case). Each node keeps its children as a list in insertion
// order. Handles are 0, 1, 2 ... in order of first insertion and are never reused; deleting a word
// only clears its handle.
//
// UserDict.pdat (little-endian): int32 item count (0: nothing follows), deletion count, head index,
// nodes stored, capacity, then the nodes (64 bytes each, see trie_elem).
//
// Threads: lookups may run together on a trie nobody changes. The forms that return the part of
// speech through an argument are the ones to use from several threads; the older forms leave it in
// the object for GetPos, where another thread's lookup may replace it before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/DynamicArry.h"

class CPDAT;

class CTrie {
 public:
  static const size_t kMaxLine = 1024;  // lines given to AddTrie and Find are shorter
  static const size_t kMaxPos = 40;     // part-of-speech texts are shorter

  // Code of the character at s[i] of a word of n bytes (SIZE_MAX: up to the NUL) and its length,
  // as the trie keys its nodes: a high-bit byte that is not the last one starts a two-byte
  // character; single bytes have A-Z folded to a-z.
  static unsigned int CharCode(const unsigned char* s, size_t i, size_t n, size_t* pLen) {
    const unsigned int c = s[i];
    if ((c & 0x80) && i + 1 < n && s[i + 1] != 0) {
      *pLen = 2;
      return c * 256u + s[i + 1];
    }
    *pLen = 1;
    return (c - 'A' < 26u) ? c + 32u : c;
  }

  CTrie();
  virtual ~CTrie();
  CTrie(const CTrie&) = delete;
  CTrie& operator=(const CTrie&) = delete;

  // Adds a word: the whole line when bWholeWord, else the line's first blank-separated token with
  // the second as its part of speech (default "n"; the newest one given wins). Returns 1 when the
  // word is new (or the line is ignored: 1024 bytes or more, a part of speech of 40 bytes or more,
  // an empty word), 2 when it was present already (a deleted word comes back with a new handle
  // and result 2), 0 when memory runs out.
  int AddTrie(const char* sLine, bool bWholeWord = false);
  // Handle of the line's first blank-separated token as a whole word; -1 when absent or deleted.
  int Find(const char* sWordO) const;
  // Handle of exactly the first nLen bytes as a whole word; -1 when absent or deleted.
  int Find(const char* sWord, size_t nLen) const;
  // Clears the word's handle and returns it; -1 when the word is absent.
  int DelTrie(const char* sWord);

  // Length in bytes of the longest word at the start of sLine (0 when none), its handle in
  // *rtnHandle (-1 when none) and its part of speech in sPos (capacity nPosSize, always
  // terminated; "" when none). -1 (nothing set) when the trie is empty or rtnHandle is null.
  int GetMaxWord(const char* sLine, int* rtnHandle, char* sPos, size_t nPosSize) const;
  // The same, leaving the part of speech in the object for GetPos.
  int GetMaxWord(const char* sLine, int* rtnHandle);
  // Copies the part of speech of the last GetMaxWord or GetFreq without sPos argument: at most
  // nSize - 1 bytes (and at most 39), always terminated.
  void GetPos(char* sPos, int nSize);
  // Add count of the word, its handle in nHandle and its part of speech in sPos; -1 with nHandle 0
  // when the word is absent or deleted or the trie is empty.
  int GetFreq(const char* sWord, int& nHandle, char* sPos, size_t nPosSize) const;
  int GetFreq(const char* sWord, int& nHandle);
  // Handles given out so far; GetWordNum is one more. Both size tables indexed by handle.
  int GetLowerBound() const { return m_nItemCount; }
  int GetWordNum() const { return m_nItemCount + 1; }

  // Writes UserDict.pdat through a temporary file renamed over the target, so the old file stays
  // whole when anything fails. False without writing when the trie never received a word.
  bool Save(const char* sFileName) const;
  // Reads a file written by Save, replacing the trie. The header is checked against the file size
  // and every node's links, handle and text are checked, and the nodes must form one tree, so a
  // corrupt file can neither be read out of bounds nor make a walk loop. False (trie unchanged,
  // last-error text set) when the file cannot be read, is corrupt, or holds no words.
  bool Load(const char* sFileName);
  // Adds the first token of every line (up to 3071 bytes) with part of speech "n" unless present.
  // pCoreDict is not used. Returns the handles given out; 0 when the file cannot be opened.
  int Import(const char* sFilename, CPDAT* pCoreDict);
  // Writes every word with a handle as "word\tPOS\n", depth first in insertion order. 1, or 0 when
  // sFile is null, the trie has no words or the file cannot be written.
  int Export(const char* sFile) const;

 private:
  int WalkWord(const unsigned char* sWord, size_t nLen) const;
  int FindChild(int nParent, unsigned int nCode) const;
  int AppendChild(int nParent, unsigned int nCode);
  void RememberPos(const char* sPos);
  void IndexChildren(int nParent);
  void RebuildChildIndex();
  bool CheckTree(const CDynamicArry& store, int nHead, int nItemCount, std::string& sWhat) const;

  int m_nItemCount = 0;
  int m_nItemDelNum = 0;
  char m_sCurPos[kMaxPos] = {};
  mutable std::mutex m_posMutex;  // guards m_sCurPos
  std::unique_ptr<CDynamicArry> m_pDynamicArry;
  int m_iHeadIndex = -1;
  // (parent, code) -> child for nodes with many children (the head above all), so that a large
  // trie is not walked through long sibling lists. Kept in memory only; the lists stay the truth.
  std::unordered_map<uint64_t, int> m_childIndex;
  bool m_bChildIndex = true;  // false once memory for the index ran out
};
