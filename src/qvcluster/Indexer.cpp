// Building, freezing, saving and loading the inverted index.
#include "Indexer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dict/PDAT.h"
#include "base/TableIO.h"
#include "dict/WordList.h"

// Collects word postings in one growable list per id, then packs them into two flat arrays that
// can be looked up, saved, loaded or exported. The indexing calls resolve words or lines to ids
// and share one insertion routine, which appends in sorted mode and otherwise searches for the
// place and refuses duplicates. Freezing goes one way: it fills the flat arrays, drops the lists
// and closes the index to more postings. Saving and exporting freeze an open index first; loading
// replaces the content with a frozen one.
bool AddIndex(std::vector<tINDEX_STRUCTURE>& vec_Indexs, int doc_id, int offset, bool bSorted) {
  const tINDEX_STRUCTURE posting{doc_id, offset};
  if (bSorted) {
    vec_Indexs.push_back(posting);
    return true;
  }
  auto at = std::lower_bound(vec_Indexs.begin(), vec_Indexs.end(), posting);
  if (at != vec_Indexs.end() && *at == posting) return false;
  vec_Indexs.insert(at, posting);
  return true;
}

CIndexer::CIndexer(CPDAT* pDict, bool bReadOnly, bool bSorted)
    : m_pDict(pDict), m_bReadOnly(bReadOnly), m_bSorted(bSorted) {
  // The lower bound is itself a valid id, hence the extra one. Without a dictionary the range is
  // empty and every id is refused.
  m_IDCount = pDict != nullptr ? pDict->GetLowerBound() + 1 : 0;
  if (bReadOnly) {
    m_pIndexs = new tID_INDEX_STATIC[m_IDCount];
  } else {
    m_pIndexs_Dynamic = new tID_INDEX_DYNAMIC[m_IDCount];
  }
  m_pWordIDList = static_cast<int*>(std::calloc(1000, sizeof(int)));
  m_nWordSize = m_pWordIDList != nullptr ? 1000 : 0;
  m_sSegmentResult = static_cast<char*>(std::calloc(4000, 1));
  m_nSegmentSize = m_sSegmentResult != nullptr ? 4000 : 0;
}

CIndexer::~CIndexer() {
  delete[] m_pIndexs_Dynamic;
  FreeStatic();
  std::free(m_pWordIDList);
  std::free(m_sSegmentResult);
}

// The entries come from new[] and the postings from malloc, so each has its own release. Clearing
// the pointers makes repeated calls harmless.
void CIndexer::FreeStatic() {
  delete[] m_pIndexs;
  m_pIndexs = nullptr;
  std::free(m_pPosts);
  m_pPosts = nullptr;
}

bool CIndexer::termid_indexing(int nID, int doc_id, int offset) {
  if (m_bReadOnly || nID < 0 || nID >= m_IDCount) return false;
  tID_INDEX_DYNAMIC& entry = m_pIndexs_Dynamic[nID];
  // A posting refused as a duplicate leaves both counts alone, so they keep matching the list
  // sizes; the call still returns true.
  if (AddIndex(entry.vec_Indexs, doc_id, offset, m_bSorted)) {
    ++entry.df;
    ++m_nPostCount;
  }
  return true;
}

bool CIndexer::term_indexing(const char* sWord, int doc_id, int offset) {
  if (m_bReadOnly) return false;
  // A null word or a missing dictionary becomes id -1, which termid_indexing refuses.
  const int id = (m_pDict != nullptr && sWord != nullptr) ? m_pDict->Find(sWord) : -1;
  return termid_indexing(id, doc_id, offset);
}

int CIndexer::Segment(const char* sLine) {
  if (m_pDict == nullptr || sLine == nullptr) return 0;
  return m_pDict->MMSegment(sLine, &m_pWordIDList, &m_nWordSize, &m_sSegmentResult, &m_nSegmentSize, false, false,
                            -1, '\t');
}

