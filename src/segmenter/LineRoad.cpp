#include "segmenter/LineRoad.h"

#include "base/Globals.h"
#include "lexicon/FSA.h"
#include "segmenter/HMMTagger.h"
#include "segmenter/PreProcess.h"
#include "segmenter/Segment.h"

int RoadPiece(const LineRoad& road, const char* sLine, int nPos, bool bPerson, bool bTag, word_vector& pWords,
              int& nCount) {
  CPreProcess& pre = *road.pPreProcess;
  const int nNext = static_cast<int>(road.pPreProcess->FullSegment(sLine, nPos) - sLine);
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
    road.pPersonFSA->MaxPR(pWords, &nCount, gUnknown_nr_ID, *road.pMerged);
  }
  if (bTag && road.pTagger != nullptr) road.pTagger->Tagging(pWords, nCount);
  return nNext;
}
