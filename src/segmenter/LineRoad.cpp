#include "segmenter/LineRoad.h"

#include "base/Globals.h"
#include "lexicon/FSA.h"
#include "segmenter/HMMTagger.h"
#include "segmenter/PreProcess.h"
#include "segmenter/Segment.h"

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
  if (bTag && road.pTagger != nullptr) road.pTagger->Tagging(pWords, nCount);
  return nNext;
}