bool CIndexer::line_indexing(const char* sLine, int doc_id, int nFieldID) {
  if (m_bReadOnly) return false;
  const int count = Segment(sLine);
  // Each field starts 256 positions after the one before: the fourth word of field 2 (i = 3) is
  // posted at 515.
  const int base = nFieldID == 255 ? 0 : nFieldID * 256;
  for (int i = 0; i < count; ++i) {
    const int id = m_pWordIDList[i];
    // A skipped word still uses up its position, so the distances between the remaining words stay
    // as in the line.
    if (id < 0 || id >= m_IDCount) continue;
    tID_INDEX_DYNAMIC& entry = m_pIndexs_Dynamic[id];
    if (AddIndex(entry.vec_Indexs, doc_id, base + i, m_bSorted)) {
      ++entry.df;
      ++m_nPostCount;
    }
  }
  return true;
}

bool CIndexer::Dynamic2Static() {
  if (m_bReadOnly) return false;
  FreeStatic();
  m_pIndexs = new tID_INDEX_STATIC[m_IDCount];
  // At least one element is requested, because malloc may return null for zero bytes and that
  // would pass for a lack of memory.
  m_pPosts = static_cast<tINDEX_STRUCTURE*>(std::malloc(sizeof(tINDEX_STRUCTURE) * std::max(m_nPostCount, 1)));
  if (m_pPosts == nullptr) {
    // The building lists are still untouched here, so the index stays open and freezing can be
    // tried again.
    FreeStatic();
    return false;
  }
  int p = 0;
  for (int id = 0; id < m_IDCount; ++id) {
    const std::vector<tINDEX_STRUCTURE>& list = m_pIndexs_Dynamic[id].vec_Indexs;
    m_pIndexs[id].df = static_cast<int32_t>(list.size());
    // Postings are packed in id order: lists of 2, 0 and 3 postings start at 0, 2 and 2, and p
    // ends at 5.
    m_pIndexs[id].index = p;
    if (!list.empty()) std::memcpy(m_pPosts + p, list.data(), list.size() * sizeof(tINDEX_STRUCTURE));
    p += static_cast<int>(list.size());
  }
  delete[] m_pIndexs_Dynamic;
  m_pIndexs_Dynamic = nullptr;
  m_bReadOnly = true;
  return true;
}

// Gives 0 for every id until the index is frozen, even when its building list holds postings.
int CIndexer::GetDF(int nID) const {
  if (m_pIndexs == nullptr || nID < 0 || nID >= m_IDCount) return 0;
  return m_pIndexs[nID].df;
}

// The result points into the index's own array: it must not be freed, and a later Load makes it
// invalid.
tINDEX_STRUCTURE* CIndexer::GetPostList(int nID) const {
  if (GetDF(nID) <= 0 || m_pPosts == nullptr) return nullptr;
  return m_pPosts + m_pIndexs[nID].index;
}

bool CIndexer::Save(const char* sFilename) {
  CTableWriter writer;
  if (sFilename == nullptr || !writer.Open(sFilename, false)) {
    return TableFail(std::string("Error Write ") + (sFilename != nullptr ? sFilename : ""));
  }
  // Freezing waits until the file is open, so a bad path leaves the index open for more postings.
  if (!m_bReadOnly && !Dynamic2Static()) return TableFail("index freeze failed: out of memory");
  writer.WriteInt32(m_IDCount);
  // Each entry is written as two 32-bit integers straight from memory, so changing the fields of
  // either struct changes the file format.
  writer.WriteInt32s(reinterpret_cast<const int32_t*>(m_pIndexs), 2 * static_cast<size_t>(m_IDCount));
  writer.WriteInt32(m_nPostCount);
  if (m_nPostCount > 0) {
    writer.WriteInt32s(reinterpret_cast<const int32_t*>(m_pPosts), 2 * static_cast<size_t>(m_nPostCount));
  }
  return writer.Commit();
}

