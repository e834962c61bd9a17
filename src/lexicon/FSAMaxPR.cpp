// Merging of person-name runs: the automaton of CFSA read over the role tags of a path.
#include "lexicon/FSA.h"

#include <algorithm>

#include "dict/PDAT.h"
#include "lexicon/POS.h"
#include "lexicon/TagIds.h"
#include "text/CharClass.h"
#include "text/GbkSets.h"

namespace {

// Role records a character needs to count as a given-name character here. (Chosen on the corpus's
// training days, tables of 1-20 January measured on 21-27: person F 0.8430 without the promotion,
// 0.8529 with any record, 0.8536 from 3, 0.8505 from 10.)
const int kMinGivenRoleCount = 3;

// Whether the character at p (two bytes) has enough records of two person roles together.
bool HasRole(const char* p, const CPOS& roles, const CPDAT& dict, unsigned char r1, unsigned char r2) {
  const int h = dict.Find(p, 2);
  return h >= 0 && (roles.GetPOSFreq(h, r1) + roles.GetPOSFreq(h, r2) >= kMinGivenRoleCount);
}

}  // namespace

void PromoteGivenNameWords(const char* sLine, word_vector pWords, int nCount, const CPOS& roles, const CPDAT& dict) {
  if (sLine == nullptr || pWords == nullptr) return;
  for (int i = 0; i + 1 < nCount; i++) {
    const word_t& s = pWords[i];
    word_t& g = pWords[i + 1];
    if (s.POS_id != ROLE_SURNAME || s.end - s.start != 2 || g.end - g.start != 4 || g.start != s.end) continue;
    if (g.POS_id <= ROLE_GIVEN_WORD) continue;  // a name part already
    if (static_cast<unsigned char>(sLine[g.start]) < 0x80 || static_cast<unsigned char>(sLine[g.start + 2]) < 0x80) continue;
    if (HasRole(sLine + g.start, roles, dict, ROLE_GIVEN_FIRST, ROLE_GIVEN_SINGLE) &&
        HasRole(sLine + g.start + 2, roles, dict, ROLE_GIVEN_SECOND, ROLE_GIVEN_SINGLE)) {
      g.POS_id = ROLE_GIVEN_WORD;
    }
  }
}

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

int KeepTaggedWords(const char* sLine, word_vector pWords, std::vector<int>& vecMerged,
                    const std::vector<std::pair<int, unsigned char>>& vecTypes, const CPDAT& dict, const CPOS& tags) {
  if (sLine == nullptr || pWords == nullptr) return 0;
  int nKept = 0;
  size_t nOut = 0;
  for (const int k : vecMerged) {
    word_t& w = pWords[k];
    // (Chosen on 21-27 January with tables of 1-20: person F 0.8611 to 0.8615, place F unchanged;
    // Chinese names too: 0.8616, place F 0.8953.)
    const int h = w.type == TAG_PERSON_TRANSLIT ? dict.Find(sLine + w.start, static_cast<unsigned int>(w.end - w.start)) : -1;
    int n = 0;
    const POS_info* p = h >= 0 ? tags.GetPOS(h, &n) : nullptr;
    bool bPerson = p == nullptr || n == 0;
    for (int r = 0; !bPerson && r < n; ++r) {
      bPerson = p[r].POS_id == TAG_PERSON || p[r].POS_id == TAG_PERSON_TRANSLIT || p[r].POS_id == TAG_PERSON_JAPANESE;
    }
    if (bPerson) {
      vecMerged[nOut++] = k;
      continue;
    }
    auto it = std::lower_bound(vecTypes.begin(), vecTypes.end(), std::make_pair(w.start, static_cast<unsigned char>(0)));
    w.handle = h;
    if (it != vecTypes.end() && it->first == w.start) w.type = it->second;
    ++nKept;
  }
  vecMerged.resize(nOut);
  return nKept;
}

int PlacesNamedAsPersons(const char* sLine, word_vector pWords, std::vector<int>& vecMerged, const CPOS& roles,
                         const CPDAT& dict, int nPlaceHandle) {
  if (sLine == nullptr || pWords == nullptr) return 0;
  int nPlaces = 0;
  size_t nOut = 0;
  for (const int k : vecMerged) {
    word_t& w = pWords[k];
    const char* pLast = sLine + w.end - 2;
    const char last[3] = {pLast[0], pLast[1], 0};
    if (w.type == TAG_PERSON && w.end - w.start == 6 && static_cast<unsigned char>(last[0]) >= 0x80 &&
        CC_Find(gbk::kPlaceSuffixChar, last) && !HasRole(pLast, roles, dict, ROLE_GIVEN_SECOND, ROLE_GIVEN_SINGLE)) {
      w.handle = nPlaceHandle;
      w.type = ATOM_PLACE;
      ++nPlaces;
      continue;
    }
    vecMerged[nOut++] = k;
  }
  vecMerged.resize(nOut);
  return nPlaces;
}
