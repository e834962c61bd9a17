#include "segmenter/LineRoad.h"

#include "base/Globals.h"
#include "lexicon/TagIds.h"
#include "lexicon/FSA.h"
#include "segmenter/HMMTagger.h"
#include "segmenter/PreProcess.h"
#include "segmenter/Segment.h"

int JoinOrganizations(CHMMTagger& orgTagger, word_vector pWords, int& nCount, std::vector<word_t>& vecScratch) {
  if (pWords == nullptr || nCount <= 2) return 0;
  vecScratch.assign(pWords, pWords + nCount);
  orgTagger.Tagging(vecScratch.data(), nCount);
  int nOut = 0;
  int nJoined = 0;
  for (int i = 0; i < nCount;) {
    if (vecScratch[static_cast<size_t>(i)].POS_id == ORG_ROLE_FIRST) {
      int k = i + 1;
      while (k < nCount && vecScratch[static_cast<size_t>(k)].POS_id == ORG_ROLE_MIDDLE) ++k;
      if (k < nCount && vecScratch[static_cast<size_t>(k)].POS_id == ORG_ROLE_LAST) {
        word_t w = pWords[i];
        w.end = pWords[k].end;
        w.handle = gUnknown_nt_ID;
        w.type = ATOM_ORGANIZATION;
        w.POS_id = TAG_ORGANIZATION;
        pWords[nOut++] = w;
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
  if (bPerson && road.pRoleTagger != nullptr && road.pPersonFSA != nullptr) {
    road.pRoleTagger->Tagging(pWords, nCount);
    if (road.pPersonRoles != nullptr && road.pCoreDict != nullptr) {
      PromoteGivenNameWords(sLine, pWords, nCount, *road.pPersonRoles, *road.pCoreDict);
    }
    road.pPersonFSA->MaxPR(pWords, &nCount, gUnknown_nr_ID, *road.pMerged);
    if (road.bMarkMergedPersons && (!bTag || road.pTagger == nullptr)) {
      for (const int k : *road.pMerged) {
        pWords[k].POS_id = pWords[k].type;
        pWords[k].type = ATOM_PERSON;
      }
    }
  }
  const bool bOrgs = road.pOrgTagger != nullptr && road.pOrgScratch != nullptr &&
                     JoinOrganizations(*road.pOrgTagger, pWords, nCount, *road.pOrgScratch) > 0;
  if (bTag && road.pTagger != nullptr) {
    road.pTagger->Tagging(pWords, nCount);
    // An organisation word keeps its tag whatever its context made of the class entry.
    for (int i = 0; bOrgs && i < nCount; ++i) {
      if (pWords[i].type == ATOM_ORGANIZATION) pWords[i].POS_id = TAG_ORGANIZATION;
    }
  }
  return nNext;
}