bool CIndexer::Load(const char* sFilename) {
  CTableReader reader;
  if (sFilename == nullptr || !reader.Open(sFilename)) {
    return TableFail(std::string("Error Open ") + (sFilename != nullptr ? sFilename : ""));
  }
  int32_t idCount = 0;
  // An entry takes 8 bytes, so 80 remaining bytes allow at most 10 ids. Checking this first keeps
  // a corrupt count from sizing the vector.
  if (!reader.ReadInt32(idCount) || idCount < 0 || static_cast<size_t>(idCount) > reader.Remaining() / 8) {
    return reader.Corrupt("index id count out of range");
  }
  std::vector<tID_INDEX_STATIC> entries(static_cast<size_t>(idCount));
  if (!reader.ReadInt32s(reinterpret_cast<int32_t*>(entries.data()), 2 * entries.size())) {
    return reader.Corrupt("index entries cut short");
  }
  int32_t postCount = 0;
  if (!reader.ReadInt32(postCount) || postCount < 0 || static_cast<size_t>(postCount) * 8 != reader.Remaining()) {
    return reader.Corrupt("index posting count does not match the file size");
  }
  for (const tID_INDEX_STATIC& e : entries) {
    // Subtracting df avoids an overflowing sum: with 10 postings, an entry of 3 may start at 7 at
    // the latest. The index of an entry without postings is not checked.
    if (e.df < 0 || (e.df > 0 && (e.index < 0 || e.index > postCount - e.df))) {
      return reader.Corrupt("index entry outside the posting array");
    }
  }
  auto* posts = static_cast<tINDEX_STRUCTURE*>(std::malloc(sizeof(tINDEX_STRUCTURE) * std::max(postCount, 1)));
  if (posts == nullptr) return reader.Corrupt("out of memory for the postings");
  if (!reader.ReadInt32s(reinterpret_cast<int32_t*>(posts), 2 * static_cast<size_t>(postCount))) {
    std::free(posts);
    return reader.Corrupt("index postings cut short");
  }
  // The last allocation comes before anything old is released; from here on the members are only
  // swapped over.
  auto* table = new tID_INDEX_STATIC[entries.size()];
  std::copy(entries.begin(), entries.end(), table);
  delete[] m_pIndexs_Dynamic;
  m_pIndexs_Dynamic = nullptr;
  FreeStatic();
  m_pIndexs = table;
  m_pPosts = posts;
  m_IDCount = idCount;
  m_nPostCount = postCount;
  m_bReadOnly = true;
  return true;
}

bool CIndexer::Export(const char* sFilename, const CWordList* pWordList) {
  CTableWriter writer;
  if (sFilename == nullptr || !writer.Open(sFilename, false)) {
    return TableFail(std::string("Error Write ") + (sFilename != nullptr ? sFilename : ""));
  }
  if (!m_bReadOnly && !Dynamic2Static()) return TableFail("index freeze failed: out of memory");
  auto word = [pWordList](int id) -> const char* {
    const char* w = pWordList != nullptr ? pWordList->GetWord(id) : nullptr;
    return w != nullptr ? w : "";
  };
  writer.Printf("m_IDCount=%d m_nPostCount=%d\n", m_IDCount, m_nPostCount);
  for (int id = 0; id < m_IDCount; ++id) {
    const int df = m_pIndexs[id].df;
    if (df <= 0) continue;
    writer.Printf("\nID=%d(%s)\tPostCount=%d\n", id, word(id), df);
    const tINDEX_STRUCTURE* list = m_pPosts + m_pIndexs[id].index;
    // The offset is looked up as a word id too; an id without a word prints empty parentheses.
    for (int k = 0; k < df; ++k) writer.Printf("%d\t%d(%s)\t", list[k].doc_id, list[k].offset, word(list[k].offset));
  }
  return writer.Commit();
}
