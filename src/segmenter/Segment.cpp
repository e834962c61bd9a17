#include "segmenter/Segment.h"

#include <cmath>

#include "lexicon/Bigram.h"
#include "lexicon/Unigram.h"

CSegment::CSegment(CPDAT* pCoreDict, CUnigram* pUnigram, CBigram* pBigram)
    : m_pCoreDict(pCoreDict), m_pUnigram(pUnigram), m_pBigram(pBigram) {
  if (m_pUnigram != nullptr) {
    m_dTotalFreq = m_pUnigram->GetTotalFreq();
    m_dTotalItem = m_pUnigram->GetItemCount();
  }
}

CSegment::~CSegment() = default;

int CSegment::BiSegment(word_graph pWordGraph, int nLength, int* pWordCounter, int nAtomSize) {
  m_nWordCount = 0;
  m_vecPath.clear();
  m_pWords = nullptr;
  if (pWordGraph == nullptr || pWordCounter == nullptr || nLength < 2 || nAtomSize < 2 || pWordCounter[0] < 1 ||
      pWordCounter[nLength - 1] < 1) {
    return 0;
  }
  const double dLambda = m_dSmoothingArg;
  // The unigram part of p depends on the successor only, the bigram weight on the predecessor only.
  // Empty tables (no items, no counts) would divide by zero: their terms count as 0, every score
  // becomes -inf, and the first successor (the atom) wins everywhere.
  const double dUniDenominator = 0.5 * m_dTotalItem + m_dTotalFreq;
  const double dUniScale = dUniDenominator > 0 ? (1 - dLambda) / dUniDenominator : 0;
  // Cell c holds the words starting at byte nBase + c - 1, nBase being where the start marker
  // stands: a word ending at byte e is followed by cell e - nBase + 1.
  const int nBase = pWordGraph[0][0].end;
  m_vecCellFirst.resize(static_cast<size_t>(nLength) + 1);
  int nWords = 0;
  for (int c = 0; c < nLength; c++) {
    m_vecCellFirst[static_cast<size_t>(c)] = nWords;
    nWords += pWordCounter[c] > 0 ? pWordCounter[c] : 0;
  }
  m_vecCellFirst[static_cast<size_t>(nLength)] = nWords;
  m_vecWeight.resize(static_cast<size_t>(nWords));
  m_vecUniTerm.resize(static_cast<size_t>(nWords));
  m_vecNext.assign(static_cast<size_t>(nWords), -1);

  // The pair counts of every transition, in the order the pass below takes them, looked up in one
  // batch so that their table reads overlap; the words' counts are fetched on the way.
  m_vecPairFirst.clear();
  m_vecPairSecond.clear();
  if (m_pUnigram != nullptr) m_pUnigram->Prefetch(pWordGraph[nLength - 1][0].handle);
  for (int c = nLength - 2; c >= 0; c--) {
    for (int j = 0; j < pWordCounter[c]; j++) {
      const word_t& w = pWordGraph[c][j];
      if (m_pUnigram != nullptr) m_pUnigram->Prefetch(w.handle);
      const int nNextCell = w.end - nBase + 1;
      const int nNextCount = nNextCell > c && nNextCell < nLength ? pWordCounter[nNextCell] : 0;
      for (int k = 0; k < nNextCount; k++) {
        m_vecPairFirst.push_back(w.handle);
        m_vecPairSecond.push_back(pWordGraph[nNextCell][k].handle);
      }
    }
  }
  m_vecPairFreq.assign(m_vecPairFirst.size(), 0);
  if (m_pBigram != nullptr) {
    m_pBigram->GetFreqs(m_vecPairFirst.data(), m_vecPairSecond.data(), m_vecPairFreq.data(), m_vecPairFreq.size());
  }
  size_t nPair = 0;

  auto freq = [&](int handle) { return m_pUnigram != nullptr ? m_pUnigram->GetFreq(handle) : 0; };
  {
    word_t& endMarker = pWordGraph[nLength - 1][0];
    const size_t idx = static_cast<size_t>(m_vecCellFirst[static_cast<size_t>(nLength - 1)]);
    endMarker.value = freq(endMarker.handle);
    m_vecWeight[idx] = 0;
    m_vecUniTerm[idx] = (0.5 + endMarker.value) * dUniScale;
  }
  for (int c = nLength - 2; c >= 0; c--) {
    const int nCount = pWordCounter[c];
    for (int j = 0; j < nCount; j++) {
      word_t& w = pWordGraph[c][j];
      const size_t idx = static_cast<size_t>(m_vecCellFirst[static_cast<size_t>(c)] + j);
      const double a = freq(w.handle);
      w.value = a;
      m_vecUniTerm[idx] = (0.5 + a) * dUniScale;
      const int nNextCell = w.end - nBase + 1;
      const int nNextCount = nNextCell > c && nNextCell < nLength ? pWordCounter[nNextCell] : 0;
      if (nNextCount <= 0) {
        m_vecWeight[idx] = -INFINITY;  // a dead end (not built by the atom stage) is never chosen
        continue;
      }
      const double dDenominator = 0.00001 * m_dTotalItem + a;
      const double dBiScale = dDenominator > 0 ? dLambda / dDenominator : 0;
      const size_t nNextFirst = static_cast<size_t>(m_vecCellFirst[static_cast<size_t>(nNextCell)]);
      double dBest = 0;
      int nBest = -1;
      for (int k = 0; k < nNextCount; k++) {
        const int b = m_vecPairFreq[nPair++];
        const double p = std::log(m_vecUniTerm[nNextFirst + k] + (0.00001 + b) * dBiScale);
        const double dScore = m_vecWeight[nNextFirst + k] + p;
        if (nBest < 0 || dScore > dBest) {
          dBest = dScore;
          nBest = k;
        }
      }
      m_vecWeight[idx] = dBest;
      m_vecNext[idx] = nBest;
    }
  }

  m_vecPath.reserve(static_cast<size_t>(nAtomSize));
  m_vecPath.push_back(pWordGraph[0][0]);
  int nCell = 0;
  int nIndex = 0;
  while (static_cast<int>(m_vecPath.size()) < nAtomSize) {
    const int nNext = m_vecNext[static_cast<size_t>(m_vecCellFirst[static_cast<size_t>(nCell)] + nIndex)];
    if (nNext < 0) break;
    nCell = pWordGraph[nCell][nIndex].end - nBase + 1;
    nIndex = nNext;
    m_vecPath.push_back(pWordGraph[nCell][nIndex]);
  }
  m_pWords = m_vecPath.data();
  m_nWordCount = static_cast<int>(m_vecPath.size());
  return m_nWordCount;
}
