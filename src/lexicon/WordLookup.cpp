/*
 * Turns words into dictionary handles and uses those to read counts from the shared unigram and
 * bigram tables. Single-word probabilities all end in SmoothedProb, while the pair functions need
 * both handles from the core dictionary. A missing table gives 0 or false.
 */
#include "lexicon/WordLookup.h"

#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/Unigram.h"

double SmoothedProb(const CUnigram* pUni, int nHandle) {
  if (pUni == nullptr) return 0;
  const double f = nHandle >= 0 ? pUni->GetFreq(nHandle) : 0;
  const double denom = 0.05 * pUni->GetItemCount() + pUni->GetTotalFreq();
  // An unseen word keeps a small share: with 1000 items and total 9950, count 0 gives 0.05 /
  // 10000. The test avoids dividing by zero for an empty table.
  return denom > 0 ? (f + 0.05) / denom : 0;
}

double WordUniProb(const char* sWord) {
  if (sWord == nullptr) return 0;
  const char c = sWord[0];
  // The first byte alone picks the tables; an English miss is not retried in the core dictionary.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    const int h = g_pEnglishDict != nullptr ? g_pEnglishDict->Find(sWord) : -1;
    return SmoothedProb(g_pEnglishUnigram, h);
  }
  const int h = g_pCoreDict != nullptr ? g_pCoreDict->Find(sWord) : -1;
  return SmoothedProb(g_pUnigram, h);
}

double WordUniProb(int nHandle) { return SmoothedProb(g_pUnigram, nHandle); }

int WordPairFreq(const char* sPrevWord, const char* sNextWord) {
  if (g_pCoreDict == nullptr || g_pBiDict == nullptr || !sPrevWord || !sNextWord) return 0;
  const int h1 = g_pCoreDict->Find(sPrevWord);
  const int h2 = g_pCoreDict->Find(sNextWord);
  return h1 >= 0 && h2 >= 0 ? g_pBiDict->GetFreq(h1, h2) : 0;
}

bool WordsFreqAssociate(const char* sPrevWord, const char* sNextWord) {
  if (g_pCoreDict == nullptr || g_pUnigram == nullptr || g_pBiDict == nullptr || !sPrevWord || !sNextWord) return false;
  const int h1 = g_pCoreDict->Find(sPrevWord);
  const int h2 = g_pCoreDict->Find(sNextWord);
  if (h1 < 0 || h2 < 0) return false;
  const int b = g_pBiDict->GetFreq(h1, h2);
  // One side suffices: b = 4 with counts 30 and 5000 passes, since 4 >= 3.
  return b > 3 && (b >= 0.1 * g_pUnigram->GetFreq(h1) || b >= 0.1 * g_pUnigram->GetFreq(h2));
}

bool IsDictWord(const char* sWord) {
  if (sWord == nullptr) return false;
  if (g_pCoreDict != nullptr && g_pCoreDict->Find(sWord) >= 0) return true;
  return g_pEnglishDict != nullptr && g_pEnglishDict->Find(sWord) >= 0;
}
