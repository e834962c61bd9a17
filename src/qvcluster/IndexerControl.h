// An inverted index whose in-memory part is bounded: when it reaches a number of postings it is
// written to a block file and replaced by an empty one; a merge reads every block back and joins
// the lists per id in block order into one frozen index.
//
// Block files live in a private directory made for this object (mode 0700, unique name under
// $TMPDIR or /tmp), so two engines or two processes never share or overwrite blocks, and the
// current directory need not be writable. A block that cannot be written stays in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Indexer.h"

class CPDAT;
class CWordList;

class CIndexerControl {
 public:
  CIndexerControl(CPDAT* pDict, bool bReadOnly, bool bSorted, int nControlSize, CWordList* pWordList);
  virtual ~CIndexerControl();
  CIndexerControl(const CIndexerControl&) = delete;
  CIndexerControl& operator=(const CIndexerControl&) = delete;

  // Spill first when the current index holds nControlSize postings or more, then add.
  bool indexing(int nID, int doc_id, int offset);
  bool indexing(const char* sWord, int doc_id, int offset);
  // Line indexing, without the spill test. (Named apart: its parameter types are those of the word
  // form, so the two cannot share one name.)
  bool line_indexing(const char* sLine, int doc_id, int nFieldID);

  // Joins every block (in order) and the in-memory postings into one frozen index. Without any
  // block it does nothing (the index keeps building). False, with a last-error text, when a block
  // could not be read back; the postings are then incomplete and must not be used.
  bool MergeIndex();

  int GetDF(int nID) const { return m_pIndexer->GetDF(nID); }
  tINDEX_STRUCTURE* GetPostList(int nID) const { return m_pIndexer->GetPostList(nID); }
  bool Find(const char* sLine, tINDEX_STRUCTURE*& vecResult, int& nCount, int& nMaxSize) {
    return m_pIndexer->Find(sLine, vecResult, nCount, nMaxSize);
  }
  bool Save(const char* sFilename);
  bool Export(const char* sFilename, CWordList* pWordList);
  bool Load(const char* sFilename) { return m_pIndexer->Load(sFilename); }

  CIndexer* GetIndexer() const { return m_pIndexer.get(); }
  int GetBlockCount() const { return static_cast<int>(m_vecBlocks.size()); }
  // The private block directory, empty until the first spill.
  const std::string& GetBlockDir() const { return m_sBlockDir; }

 private:
  struct Block {
    std::string sFile;                // written block, or empty when kept in memory
    std::unique_ptr<CIndexer> pKept;  // a block whose file could not be written
  };
  bool BlockSave();
  bool MakeBlockDir();
  void RemoveBlocks();

  std::unique_ptr<CIndexer> m_pIndexer;
  CPDAT* m_pDict;
  bool m_bReadOnly;
  bool m_bSorted;
  int m_nControlSize;
  std::vector<Block> m_vecBlocks;
  std::string m_sBlockDir;
  CWordList* m_pWordList;
};
