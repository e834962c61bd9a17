// Growable node store of the user-word trie: nodes addressed by index, kept in one block so that
// the whole trie is written and read as one piece.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// One trie node, 64 bytes, the same layout in memory and in UserDict.pdat.
#pragma pack(push, 1)
struct trie_elem {
  uint32_t node;         // character code: GBK lead * 256 + trail, or one byte (A-Z folded)
  int32_t child_count;   // number of children
  int32_t children;      // index of the first child, -1 none
  int32_t handle;        // handle of the word ending here, -1 none (also after deletion)
  char sPos[40];         // part-of-speech text of that word, NUL-terminated
  int32_t nextNode;      // index of the next sibling, -1 none
  int32_t freq;          // times the word was added
};
#pragma pack(pop)
static_assert(sizeof(trie_elem) == 64, "trie_elem is stored as 64 bytes");

class CDynamicArry {
 public:
  // Nodes are added in steps of this many, so that adding words rarely moves the store.
  static const int kGrowStep = 10000;

  CDynamicArry();
  ~CDynamicArry() = default;

  // Index of a fresh zeroed node, growing the store when it is full; -1 when memory runs out.
  // Growing moves the store: node pointers must be fetched again after every call.
  int NewElem();
  // 1 and the node's address for an index in use, else 0 (pElem unchanged).
  int GetElem(int iIndex, trie_elem*& pElem);
  // The node at an index in use, or null.
  trie_elem* At(int iIndex) { return ValidateIndex(iIndex) ? &m_pData[static_cast<size_t>(iIndex)] : nullptr; }
  const trie_elem* At(int iIndex) const {
    return ValidateIndex(iIndex) ? &m_pData[static_cast<size_t>(iIndex)] : nullptr;
  }
  int ValidateIndex(int iIndex) const { return iIndex >= 0 && iIndex < m_nElemNum; }
  void GetElemNum(int& nNum) const { nNum = m_nElemNum; }
  int GetTotalNum() const { return m_nTotalNum; }
  void GetBufSize(int& nSize) const { nSize = m_nElemNum * static_cast<int>(sizeof(trie_elem)); }
  void GetBufPoint(void*& pBuf) { pBuf = m_pData.data(); }
  bool Empty() const { return m_nElemNum == 0; }
  bool Full() const { return m_nElemNum >= m_nTotalNum; }

  // Writes node count, capacity and the nodes in use (little-endian). 0 for a null stream or a
  // failed write, else 1.
  int Save(FILE* fp) const;
  // Reads what Save wrote from the stream's position, checking the counts against the bytes left
  // in the stream: 0 (store unchanged) for a null stream or when they do not fit, else 1. The
  // links between the nodes are not checked here (CTrie::Load does that).
  int Load(FILE* fp);

 private:
  std::vector<trie_elem> m_pData;  // m_nTotalNum nodes, the first m_nElemNum in use
  int m_nElemNum = 0;
  int m_nTotalNum = 0;
};
