#include "segmenter/LineRoad.h"

#include <unordered_map>
#include <utility>

#include "base/Globals.h"
#include "lexicon/TagIds.h"
#include "lexicon/FSA.h"
#include "lexicon/POS.h"
#include "segmenter/HMMTagger.h"
#include "segmenter/PreProcess.h"
#include "segmenter/Segment.h"

namespace {
// The last-character id of handle h, -1 without one.
int LastChar(const std::vector<int>* pLastChars, int h) {
  return pLastChars != nullptr && h >= 0 && static_cast<size_t>(h) < pLastChars->size() ? (*pLastChars)[static_cast<size_t>(h)] : -1;
}
}  // namespace

COrgJoiner::COrgJoiner(CPOS* pRoles, CContextStat* pContext, double dTotalItemCount,
                       const std::vector<int>* pLastChars)
    : COrgJoiner(pRoles, pContext, dTotalItemCount, std::make_shared<const COrgJoinerTables>(pRoles, pLastChars)) {}

COrgJoiner::COrgJoiner(CPOS* pRoles, CContextStat* pContext, double dTotalItemCount,
                       std::shared_ptr<const COrgJoinerTables> pTables)
    : m_tagger(pRoles, pContext, dTotalItemCount, ORG_ROLE_OTHER), m_pTables(std::move(pTables)) {
  m_tagger.SetPersonWordTags(false);
  // A word the training text never showed (most come from the word list: 富润 of 富润集团, 中远)
  // may start an organisation name. (Chosen on 21-27 January with tables of 1-20: organisation F
  // 0.7216 to 0.7244, place F 0.8519 to 0.8590; on 28-31 with tables of 1-27: 0.7577 to 0.7582,
  // 0.8563 to 0.8617.)
  m_tagger.SetSecondDefault(ORG_ROLE_FIRST);
}

COrgJoinerTables::COrgJoinerTables(const CPOS* pRoles, const std::vector<int>* pLastChars) {
  const int nBound = pRoles != nullptr ? pRoles->GetBound() : 0;
  m_vecEnds.assign(static_cast<size_t>(nBound > 0 ? nBound : 0), false);
  m_vecHeads.assign(m_vecEnds.size(), false);
  // (The share and minimum of a head were chosen on 21-27 January with tables of 1-20 among 0.3,
  // 0.5, 0.7 and 3, 10: place F 0.8791 to 0.8847, organisation F 0.761 to 0.771; on 28-31 with
  // tables of 1-27: place F 0.886 to 0.889, organisation F 0.807 to 0.815. With up to three words
  // between, the share was chosen again among 0.02 to 0.3: place F 0.9003 to 0.9019, organisation F
  // 0.7845 to 0.7866 at 0.1 (政府: 228 of 849 records); 0.05 the same, 0.02 lower.)
  constexpr double kMinHeadShare = 0.1;
  constexpr int kMinHeadRecords = 3;
  // (Chosen the same way among 0.05, 0.1, 0.2, 0.3 and 3, 10: place F 0.8847 to 0.8906; on 28-31:
  // 0.889 to 0.8915.)
  constexpr double kMinPlaceEndShare = 0.1;
  m_vecPlaceEnds.assign(m_vecEnds.size(), false);
  // Per last character: the last-word records and all records of the words ending in it.
  std::unordered_map<int, std::pair<long, long>> mapSuffix;
  std::vector<long> vecRecords(m_vecEnds.size(), 0);
  for (int h = 0; h < nBound; ++h) {
    int n = 0;
    const POS_info* p = pRoles->GetPOS(h, &n);
    long nLast = 0, nAll = 0, nPlaceLast = 0;
    for (int k = 0; p != nullptr && k < n; ++k) {
      if (p[k].POS_id == ORG_ROLE_LAST || p[k].POS_id == PLACE_ROLE_LAST) m_vecEnds[static_cast<size_t>(h)] = true;
      if (p[k].POS_id == ORG_ROLE_LAST) nLast += p[k].freq;
      if (p[k].POS_id == PLACE_ROLE_LAST) nPlaceLast += p[k].freq;
      if (p[k].POS_id < ORG_ROLE_BOS || p[k].POS_id == ORG_ROLE_OTHER) nAll += p[k].freq;
    }
    m_vecHeads[static_cast<size_t>(h)] = nLast >= kMinHeadRecords && static_cast<double>(nLast) >= kMinHeadShare * static_cast<double>(nAll);
    m_vecPlaceEnds[static_cast<size_t>(h)] =
        nPlaceLast >= kMinHeadRecords && static_cast<double>(nPlaceLast) >= kMinPlaceEndShare * static_cast<double>(nAll);
    vecRecords[static_cast<size_t>(h)] = nAll;
    const int c = LastChar(pLastChars, h);
    if (c >= 0) {
      mapSuffix[c].first += nLast;
      mapSuffix[c].second += nAll;
    }
  }
  // (Share, minimum and the most records of a word were chosen on 21-27 January with tables of
  // 1-20 among 0.1, 0.2, 0.3, 0.5 and 0, 2, 5 records: place F 0.8906 to 0.8940, organisation F
  // 0.7712 to 0.7779.)
  constexpr double kMinSuffixShare = 0.1;
  constexpr long kMaxSuffixHeadRecords = 2;
  if (pLastChars == nullptr) return;
  m_vecSuffixHeads.assign(pLastChars->size(), false);
  for (size_t h = 0; h < pLastChars->size(); ++h) {
    const int c = (*pLastChars)[h];
    if (c < 0 || (h < vecRecords.size() && vecRecords[h] > kMaxSuffixHeadRecords)) continue;
    auto it = mapSuffix.find(c);
    if (it == mapSuffix.end()) continue;
    m_vecSuffixHeads[h] = it->second.first >= kMinHeadRecords &&
                          static_cast<double>(it->second.first) >= kMinSuffixShare * static_cast<double>(it->second.second);
  }
}

