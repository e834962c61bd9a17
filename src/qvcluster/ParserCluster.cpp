// The parse of the clustering engine: seeds, breadth-wise growth of candidate phrases, and the
// clusters of documents made from the weighted candidates.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ParserCore.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "text/CharClass.h"

// Turns the corpus gathered by fn_bAddContent into weighted phrase clusters in m_vstRemainItem.
// fn_bDoParser freezes the index, grows candidates word by word and passes them in sorted order to
// CombineMiddleResult, which assigns documents and adds to or creates clusters; CutRedundantItem
// then trims the list. Posting doc_ids are word positions in the corpus, and g_vstDocOffset maps
// them to documents. Clusters outlive a parse and can gain from later ones, while the corpus and
// its index are dropped at its end.
long long SignatureNumber(const std::string& sSignature) {
  if (sSignature.empty() || !IsAllNum(sSignature.c_str(), sSignature.size())) return 0;
  const char* p = sSignature.c_str();
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    // The test is made before multiplying, since signed overflow is undefined.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;  // saturates; such signatures compare as the largest number
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Sorts by descending count, then by descending signature number, with signatures whose number is
// 0 last. At equal counts "9", "abc", "12" come out as "12", "9", "abc". The final text comparison
// separates signatures of equal number, such as "012" and "12", and so keeps the order strict.
bool CDocLess::operator()(const _st_DocDf& a, const _st_DocDf& b) const {
  if (a.iDf != b.iDf) return a.iDf > b.iDf;
  const long long na = SignatureNumber(a.sSignature);
  const long long nb = SignatureNumber(b.sSignature);
  if ((na != 0) != (nb != 0)) return na != 0;  // numbers before the rest
  if (na != nb) return na > nb;
  return a.sSignature < b.sSignature;
}

// Finds the first document, from iBeginPos on, whose last position is not below iOffset. With ends
// 9, 24 and 40, offset 12 gives index 1. iBeginPos moves to the hit so that the next search can
// start there, which is right only while offsets ascend. On false, iBeginPos and theDoc are
// unchanged.
bool CParserCore::fn_bBinaryFindDoc(int iOffset, int& iBeginPos, _st_DocOffset& theDoc) const {
  const int n = static_cast<int>(g_vstDocOffset.size());
  if (iBeginPos < 0 || iBeginPos >= n) return false;
  const auto first = g_vstDocOffset.begin() + iBeginPos;
  const auto it = std::lower_bound(first, g_vstDocOffset.end(), iOffset,
                                   [](const _st_DocOffset& d, int off) { return d.iMaxOffset < off; });
  if (it == g_vstDocOffset.end()) return false;
  theDoc = *it;
  iBeginPos = static_cast<int>(it - g_vstDocOffset.begin());
  return true;
}

// Walks the ascending positions of a phrase and settles each document when the next one begins.
// nDocs counts the documents reached, nEdgeOnce those where the phrase occurs exactly once and
// near an end of the text.
CParserCore::DocSpread CParserCore::CountDocs(const _st_candicate_item& item) const {
  DocSpread spread;
  _st_DocOffset current;
  int start = 0;
  int first = 0;      // the current document's first position
  int seen = 0;       // occurrences in the current document
  bool edge = false;  // the current document's occurrence lies at its head or tail
  auto close = [&]() {
    if (seen == 1 && edge) ++spread.nEdgeOnce;
  };
  for (int k = 0; k < item.nDF; ++k) {
    const int p = item.svIndex[k].doc_id;  // the phrase's last word
    if (p > current.iMaxOffset) {
      if (!fn_bBinaryFindDoc(p, start, current)) break;  // positions ascend: none of the rest has one
      // Settles the previous document; at the first one seen is still 0, so nothing is counted.
      close();
      ++spread.nDocs;
      // A document begins right after the last position of the one before it, and the first begins
      // at 0.
      first = start > 0 ? g_vstDocOffset[static_cast<size_t>(start) - 1].iMaxOffset + 1 : 0;
      seen = 0;
    }
    ++seen;
    // The head and the tail: kEdgeWords units, but no more than a quarter of the text.
    const int edgeWords = std::min(kEdgeWords, (current.iMaxOffset - first + 1) / 4);
    // The phrase starts at p - iGramNum + 1. In a text starting at 100, a three-word phrase ending
    // at 104 starts at 102, 2 units from the head, and is at the edge if edgeWords is at least 3.
    // Later occurrences overwrite the flag, which does not matter because close reads it only when
    // seen is 1.
    edge = p - item.iGramNum + 1 - first < edgeWords || current.iMaxOffset - p < edgeWords;
  }
  close();
  return spread;
}

bool CParserCore::IsBoilerplate(const _st_candicate_item& item) const {
  const size_t total = g_vstDocOffset.size();
  // In a small corpus a high share says little. A limit of 1 or more turns off the marker test
  // below as well.
  if (total < kMinDocsForShare || m_fMaxDocShare >= 1) return false;
  const DocSpread spread = CountDocs(item);
  const double docs = static_cast<double>(spread.nDocs);
  // The comparison is strict: with a limit of 0.5 and 40 texts, 20 documents pass and 21 do not.
  if (docs > m_fMaxDocShare * static_cast<double>(total)) return true;
  // A byline or a site's marker: once per text, at its head or tail, in many texts.
  return docs >= kMarkerShare * static_cast<double>(total) && spread.nDocs >= kMinMarkerDocs &&
         static_cast<double>(spread.nEdgeOnce) >= kMarkerPlacement * docs;
}

// Works in two passes: the first collects the occurrences that may be credited, the second records
// them in the cluster and in g_mDocRemove. A phrase rejected between the passes thus leaves the
// shared counts untouched. msiWordMap gives the places of clusters that existed before this parse.
void CParserCore::CombineMiddleResult(const _st_candicate_item& theCandicateItem,
                                      const std::map<std::string, int>& msiWordMap) {
  if (theCandicateItem.fWeight <= 0) return;
  _st_remain_item cluster;
  cluster.sWord = PhraseText(theCandicateItem);
  cluster.fWeight = theCandicateItem.fWeight;
  const bool haveDocs = !g_vstDocOffset.empty();
  // Checked before any document is credited, so that boilerplate and phrases of too few documents
  // do not use up the occurrences a document may serve in this parse.
  const size_t total = g_vstDocOffset.size();
  // A corpus smaller than the minimum asks only for as many documents as it has: minimum 3 with 2
  // texts requires 2.
  const size_t leastDocs = std::min(static_cast<size_t>(std::max(m_nMinDocs, 1)), total);
  // A phrase that already has a cluster from an earlier parse is exempt from the document minimum.
  const bool joinsEarlier = msiWordMap.count(cluster.sWord) != 0;
  if (haveDocs && IsBoilerplate(theCandicateItem)) return;
  if (haveDocs) {
    // The occurrences this cluster is credited with: (posting index, document index).
    std::vector<std::pair<int, int>> credited;
    std::map<std::string, int> served;  // occurrences served here, per document
    _st_DocOffset current;
    int start = 0;
    size_t docs = 0;
    for (int k = 0; k < theCandicateItem.nDF; ++k) {
      const int p = theCandicateItem.svIndex[k].doc_id;
      if (p > current.iMaxOffset && !fn_bBinaryFindDoc(p, start, current)) continue;
      int& here = served[current.sSignature];
      if (m_bStoreDocContent) {
        const auto before = g_mDocRemove.find(current.sSignature);
        // With stored content a document serves at most two occurrences per parse, over all
        // phrases together. If an earlier phrase used one and this phrase has taken one, 1 + 1
        // reaches the limit and the next is skipped.
        if ((before != g_mDocRemove.end() ? before->second : 0) + here >= 2) continue;
      }
      // Counts distinct signatures, so two texts with the same signature are one document here.
      if (here++ == 0) ++docs;
      credited.push_back({k, start});
    }
    if (m_nMinDocs > 1 && docs < leastDocs && !joinsEarlier) return;
    for (const auto& [k, d] : credited) {
      const std::string& signature = g_vstDocOffset[static_cast<size_t>(d)].sSignature;
      if (m_bStoreDocContent) ++g_mDocRemove[signature];
      auto found = cluster.mDocDf.find(signature);
      if (found != cluster.mDocDf.end()) {
        ++found->second.iDf;
        continue;
      }
      _st_Doc& doc = cluster.mDocDf[signature];
      doc.iDf = 1;
      if (m_bStoreDocContent) {
        const int from = d > 0 ? g_vstDocOffset[static_cast<size_t>(d) - 1].iMaxOffset + 1 : 0;
        const int to = std::min(g_vstDocOffset[static_cast<size_t>(d)].iMaxOffset, from + kMaxStoredWords - 1);
        // The words are copied because DropCorpus frees g_pWordIDList at the end of the parse,
        // while the cluster lives on.
        if (to >= from) doc.viWordID.assign(g_pWordIDList + from, g_pWordIDList + to + 1);
      }
    }
  }
  if (haveDocs && m_bStoreDocContent) {
    if (cluster.mDocDf.empty()) return;
    // Limits growth before the final cut. With m_nClusBound 50, clusters are accepted while the
    // list holds up to 100, so it can reach 101.
    if (m_vstRemainItem.size() > 2 * static_cast<size_t>(std::max(m_nClusBound, 0))) return;
  }
  const auto earlier = msiWordMap.find(cluster.sWord);
  if (earlier == msiWordMap.end()) {
    m_vstRemainItem.push_back(std::move(cluster));
    return;
  }
  // The stored index is still right because clusters are only appended during the loop over
  // candidates.
  _st_remain_item& into = m_vstRemainItem[static_cast<size_t>(earlier->second)];
  into.fWeight += cluster.fWeight;
  for (auto& [signature, doc] : cluster.mDocDf) into.mDocDf[signature] = std::move(doc);
}

// Sorts small position and weight pairs instead of the clusters themselves, then moves the chosen
// clusters into a new list in that order. Positions are distinct, so no cluster is moved twice.
void CParserCore::CutRedundantItem() {
  std::vector<_st_sort_item> order;
  order.reserve(m_vstRemainItem.size());
  for (size_t i = 0; i < m_vstRemainItem.size(); ++i) {
    order.push_back({static_cast<int32_t>(i), m_vstRemainItem[i].fWeight});
  }
  std::sort(order.begin(), order.end(), CClasLess());
  if (order.size() > static_cast<size_t>(std::max(m_nClusBound, 0))) order.resize(static_cast<size_t>(m_nClusBound));
  std::vector<_st_remain_item> kept;
  kept.reserve(order.size());
  for (const _st_sort_item& item : order) {
    _st_remain_item& cluster = m_vstRemainItem[static_cast<size_t>(item.iPosition)];
    if (cluster.mDocDf.size() > static_cast<size_t>(std::max(m_nDocBound, 0))) {
      std::vector<_st_DocDf> docs;
      docs.reserve(cluster.mDocDf.size());
      for (const auto& [signature, doc] : cluster.mDocDf) docs.push_back({signature, doc.iDf});
      // The ranking decides which documents stay, not how they are stored: the map is ordered by
      // signature again.
      std::sort(docs.begin(), docs.end(), CDocLess());
      std::map<std::string, _st_Doc> top;
      for (size_t d = 0; d < static_cast<size_t>(m_nDocBound); ++d) {
        top[docs[d].sSignature] = std::move(cluster.mDocDf[docs[d].sSignature]);
      }
      cluster.mDocDf.swap(top);
    }
    kept.push_back(std::move(cluster));
  }
  m_vstRemainItem.swap(kept);
}

bool CParserCore::fn_bDoParser() {
  m_sErrorLog.clear();
  if (m_pIndexer == nullptr || g_pWordIDList == nullptr) {
    m_sErrorLog = "no content being added!";
    return false;
  }
  if (!m_pIndexer->MergeIndex()) {
    // A block could not be read back: clustering the rest would report partial data as a result.
    m_sErrorLog = "index blocks could not be merged!";
    DropCorpus();
    return false;
  }
  // Needed for a corpus that never spilled: MergeIndex returns at once without blocks and leaves
  // the index still building.
  m_pIndexer->GetIndexer()->Dynamic2Static();
  const std::vector<int> indexed = IndexedIds();
  const int nAvgDF = ComputAvgDF(indexed);

  std::vector<_st_candicate_item> candidates;
  // Grown candidates own their postings; seeds point into the index.
  auto freePostings = [](_st_candicate_item& item) {
    if (item.iGramNum >= 2) std::free(item.svIndex);
    item.svIndex = nullptr;
  };
  for (const int id : indexed) {
    const int df = m_pIndexer->GetDF(id);
    if (df < nAvgDF) continue;
    const int cls = GetWordClass(id);
    if (cls == kClassStop || cls == kClassNoSeed || cls == kClassNoSeedWeak) continue;
    _st_candicate_item seed;
    seed.pWordListID[0] = id;
    seed.iGramNum = 1;
    seed.nDF = df;
    seed.svIndex = m_pIndexer->GetPostList(id);
    if (!ComputAV(seed, nAvgDF)) continue;
    ComputWeight(seed);
    candidates.push_back(std::move(seed));
  }

  std::vector<_st_sort_item> order;
  // The vector doubles as the work queue. Grown phrases are appended while it is walked, so all
  // phrases of two words come before those of three, and the size must be read anew each round.
  for (size_t e = 0; e < candidates.size(); ++e) {
    // Leaves before order.push_back, so a phrase of kMaxWords words is neither extended nor
    // offered as a cluster.
    if (candidates[e].iGramNum >= _st_candicate_item::kMaxWords) continue;
    // The neighbours are moved out because the push_back below may reallocate candidates. For the
    // same reason entry is bound again for each neighbour.
    const std::vector<_st_SelectedNeibor> neighbours = std::move(candidates[e].vstSelectedNeibor);
    candidates[e].vstSelectedNeibor.clear();
    for (const _st_SelectedNeibor& next : neighbours) {
      const _st_candicate_item& entry = candidates[e];
      _st_candicate_item grown;
      std::copy(entry.pWordListID, entry.pWordListID + entry.iGramNum, grown.pWordListID);
      grown.pWordListID[entry.iGramNum] = next.iID;
      grown.iGramNum = entry.iGramNum + 1;
      grown.nDF = next.nDF;
      // The new phrase's postings are made from those of the shorter phrase and of the added word;
      // nDF is passed along for COMBINE to work with.
      grown.svIndex = COMBINE(entry.svIndex, entry.nDF, m_pIndexer->GetPostList(next.iID), m_pIndexer->GetDF(next.iID),
                              grown.nDF);
      if (grown.svIndex == nullptr) continue;
      if (!ComputAV(grown, nAvgDF)) {
        freePostings(grown);
        continue;
      }
      ComputWeight(grown);
      candidates.push_back(std::move(grown));
    }
    order.push_back({static_cast<int32_t>(e), candidates[e].fWeight});
  }
  std::sort(order.begin(), order.end(), CClasLess());

  std::map<std::string, int> earlier;
  for (size_t i = 0; i < m_vstRemainItem.size(); ++i) earlier.emplace(m_vstRemainItem[i].sWord, static_cast<int>(i));
  for (const _st_sort_item& item : order) {
    _st_candicate_item& candidate = candidates[static_cast<size_t>(item.iPosition)];
    CombineMiddleResult(candidate, earlier);
    // freePostings also clears svIndex, so the sweep after this loop calls free on a null pointer,
    // which does nothing.
    freePostings(candidate);
  }
  for (_st_candicate_item& candidate : candidates) freePostings(candidate);  // those never offered
  if (!g_vstDocOffset.empty()) CutRedundantItem();
  DropCorpus();
  return true;
}
