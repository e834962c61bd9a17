// The road of one GBK line through the segmenter: piece by piece (a piece ends at a sentence end),
// atoms and word graph, the best path, person roles and the person automaton, then tags. The
// processor (CMainSystem::ProcessAtom) and the corpus road (CSegPipeline) both walk lines with it.
#pragma once

#include <vector>

#include "lexicon/WordTypes.h"

class CPreProcess;
class CSegment;
class CHMMTagger;
class CFSA;
class CPDAT;
class CPOS;

// Default role of the person-role tagger: a word without role records (role O of the role map).
constexpr int kPersonRoleOther = 22;

// Organisation roles (data/organization/roles.map): the first, a middle and the last word of a name
// of two or more words, a name that is one word, the sentence markers and any other word (the
// default). A run B M* E becomes one organisation word.
enum OrgRole { ORG_ROLE_FIRST = 0, ORG_ROLE_MIDDLE = 1, ORG_ROLE_LAST = 2, ORG_ROLE_WHOLE = 3, ORG_ROLE_BOS = 20,
               ORG_ROLE_EOS = 21, ORG_ROLE_OTHER = 22 };

// The stages of a road; a null stage is left out (no path: the atoms are the words; no role tagger
// or automaton: no person roles; no tagger: no tags).
struct LineRoad {
  CPreProcess* pPreProcess = nullptr;
  CSegment* pSegment = nullptr;
  CHMMTagger* pRoleTagger = nullptr;
  CFSA* pPersonFSA = nullptr;
  CHMMTagger* pTagger = nullptr;
  // Organisation roles (a tagger with person-word tags off) and its work copy of the words: when
  // both are set, role runs of organisation names become one word each, before the tags.
  CHMMTagger* pOrgTagger = nullptr;
  std::vector<word_t>* pOrgScratch = nullptr;
  std::vector<int>* pMerged = nullptr;  // person runs merged by the automaton
  // Given-name words before the automaton (PromoteGivenNameWords) when both are set.
  const CPOS* pPersonRoles = nullptr;
  const CPDAT* pCoreDict = nullptr;
  // Merged person words are marked as the tagger marks them (type ATOM_PERSON, the person tag)
  // also when no tags are given, so that the output rules see the same words.
  bool bMarkMergedPersons = false;
};

// Blanks between pieces: blank, tab, CR and LF.
inline bool IsRoadBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Joins the role runs of organisation names among the nCount words of a path (markers included):
// the roles come from pOrgTagger over a copy (vecScratch), and each run first, middle..., last
// becomes one word of type ATOM_ORGANIZATION, handle 未##团 and tag TAG_ORGANIZATION. Returns the
// number of names joined; nCount becomes the new word count.
int JoinOrganizations(CHMMTagger& orgTagger, word_vector pWords, int& nCount, std::vector<word_t>& vecScratch);

// The piece of sLine (nLen bytes) at nPos through the stages (person roles when bPerson, tags when bTag):
// returns the position after the piece; pWords and nCount are the piece's words, the sentence
// markers included (nCount 0 when the piece had no atoms). Valid until the next piece.
int RoadPiece(const LineRoad& road, const char* sLine, int nLen, int nPos, bool bPerson, bool bTag,
              word_vector& pWords, int& nCount);

// Walks the whole line (nLen bytes): each run of blanks goes to onBlank(start, end), the words of
// each piece to onWords(pWords, nCount).
template <typename OnBlank, typename OnWords>
void WalkLine(const LineRoad& road, const char* sLine, int nLen, bool bPerson, bool bTag, OnBlank onBlank,
              OnWords onWords) {
  int nPos = 0;
  while (nPos < nLen) {
    if (IsRoadBlank(sLine[nPos])) {
      const int nStart = nPos;
      while (nPos < nLen && IsRoadBlank(sLine[nPos])) ++nPos;
      onBlank(nStart, nPos);
      continue;
    }
    word_vector pWords = nullptr;
    int nCount = 0;
    const int nNext = RoadPiece(road, sLine, nLen, nPos, bPerson, bTag, pWords, nCount);
    if (nCount > 0) onWords(pWords, nCount);
    nPos = nNext > nPos ? nNext : nPos + 1;
  }
}