namespace {
// Words first..last of pWords as one name word: a place, or an organisation.
word_t JoinedName(const word_t* pWords, int nFirst, int nLast, bool bPlace) {
  word_t w = pWords[nFirst];
  w.end = pWords[nLast].end;
  w.handle = bPlace ? gUnknown_ns_ID : gUnknown_nt_ID;
  w.type = bPlace ? ATOM_PLACE : ATOM_ORGANIZATION;
  w.POS_id = bPlace ? TAG_PLACE : TAG_ORGANIZATION;
  return w;
}

// Tags of a word that may stand between a place and the last word of an organisation name:
// nouns, abbreviations, adjectives and the like (浙江 上风 集团, 中国 佛教 协会).
bool MayStandInName(unsigned char nTag) {
  switch (nTag) {
    case 0: case 3: case 4: case 6: case 7: case 8: case 13: case 16: case 32: case 74: return true;
    default: return false;
  }
}
}  // namespace

int COrgJoiner::JoinTagged(word_vector pWords, int& nCount) const {
  if (pWords == nullptr || nCount < 2) return 0;
  int nOut = 0;
  int nJoined = 0;
  for (int i = 0; i < nCount;) {
    if (pWords[i].POS_id == TAG_PLACE && pWords[i].end > pWords[i].start) {
      int nHead = -1;
      // (Up to three words between, chosen on 21-27 January with tables of 1-20 among one to four:
      // place F 0.8979, 0.8997, 0.9003, 0.9004, organisation F 0.7797, 0.7831, 0.7845, 0.7847.)
      constexpr int kMaxWordsBetween = 3;
      for (int k = i + 1; k < nCount && k <= i + 1 + kMaxWordsBetween && pWords[k].end > pWords[k].start; ++k) {
        if (pWords[k].type != ATOM_ORGANIZATION && pWords[k].type != ATOM_PLACE &&
            (IsHead(pWords[k].handle) || (pWords[k].POS_id != TAG_PLACE && IsSuffixHead(pWords[k].handle)))) {
          nHead = k;
          break;
        }
        if (!MayStandInName(pWords[k].POS_id)) break;
      }
      if (nHead > 0) {
        pWords[nOut++] = JoinedName(pWords, i, nHead, false);
        ++nJoined;
        i = nHead + 1;
        continue;
      }
    }
    pWords[nOut++] = pWords[i++];
  }
  nCount = nOut;
  nJoined += JoinPlacesBeforeOrganizations(pWords, nCount);
  nOut = 0;
  for (int i = 0; i < nCount; ++i) {
    const word_t& w = pWords[i];
    if (nOut > 0 && pWords[nOut - 1].POS_id == TAG_PLACE && pWords[nOut - 1].end == w.start && w.end > w.start &&
        w.POS_id != TAG_PLACE && w.type != ATOM_ORGANIZATION && w.type != ATOM_PLACE && EndsPlaces(w.handle)) {
      pWords[nOut - 1] = JoinedName(pWords, nOut - 1, i, true);
      ++nJoined;
      continue;
    }
    pWords[nOut++] = w;
  }
  nCount = nOut;
  return nJoined;
}

int COrgJoiner::Join(word_vector pWords, int& nCount) {
  if (pWords == nullptr || nCount <= 2) return 0;
  bool bEnd = false;
  for (int i = 1; i < nCount && !bEnd; ++i) bEnd = MayEnd(pWords[i].handle);
  if (!bEnd) return 0;
  std::vector<word_t>& vecScratch = m_vecScratch;
  vecScratch.assign(pWords, pWords + nCount);
  m_tagger.Tagging(vecScratch.data(), nCount);
  int nOut = 0;
  int nJoined = 0;
  for (int i = 0; i < nCount;) {
    const int nFirst = vecScratch[static_cast<size_t>(i)].POS_id;
    if (nFirst == ORG_ROLE_FIRST || nFirst == PLACE_ROLE_FIRST) {
      const bool bPlace = nFirst == PLACE_ROLE_FIRST;
      int k = i + 1;
      while (k < nCount && vecScratch[static_cast<size_t>(k)].POS_id == nFirst + 1) ++k;
      if (k < nCount && vecScratch[static_cast<size_t>(k)].POS_id == nFirst + 2) {
        pWords[nOut++] = JoinedName(pWords, i, k, bPlace);
        ++nJoined;
        i = k + 1;
        continue;
      }
    }
    pWords[nOut++] = pWords[i++];
  }
  nCount = nOut;
  return nJoined;
}

