// Merging of person-name runs: the automaton of CFSA read over the role tags of a path.
#include "lexicon/FSA.h"

// From each start position the longest run that the automaton accepts is taken, as long as it
// covers at least two words; a run that dies without such an acceptance gives up only its first
// word, and the scan starts again at the next one, so a name that begins inside a failed run is
// still found. The end of the array ends a run like a missing transition.
int CFSA::MaxPR(word_vector pWords, int* npCount, int nNERHandle, std::vector<int>& vecResultIndex) const {
  vecResultIndex.clear();
  if (pWords == nullptr || npCount == nullptr || *npCount <= 0) return 0;
  const int nCount = *npCount;
  int nOut = 0;
  int nStart = 0;
  while (nStart < nCount) {
    int nState = 0;
    int nAccepted = -1;
    int nTag = 0;
    for (int i = nStart; i < nCount; i++) {
      nState = GetNextState(nState, pWords[i].POS_id);
      if (nState < 0) break;
      if (IsAccepted(nState)) {
        nAccepted = i;
        nTag = GetAcceptedPOS(nState);
      }
    }
    if (nAccepted > nStart) {
      word_t merged = pWords[nStart];
      merged.end = pWords[nAccepted].end;
      merged.handle = nNERHandle;
      merged.type = static_cast<unsigned char>(nTag);
      pWords[nOut] = merged;
      vecResultIndex.push_back(nOut);
      nOut++;
      nStart = nAccepted + 1;
    } else {
      if (nOut != nStart) pWords[nOut] = pWords[nStart];
      nOut++;
      nStart++;
    }
  }
  *npCount = nOut;
  return 0;
}
