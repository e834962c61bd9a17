// Queries over a frozen index: phrase search and the posting-list operations it is built from.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Indexer.h"

namespace {

// Raises a malloc'd posting array to at least nWanted entries; false (array unchanged) on failure.
bool GrowPosts(tINDEX_STRUCTURE*& pPosts, int& nMaxSize, long long nWanted) {
  if (pPosts != nullptr && nMaxSize >= nWanted) return true;
  // Capacities are ints, so a larger request is refused before realloc is tried.
  if (nWanted > std::numeric_limits<int>::max()) return false;
  const size_t n = static_cast<size_t>(std::max<long long>(nWanted, 1));
  // The result goes into a separate pointer because realloc leaves the old array valid when it
  // fails, and the caller still owns it.
  void* grown = std::realloc(pPosts, n * sizeof(tINDEX_STRUCTURE));
  if (grown == nullptr) return false;
  pPosts = static_cast<tINDEX_STRUCTURE*>(grown);
  nMaxSize = static_cast<int>(n);
  return true;
}

}  // namespace

// Compacts the list in place: entries marked -1 go, and of neighbours with the same doc_id one
// stays, so equal ids must be adjacent. Docs 3, 3, -1, 5 become 3, 5 and the return value is 2.
// Only doc_id is moved down; the offset fields stay where they were.
int ResultErase(tINDEX_STRUCTURE* vecResult, int& nCount) {
  int kept = 0;
  for (int i = 0; i < nCount; ++i) {
    const int doc = vecResult[i].doc_id;
    if (doc == -1) continue;
    if (kept > 0 && vecResult[kept - 1].doc_id == doc) continue;
    vecResult[kept++].doc_id = doc;
  }
  nCount = kept;
  return kept;
}

// The first word fills or narrows the result, and each later word then strikes out entries it does
// not follow at the right distance. Struck entries keep their place with doc_id -1 and nCount
// still includes them; ResultErase is what closes the gaps.
bool CIndexer::Find(const char* sLine, tINDEX_STRUCTURE*& vecResult, int& nCount, int& nMaxSize) {
  if (!m_bReadOnly) return false;
  const int words = Segment(sLine);
  // A query without words leaves the caller's result as it was and counts as success.
  if (words <= 0) return true;
  // The ids are copied: the posting walks below do not segment, but keep the query stable anyway.
  std::vector<int> ids(m_pWordIDList, m_pWordIDList + words);
  if (!Conversion(GetPostList(ids[0]), GetDF(ids[0]), vecResult, nCount, nMaxSize)) return false;
  for (int i = 1; i < words; ++i) {
    // Offsets in the result stay those of the first word, so word i has to stand exactly i places
    // further on.
    InterSection(GetPostList(ids[i]), GetDF(ids[i]), vecResult, nCount, i, false, false);
  }
  return true;
}

// Walks both lists once, which requires each to ascend by doc_id and, unless offsets are ignored,
// by offset. An entry survives if a posting has its doc_id and the offset entry.offset + nDist.
// For entry (7, 4) and nDist 2, posting (7, 5) is passed over and (7, 6) confirms it. A posting
// confirms at most one entry. The return value counts the entries newly marked -1.
int CIndexer::InterSection(const tINDEX_STRUCTURE* pIndex, int nCount, tINDEX_STRUCTURE* vecResult,
                           int nResultCount, int nDist, bool bOffsetIgnore, bool bGetOffset) const {
  int marked = 0;
  int i = 0;
  int j = 0;
  while (i < nCount && j < nResultCount) {
    tINDEX_STRUCTURE& entry = vecResult[j];
    if (entry.doc_id == -1) {
      ++j;
      continue;
    }
    const tINDEX_STRUCTURE& post = pIndex[i];
    // Added in long long so that a large offset plus nDist cannot overflow an int.
    const long long want = static_cast<long long>(entry.offset) + nDist;
    if (post.doc_id < entry.doc_id || (!bOffsetIgnore && post.doc_id == entry.doc_id && post.offset < want)) {
      ++i;
    } else if (post.doc_id > entry.doc_id || (!bOffsetIgnore && post.offset > want)) {
      entry.doc_id = -1;
      ++marked;
      ++j;
    } else {
      if (bGetOffset) entry.offset = post.offset;
      ++i;
      ++j;
    }
  }
  // The list is exhausted: no remaining entry can be confirmed. Entries marked before are not
  // counted again.
  for (; j < nResultCount; ++j) {
    if (vecResult[j].doc_id == -1) continue;
    vecResult[j].doc_id = -1;
    ++marked;
  }
  return marked;
}

