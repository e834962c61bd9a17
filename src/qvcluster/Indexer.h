// The inverted index of the clustering engine: per-id posting lists over the id space of a
// double-array dictionary, built incrementally and then frozen into two flat arrays; plus the
// posting-list queries over a frozen index (phrase search, intersections, union, compaction).
#pragma once

#include <cstdint>
#include <vector>

class CPDAT;
class CWordList;

// One posting. Ordered by doc_id, then offset.
struct tINDEX_STRUCTURE {
  int32_t doc_id;
  int32_t offset;
  bool operator<(const tINDEX_STRUCTURE& other) const {
    return doc_id != other.doc_id ? doc_id < other.doc_id : offset < other.offset;
  }
  bool operator==(const tINDEX_STRUCTURE& other) const {
    return doc_id == other.doc_id && offset == other.offset;
  }
};

// Per-id entry of a frozen index: number of postings, position of the first one.
struct tID_INDEX_STATIC {
  int32_t df = 0;
  int32_t index = -1;
};

// Per-id entry while building.
struct tID_INDEX_DYNAMIC {
  int32_t df = 0;
  std::vector<tINDEX_STRUCTURE> vec_Indexs;
};

// Inserts one posting into one list. Sorted mode appends; ordered mode inserts at the ordered
// place and refuses (false) a posting that is already there.
bool AddIndex(std::vector<tINDEX_STRUCTURE>& vec_Indexs, int doc_id, int offset, bool bSorted);

// Drops entries marked -1 and collapses runs of equal doc_id; the kept doc_ids move to the front
// (their offsets are not meaningful). Stores and returns the new count.
int ResultErase(tINDEX_STRUCTURE* vecResult, int& nCount);

class CIndexer {
 public:
  // The id space is the dictionary's GetLowerBound() + 1. A read-only index is frozen and empty.
  CIndexer(CPDAT* pDict, bool bReadOnly, bool bSorted);
  virtual ~CIndexer();
  CIndexer(const CIndexer&) = delete;
  CIndexer& operator=(const CIndexer&) = delete;

  // ---- building (false once frozen) ----
  bool termid_indexing(int nID, int doc_id, int offset);
  bool term_indexing(const char* sWord, int doc_id, int offset);
  // Posts every dictionary word of the line at (doc_id, word position + nFieldID * 256); field
  // 255 has base 0.
  bool line_indexing(const char* sLine, int doc_id, int nFieldID);
  bool Dynamic2Static();

  // ---- frozen form ----
  int GetDF(int nID) const;
  tINDEX_STRUCTURE* GetPostList(int nID) const;
  int GetIDCount() const { return m_IDCount; }
  int GetPostCount() const { return m_nPostCount; }
  bool IsReadOnly() const { return m_bReadOnly; }

  // Save freezes the index and writes it through a temporary file; Load checks every count
  // against the file's size (false with a last-error text, index unchanged, on any fault).
  bool Save(const char* sFilename);
  bool Load(const char* sFilename);
  bool Export(const char* sFilename, const CWordList* pWordList);

  // ---- queries over a frozen index ----
  // Phrase search: the result holds one entry per occurrence (document, position of the first
  // word); failed entries are marked -1. False when the index is not frozen or memory ran out.
  bool Find(const char* sLine, tINDEX_STRUCTURE*& vecResult, int& nCount, int& nMaxSize);
  // Marking intersection; returns the number of entries it newly marked.
  int InterSection(const tINDEX_STRUCTURE* pIndex, int nCount, tINDEX_STRUCTURE* vecResult, int nResultCount,
                   int nDist, bool bOffsetIgnore, bool bGetOffset) const;
  // Loads a list into an empty result or restricts a non-empty one to the list's documents.
  // False only when the result could not be grown (it is then unchanged).
  bool Conversion(const tINDEX_STRUCTURE* pIndex, int nCount, tINDEX_STRUCTURE*& vecResult, int& nCountResult,
                  int& nMaxSize) const;
  // Postings of list 1 followed in the same document by one of list 2 at least nTermLen later.
  int InterSection(const tINDEX_STRUCTURE* pIndex1, int nCount1, int nTermLen, const tINDEX_STRUCTURE* pIndex2,
                   int nCount2, tINDEX_STRUCTURE* pResult) const;
  // The same over two entries of this index; pResult is allocated with malloc (caller frees).
  int InterSection(const tID_INDEX_STATIC* pIndex1, int nTermLen, const tID_INDEX_STATIC* pIndex2,
                   tINDEX_STRUCTURE*& pResult) const;
  int InterSection(int nID1, int nTermLen, int nID2, tINDEX_STRUCTURE*& pResult) const;
  // Merges list 2 into the growable list 1 by doc_id; returns list 1's new count, or -1 (list 1
  // unchanged) when it could not be grown.
  int Union(tINDEX_STRUCTURE*& pPost1, int nCount1, int& nMaxSize1, const tINDEX_STRUCTURE* pPost2,
            int nCount2) const;

 private:
  friend class CIndexerControl;
  void FreeStatic();
  int Segment(const char* sLine);

  CPDAT* m_pDict;
  bool m_bReadOnly;
  bool m_bSorted;
  tID_INDEX_DYNAMIC* m_pIndexs_Dynamic = nullptr;
  int m_IDCount = 0;
  tID_INDEX_STATIC* m_pIndexs = nullptr;
  int m_nPostCount = 0;
  tINDEX_STRUCTURE* m_pPosts = nullptr;
  int* m_pWordIDList = nullptr;
  int m_nWordSize = 0;
  char* m_sSegmentResult = nullptr;
  int m_nSegmentSize = 0;
};
