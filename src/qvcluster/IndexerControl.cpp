// Spilling the index to block files and merging them back.
#include "IndexerControl.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "base/TableIO.h"

// Bounds the memory of a growing index by moving a full one into m_vecBlocks, then joins the
// blocks again. The two indexing forms pass postings to m_pIndexer and call BlockSave before an
// add that finds it full; BlockSave files or keeps the old index and puts an empty one in its
// place. MergeIndex, which Save and Export run first, turns the blocks into one index that
// replaces m_pIndexer. Callers must add postings in ascending order, because lists are joined
// block after block without sorting.
CIndexerControl::CIndexerControl(CPDAT* pDict, bool bReadOnly, bool bSorted, int nControlSize, CWordList* pWordList)
    : m_pIndexer(new CIndexer(pDict, bReadOnly, bSorted)),
      m_pDict(pDict),
      m_bReadOnly(bReadOnly),
      m_bSorted(bSorted),
      m_nControlSize(nControlSize),
      m_pWordList(pWordList) {}

CIndexerControl::~CIndexerControl() { RemoveBlocks(); }

void CIndexerControl::RemoveBlocks() {
  for (const Block& block : m_vecBlocks) {
    if (!block.sFile.empty()) std::remove(block.sFile.c_str());
  }
  m_vecBlocks.clear();
  if (!m_sBlockDir.empty()) {
    // rmdir takes only an empty directory, so the block files have to be removed first.
    rmdir(m_sBlockDir.c_str());
    m_sBlockDir.clear();
  }
}

bool CIndexerControl::MakeBlockDir() {
  if (!m_sBlockDir.empty()) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && tmp[0] != 0) ? tmp : "/tmp";
  pattern += "/qvcluster-blocks.XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, zero-terminated
  // buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) return false;
  m_sBlockDir = name.data();
  return true;
}

bool CIndexerControl::BlockSave() {
  Block block;
  if (MakeBlockDir()) {
    std::string file = m_sBlockDir + "/block.idx" + std::to_string(m_vecBlocks.size());
    if (m_pIndexer->Save(file.c_str())) block.sFile = std::move(file);
  }
  if (block.sFile.empty()) {
    // Nothing may be lost: the block stays in memory, frozen, and joins the merge from there.
    if (!m_pIndexer->IsReadOnly()) m_pIndexer->Dynamic2Static();
    block.pKept = std::move(m_pIndexer);
  }
  m_vecBlocks.push_back(std::move(block));
  m_pIndexer.reset(new CIndexer(m_pDict, m_bReadOnly, m_bSorted));
  return true;
}

bool CIndexerControl::indexing(int nID, int doc_id, int offset) {
  // After a merge the index is read-only and may hold far more than m_nControlSize postings; the
  // second test keeps it from being spilled.
  if (m_pIndexer->GetPostCount() >= m_nControlSize && !m_pIndexer->IsReadOnly()) BlockSave();
  return m_pIndexer->termid_indexing(nID, doc_id, offset);
}

bool CIndexerControl::indexing(const char* sWord, int doc_id, int offset) {
  if (m_pIndexer->GetPostCount() >= m_nControlSize && !m_pIndexer->IsReadOnly()) BlockSave();
  return m_pIndexer->term_indexing(sWord, doc_id, offset);
}

bool CIndexerControl::line_indexing(const char* sLine, int doc_id, int nFieldID) {
  return m_pIndexer->line_indexing(sLine, doc_id, nFieldID);
}

bool CIndexerControl::MergeIndex() {
  if (m_vecBlocks.empty()) return true;
  // The postings still in memory become the last block, so they follow the older ones in each
  // list. The empty index left behind supplies the expected id count.
  BlockSave();
  const int idCount = m_pIndexer->GetIDCount();
  std::vector<std::unique_ptr<CIndexer>> parts;
  long long total = 0;
  bool ok = true;
  for (Block& block : m_vecBlocks) {
    std::unique_ptr<CIndexer> part = std::move(block.pKept);
    if (!block.sFile.empty()) {
      part.reset(new CIndexer(m_pDict, true, m_bSorted));
      if (!part->Load(block.sFile.c_str())) {
        ok = false;
      } else if (part->GetIDCount() != idCount) {
        ok = TableFail("block " + block.sFile + " has " + std::to_string(part->GetIDCount()) +
                       " ids, the index " + std::to_string(idCount));
      }
    }
    if (!ok) break;
    total += part->GetPostCount();
    parts.push_back(std::move(part));
  }
  // The blocks are in memory by now, or the merge has failed; in both cases the files have served
  // their purpose.
  RemoveBlocks();
  if (ok && total > 0x7fffffff / static_cast<long long>(sizeof(tINDEX_STRUCTURE))) {
    ok = TableFail("index too large to merge");
  }
  std::unique_ptr<CIndexer> merged(new CIndexer(m_pDict, true, m_bSorted));
  if (ok) {
    // A total of 0 still asks for one entry, so a null result can only mean failure.
    merged->m_pPosts = static_cast<tINDEX_STRUCTURE*>(
        std::malloc(sizeof(tINDEX_STRUCTURE) * static_cast<size_t>(std::max<long long>(total, 1))));
    if (merged->m_pPosts == nullptr) ok = TableFail("out of memory merging the index");
  }
  if (!ok) {
    m_pIndexer = std::move(merged);  // an empty frozen index: nothing half-merged is handed out
    return false;
  }
  int p = 0;
  for (int id = 0; id < idCount; ++id) {
    // With p at 10 and an id that has 2 postings in the first block and 3 in the second, index
    // becomes 10, df 5 and p 15.
    tID_INDEX_STATIC& entry = merged->m_pIndexs[id];
    entry.index = p;
    entry.df = 0;
    for (const std::unique_ptr<CIndexer>& part : parts) {
      const int df = part->GetDF(id);
      if (df <= 0) continue;
      std::memcpy(merged->m_pPosts + p, part->GetPostList(id), sizeof(tINDEX_STRUCTURE) * static_cast<size_t>(df));
      p += df;
      entry.df += df;
    }
  }
  merged->m_nPostCount = p;
  m_pIndexer = std::move(merged);
  return true;
}

bool CIndexerControl::Save(const char* sFilename) {
  if (!MergeIndex()) return false;
  return m_pIndexer->Save(sFilename);
}

bool CIndexerControl::Export(const char* sFilename, CWordList* pWordList) {
  if (!MergeIndex()) return false;
  return m_pIndexer->Export(sFilename, pWordList);
}
