// First-order hidden Markov model tagger: labels the words of a path with the tag sequence of the
// highest score (Viterbi). Two instances serve the system: part-of-speech tags over the core tag
// table, and person-name roles over the role table.
#pragma once

#include <cmath>
#include <vector>

#include "lexicon/LexTypes.h"
#include "lexicon/WordTypes.h"

class CContextStat;
class CPOS;

class CHMMTagger {
 public:
  // dTotalItemCount: the vocabulary size of the emission smoothing (the core unigram item count);
  // nDefaultPOS: the tag of a word without records (21 for parts of speech, 22 for roles).
  CHMMTagger(CPOS* pPOSData, CContextStat* pContextData, double dTotalItemCount, int nDefaultPOS);
  virtual ~CHMMTagger();
  CHMMTagger(const CHMMTagger&) = delete;
  CHMMTagger& operator=(const CHMMTagger&) = delete;

  // Sets POS_id of the nCount words in place (a person word, handle 未##人, takes its type as tag
  // and type 102). Returns 0; nCount <= 0 changes nothing.
  int Tagging(word_vector pWords, int nCount);

  // Whether a person word takes its type as tag as above (on by default). A tagger whose tags are
  // roles of another kind turns it off, so that a person word gets its role like any other word.
  void SetPersonWordTags(bool bOn) { m_bPersonWordTags = bOn; }
  // A second record for words without records (count 1 each, beside the default tag's): such a
  // word may then also take nTag.
  void SetSecondDefault(unsigned char nTag);

 protected:
  int m_nItemCount = 0;
  POS_info m_POSDefault;
  POS_info m_aDefaults[2] = {};  // the default and second records, when a second is set
  int m_nDefaults = 1;
  CPOS* m_pPOSData;
  CContextStat* m_pContextData;
  double m_dTotalItemCount;
  int m_nDefaultPOS;
  bool m_bPersonWordTags = true;

 private:
  // Transition score of a tag pair (log of the context table's probability), computed once for the
  // whole table: the table is shared and read-only while lines are tagged.
  double Transition(unsigned char nPrev, unsigned char nCur) const {
    if (nPrev >= m_nTableLen || nCur >= m_nTableLen) return m_dLogFloor;
    return m_vecLogTrans[static_cast<size_t>(nPrev) * m_nTableLen + nCur];
  }
  // log(freq + 0.02) of a record's count, from a table for the small counts most records have.
  double LogCount(int nFreq) const {
    return nFreq >= 0 && nFreq < kLogCounts ? m_aLogCount[nFreq] : std::log(nFreq + 0.02);
  }

  int m_nTableLen = 0;
  std::vector<double> m_vecLogTrans;  // n x n
  double m_dLogFloor;                 // log of the floor probability of ids outside the table
  double m_aLogTagDenom[256] = {};    // per tag id: log of the emission's denominator
  static constexpr int kLogCounts = 4096;
  double m_aLogCount[kLogCounts] = {};  // LogCount of the counts below kLogCounts

  // Per-call arrays, kept between calls: per word its candidates (a pointer into the table, or
  // the default record) and the index of its first candidate in the flat arrays.
  std::vector<const POS_info*> m_vecCandidates;
  std::vector<int> m_vecCounter;
  std::vector<int> m_vecFirst;
  std::vector<double> m_vecWeight;
  std::vector<int> m_vecPrevIdx;
  POS_info m_punctDefault;
};
