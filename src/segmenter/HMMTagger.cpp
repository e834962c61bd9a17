/*
 * Tags a word sequence by Viterbi search in log space, so probabilities add up instead of
 * multiplying. The constructor turns the context table into log tables once, and Tagging then only
 * looks them up. Tagging gathers the candidate records of each word, scores them left to right
 * while noting the best predecessor, and walks those notes back from the last word to write the
 * tags. Its work arrays are members, so one instance cannot tag two sequences at the same time.
 */
#include "segmenter/HMMTagger.h"

#include <cmath>

#include "base/Globals.h"
#include "lexicon/ContextStat.h"
#include "lexicon/POS.h"
#include "lexicon/TagIds.h"

CHMMTagger::CHMMTagger(CPOS* pPOSData, CContextStat* pContextData, double dTotalItemCount, int nDefaultPOS)
    : m_pPOSData(pPOSData),
      m_pContextData(pContextData),
      m_dTotalItemCount(dTotalItemCount),
      m_nDefaultPOS(nDefaultPOS),
      m_dLogFloor(std::log(0.00001)) {
  m_POSDefault.POS_id = static_cast<unsigned char>(nDefaultPOS);
  m_POSDefault.freq = 0;
  m_punctDefault.POS_id = TAG_PUNCT;
  m_punctDefault.freq = 0;
  // The 0.02 added to each record count is matched here by 0.02 per vocabulary item. With 100000
  // items and a tag seen 8000 times, a count of 4 scores log(4.02 / 10000).
  const double dItemsFloor = 0.02 * m_dTotalItemCount;
  for (int t = 0; t < 256; t++) {
    const double dTagFreq = m_pContextData != nullptr ? m_pContextData->GetFrequency(static_cast<unsigned char>(t)) : 0;
    m_aLogTagDenom[t] = std::log(dItemsFloor + dTagFreq);
  }
  for (int f = 0; f < kLogCounts; f++) m_aLogCount[f] = std::log(f + 0.02);
  // Without context data the table length stays 0, so Transition returns the floor for each pair
  // and emissions alone decide.
  if (m_pContextData != nullptr) {
    m_nTableLen = m_pContextData->GetTableLen();
    m_vecLogTrans.resize(static_cast<size_t>(m_nTableLen) * m_nTableLen);
    for (int p = 0; p < m_nTableLen; p++) {
      for (int c = 0; c < m_nTableLen; c++) {
        m_vecLogTrans[static_cast<size_t>(p) * m_nTableLen + c] = std::log(
            m_pContextData->GetContextPossibility(static_cast<unsigned char>(p), static_cast<unsigned char>(c)));
      }
    }
  }
}

CHMMTagger::~CHMMTagger() = default;

void CHMMTagger::SetSecondDefault(unsigned char nTag) {
  // Records of a word are sorted by tag id, as the table keeps them.
  POS_info a = m_POSDefault;
  POS_info b;
  a.freq = 1;
  b.POS_id = nTag;
  b.freq = 1;
  m_aDefaults[0] = a.POS_id < b.POS_id ? a : b;
  m_aDefaults[1] = a.POS_id < b.POS_id ? b : a;
  m_nDefaults = 2;
}

int CHMMTagger::Tagging(word_vector pWords, int nCount) {
  if (pWords == nullptr || nCount <= 0) return 0;
  m_nItemCount = nCount;
  const size_t n = static_cast<size_t>(nCount);
  m_vecCandidates.resize(n);
  m_vecCounter.resize(n);
  // Running offsets into the flat arrays: candidate counts 1, 3, 2 give 0, 1, 4 and the total 6.
  m_vecFirst.resize(n + 1);
  int nTotal = 0;
  for (size_t i = 0; i < n; i++) {
    int nRecords = 0;
    const POS_info* pRecords = m_pPOSData != nullptr ? m_pPOSData->GetPOS(pWords[i].handle, &nRecords) : nullptr;
    if (pRecords == nullptr || nRecords <= 0) {
      const unsigned char t = pWords[i].type;
      const bool bPunct = t >= 1 && t <= 4;
      pRecords = bPunct ? &m_punctDefault : m_nDefaults > 1 ? m_aDefaults : &m_POSDefault;
      nRecords = bPunct ? 1 : m_nDefaults;
    }
    __builtin_prefetch(pRecords);  // read by the pass below, many records later
    m_vecCandidates[i] = pRecords;
    m_vecCounter[i] = nRecords;
    m_vecFirst[i] = nTotal;
    nTotal += nRecords;
  }
  m_vecFirst[n] = nTotal;
  // The loop below starts at the second word, so the first word's candidates keep weight 0 and
  // their counts are never scored.
  m_vecWeight.assign(static_cast<size_t>(nTotal), 0.0);
  m_vecPrevIdx.assign(static_cast<size_t>(nTotal), 0);

  for (size_t i = 1; i < n; i++) {
    const POS_info* pPrev = m_vecCandidates[i - 1];
    const int nPrev = m_vecCounter[i - 1];
    const double* pPrevWeight = &m_vecWeight[static_cast<size_t>(m_vecFirst[i - 1])];
    const POS_info* pCur = m_vecCandidates[i];
    for (int j = 0; j < m_vecCounter[i]; j++) {
      const unsigned char nTag = pCur[j].POS_id;
      // The first candidate of the previous word, then any that scores strictly higher.
      double dBest = pPrevWeight[0] + Transition(pPrev[0].POS_id, nTag);
      int nBest = 0;
      for (int k = 1; k < nPrev; k++) {
        const double dScore = pPrevWeight[k] + Transition(pPrev[k].POS_id, nTag);
        if (dScore > dBest) {
          dBest = dScore;
          nBest = k;
        }
      }
      const double dEmission = LogCount(pCur[j].freq) - m_aLogTagDenom[nTag];
      const size_t idx = static_cast<size_t>(m_vecFirst[i] + j);
      m_vecWeight[idx] = dBest + dEmission;
      m_vecPrevIdx[idx] = nBest;
    }
  }

  // Backtrack from the best candidate of the last word (the first of equals).
  int nChosen = 0;
  {
    const size_t nFirst = static_cast<size_t>(m_vecFirst[n - 1]);
    for (int j = 1; j < m_vecCounter[n - 1]; j++) {
      if (m_vecWeight[nFirst + j] > m_vecWeight[nFirst + nChosen]) nChosen = j;
    }
  }
  for (size_t i = n; i-- > 0;) {
    word_t& w = pWords[i];
    w.POS_id = m_vecCandidates[i][nChosen].POS_id;
    // The type must be copied before it is overwritten. The test for a handle of 0 or more keeps
    // words with a negative handle out when the person handle is negative too.
    if (m_bPersonWordTags && w.handle == gUnknown_nr_ID && w.handle >= 0) {
      w.POS_id = w.type;
      w.type = ATOM_PERSON;
    }
    // Steps to the predecessor's candidate index; for the first word this reads the initial 0 and
    // goes unused.
    nChosen = m_vecPrevIdx[static_cast<size_t>(m_vecFirst[i] + nChosen)];
  }
  return 0;
}