bool CIndexer::Conversion(const tINDEX_STRUCTURE* pIndex, int nCount, tINDEX_STRUCTURE*& vecResult,
                          int& nCountResult, int& nMaxSize) const {
  // A result from an earlier query is narrowed by document alone, and takes over the offsets of
  // the new postings, from which the distances of the next words are then measured.
  if (nCountResult > 0) {
    InterSection(pIndex, nCount, vecResult, nCountResult, 0, true, true);
    return true;
  }
  if (!GrowPosts(vecResult, nMaxSize, nCount)) return false;
  if (nCount > 0) std::memcpy(vecResult, pIndex, sizeof(tINDEX_STRUCTURE) * static_cast<size_t>(nCount));
  nCountResult = nCount;
  return true;
}

// Keeps postings of list 1 that have a list 2 posting in the same document at least nTermLen
// further on, using each posting once. With nTermLen 2, list 1 (1, 0), (1, 5) and list 2 (1, 3),
// (1, 9), the reaches are 2 and 7, so both list 1 postings are written. pResult needs room for the
// shorter list.
int CIndexer::InterSection(const tINDEX_STRUCTURE* pIndex1, int nCount1, int nTermLen,
                           const tINDEX_STRUCTURE* pIndex2, int nCount2, tINDEX_STRUCTURE* pResult) const {
  int written = 0;
  int i = 0;
  int j = 0;
  while (i < nCount1 && j < nCount2) {
    const tINDEX_STRUCTURE& a = pIndex1[i];
    const tINDEX_STRUCTURE& b = pIndex2[j];
    const long long reach = static_cast<long long>(a.offset) + nTermLen;
    if (a.doc_id == b.doc_id && b.offset >= reach) {
      pResult[written++] = a;
      ++i;
      ++j;
    } else if (a.doc_id > b.doc_id || (a.doc_id == b.doc_id && b.offset < reach)) {
      ++j;
    } else {
      ++i;
    }
  }
  return written;
}

int CIndexer::InterSection(const tID_INDEX_STATIC* pIndex1, int nTermLen, const tID_INDEX_STATIC* pIndex2,
                           tINDEX_STRUCTURE*& pResult) const {
  pResult = nullptr;
  if (pIndex1 == nullptr || pIndex2 == nullptr || m_pPosts == nullptr) return 0;
  // Each match uses up one posting of both lists, so the shorter list bounds the result.
  const int size = std::min(pIndex1->df, pIndex2->df);
  pResult = static_cast<tINDEX_STRUCTURE*>(std::malloc(sizeof(tINDEX_STRUCTURE) * std::max(size, 1)));
  if (pResult == nullptr) return 0;
  const tINDEX_STRUCTURE* list1 = pIndex1->df > 0 ? m_pPosts + pIndex1->index : nullptr;
  const tINDEX_STRUCTURE* list2 = pIndex2->df > 0 ? m_pPosts + pIndex2->index : nullptr;
  return InterSection(list1, pIndex1->df, nTermLen, list2, pIndex2->df, pResult);
}

// An id outside the table yields 0 and a null pResult. Otherwise the array comes from malloc and
// the caller must free it, even when the count is 0.
int CIndexer::InterSection(int nID1, int nTermLen, int nID2, tINDEX_STRUCTURE*& pResult) const {
  if (m_pIndexs == nullptr || nID1 < 0 || nID1 >= m_IDCount || nID2 < 0 || nID2 >= m_IDCount) {
    pResult = nullptr;
    return 0;
  }
  return InterSection(m_pIndexs + nID1, nTermLen, m_pIndexs + nID2, pResult);
}

// List-2 postings are inserted before the first list-1 posting with a larger doc_id; those whose
// doc_id a list-1 posting already has are skipped, and those beyond list 1's last doc_id appended,
// so the doc_ids of the result are the union of both lists'.
int CIndexer::Union(tINDEX_STRUCTURE*& pPost1, int nCount1, int& nMaxSize1, const tINDEX_STRUCTURE* pPost2,
                    int nCount2) const {
  // Merging happens in a separate vector because pPost1 is still being read. Docs 2, 5 joined with
  // 1, 2, 7 give 1, 2, 5, 7.
  std::vector<tINDEX_STRUCTURE> merged;
  merged.reserve(static_cast<size_t>(nCount1) + static_cast<size_t>(nCount2));
  int j = 0;
  for (int i = 0; i < nCount1; ++i) {
    const int doc = pPost1[i].doc_id;
    while (j < nCount2 && pPost2[j].doc_id < doc) {
      merged.push_back(pPost2[j++]);
    }
    while (j < nCount2 && pPost2[j].doc_id == doc) ++j;
    merged.push_back(pPost1[i]);
  }
  for (; j < nCount2; ++j) merged.push_back(pPost2[j]);
  const int count = static_cast<int>(merged.size());
  // An unchanged count means nothing was added and the old array suffices. On -1 pPost1 still
  // holds its old postings.
  if (count > nCount1 && !GrowPosts(pPost1, nMaxSize1, static_cast<long long>(count) + 100)) return -1;
  if (count > 0) std::memcpy(pPost1, merged.data(), merged.size() * sizeof(tINDEX_STRUCTURE));
  return count;
}