int JoinPlacesBeforeOrganizations(word_vector pWords, int& nCount) {
  if (pWords == nullptr || nCount < 2) return 0;
  // From the right, so that a run of places (河北 磁县 ...) joins the organisation after it whole.
  int nJoined = 0;
  int nOut = nCount;  // pWords[nOut..nCount) holds the words kept, in order
  for (int i = nCount - 1; i >= 0; --i) {
    if (nOut < nCount && pWords[i].POS_id == TAG_PLACE && pWords[nOut].POS_id == TAG_ORGANIZATION &&
        pWords[i].end == pWords[nOut].start && pWords[i].end > pWords[i].start) {
      word_t& w = pWords[nOut];
      w.start = pWords[i].start;
      w.handle = gUnknown_nt_ID;
      w.type = ATOM_ORGANIZATION;
      ++nJoined;
      continue;
    }
    pWords[--nOut] = pWords[i];
  }
  if (nJoined > 0) {
    for (int i = nOut; i < nCount; ++i) pWords[i - nOut] = pWords[i];
    nCount -= nOut;
  }
  return nJoined;
}

int RoadPiece(const LineRoad& road, const char* sLine, int nLen, int nPos, bool bPerson, bool bTag,
              word_vector& pWords, int& nCount) {
  CPreProcess& pre = *road.pPreProcess;
  const int nNext = static_cast<int>(road.pPreProcess->FullSegment(sLine, nPos, nLen) - sLine);
  pWords = nullptr;
  nCount = 0;
  if (pre.m_nAtomSize <= 2) return nNext;
  if (road.pSegment == nullptr) {
    pWords = pre.m_pAtom;
    nCount = pre.m_nAtomSize;
    return nNext;
  }
  nCount = road.pSegment->BiSegment(pre.m_pWordGraph, pre.m_nGraphLength, pre.m_pWordCounter, pre.m_nAtomSize);
  pWords = road.pSegment->m_pWords;
  int nPlaces = 0;  // merged names that are places
  if (bPerson && road.pRoleTagger != nullptr && road.pPersonFSA != nullptr) {
    road.pRoleTagger->Tagging(pWords, nCount);
    if (road.pPersonRoles != nullptr && road.pCoreDict != nullptr) {
      PromoteGivenNameWords(sLine, pWords, nCount, *road.pPersonRoles, *road.pCoreDict);
    }
    // The words' types before merging (a scratch kept per thread: one piece after another).
    static thread_local std::vector<std::pair<int, unsigned char>> vecTypes;
    vecTypes.clear();
    if (road.pCoreTags != nullptr && road.pCoreDict != nullptr) {
      for (int i = 0; i < nCount; ++i) {
        if (pWords[i].end > pWords[i].start) vecTypes.emplace_back(pWords[i].start, pWords[i].type);
      }
    }
    road.pPersonFSA->MaxPR(pWords, &nCount, gUnknown_nr_ID, *road.pMerged);
    if (!vecTypes.empty()) {
      KeepTaggedWords(sLine, pWords, *road.pMerged, vecTypes, *road.pCoreDict, *road.pCoreTags);
    }
    if (road.pPersonRoles != nullptr && road.pCoreDict != nullptr) {
      nPlaces = PlacesNamedAsPersons(sLine, pWords, *road.pMerged, *road.pPersonRoles, *road.pCoreDict, gUnknown_ns_ID);
    }
    if (road.bMarkMergedPersons && (!bTag || road.pTagger == nullptr)) {
      for (const int k : *road.pMerged) {
        pWords[k].POS_id = pWords[k].type;
        pWords[k].type = ATOM_PERSON;
      }
    }
  }
  const bool bOrgs = road.pOrgJoiner != nullptr && road.pOrgJoiner->Join(pWords, nCount) > 0;
  if (bTag && road.pTagger != nullptr) {
    road.pTagger->Tagging(pWords, nCount);
    // A joined name keeps its tag whatever its context made of the class entry.
    for (int i = 0; (bOrgs || nPlaces > 0) && i < nCount; ++i) {
      if (pWords[i].type == ATOM_ORGANIZATION) pWords[i].POS_id = TAG_ORGANIZATION;
      if (pWords[i].type == ATOM_PLACE) pWords[i].POS_id = TAG_PLACE;
    }
    if (road.pOrgJoiner != nullptr) road.pOrgJoiner->JoinTagged(pWords, nCount);
  }
  return nNext;
}
