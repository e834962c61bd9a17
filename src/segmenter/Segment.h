// Best path through a word graph under a smoothed word-bigram model: the linear interpolation of
// an add-0.5 unigram probability of the next word and the bigram probability of the pair.
#pragma once

#include <vector>

#include "lexicon/WordTypes.h"

class CBigram;
class CPDAT;
class CUnigram;

class CSegment {
 public:
  CSegment(CPDAT* pCoreDict, CUnigram* pUnigram, CBigram* pBigram);
  virtual ~CSegment();
  CSegment(const CSegment&) = delete;
  CSegment& operator=(const CSegment&) = delete;

  // Best path of a graph of nLength cells (cell 0 the start marker, the last cell the end marker,
  // every word's successors in cell end - b + 1, b being the start marker's end: 0 for a graph of
  // a whole line, the piece's start for a piece inside one); nAtomSize bounds the path. Returns
  // the number of path words (markers included), also left in m_nWordCount; the words are in
  // m_pWords. Each graph word's value becomes its unigram count. 0 for a graph without both
  // markers.
  int BiSegment(word_graph pWordGraph, int nLength, int* pWordCounter, int nAtomSize);

  word_vector m_pWords = nullptr;
  int m_nWordCount = 0;

 protected:
  CPDAT* m_pCoreDict;
  CUnigram* m_pUnigram;
  CBigram* m_pBigram;
  // Weight of the bigram part of a transition (the unigram part gets the rest). Chosen on the
  // corpus's training days only (tables of 1-20 January, measured on 21-27): word F1 0.9618 at
  // 0.95, 0.9628 at 0.9, 0.9645 at 0.7, 0.9652 at 0.5, 0.9654 at 0.3, 0.9645 at 0.1; person F
  // 0.841 at 0.95, 0.840 at 0.5, 0.836 at 0.3.
  double m_dSmoothingArg = 0.5;
  double m_dTotalFreq = 0;
  double m_dTotalItem = 0;

 private:
  // Per-call work arrays, kept to spare allocations: per cell the index of its first word in the
  // flat arrays, per word its weight and chosen successor.
  std::vector<int> m_vecCellFirst;
  std::vector<double> m_vecWeight;
  std::vector<double> m_vecUniTerm;  // unigram part of p for a word as successor
  std::vector<int> m_vecNext;
  std::vector<word_t> m_vecPath;
  // The pairs (predecessor and successor handles) of the transitions and their counts.
  std::vector<int> m_vecPairFirst;
  std::vector<int> m_vecPairSecond;
  std::vector<int> m_vecPairFreq;
};
