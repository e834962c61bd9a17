// The road of one GBK line through the segmenter: piece by piece (a piece ends at a sentence end),
// atoms and word graph, the best path, person roles and the person automaton, then tags. The
// processor (CMainSystem::ProcessAtom) and the corpus road (CSegPipeline) both walk lines with it.
#pragma once

#include <memory>
#include <vector>

#include "lexicon/WordTypes.h"
#include "segmenter/HMMTagger.h"

class CPreProcess;
class CContextStat;
class CSegment;
class CHMMTagger;
class CFSA;
class CPDAT;
class CPOS;

// Default role of the person-role tagger: a word without role records (role O of the role map).
constexpr int kPersonRoleOther = 22;

// Organisation roles (data/organization/roles.map): the first, a middle and the last word of an
// organisation name of two or more words, a name that is one word, the same three for a place name
// of several words (香港 特别 行政区), the sentence markers and any other word (the default). A run
// B M* E becomes one organisation word, a run PB PM* PE one place word.
enum OrgRole { ORG_ROLE_FIRST = 0, ORG_ROLE_MIDDLE = 1, ORG_ROLE_LAST = 2, ORG_ROLE_WHOLE = 3,
               PLACE_ROLE_FIRST = 4, PLACE_ROLE_MIDDLE = 5, PLACE_ROLE_LAST = 6, ORG_ROLE_BOS = 20,
               ORG_ROLE_EOS = 21, ORG_ROLE_OTHER = 22 };

// The stages of a road; a null stage is left out (no path: the atoms are the words; no role tagger
// or automaton: no person roles; no tagger: no tags).
struct LineRoad {
  CPreProcess* pPreProcess = nullptr;
  CSegment* pSegment = nullptr;
  CHMMTagger* pRoleTagger = nullptr;
  CFSA* pPersonFSA = nullptr;
  CHMMTagger* pTagger = nullptr;
  // Organisation and place names of several words become one word each, before the tags.
  class COrgJoiner* pOrgJoiner = nullptr;
  std::vector<int>* pMerged = nullptr;  // person runs merged by the automaton
  // Given-name words before the automaton (PromoteGivenNameWords) when both are set.
  const CPOS* pPersonRoles = nullptr;
  const CPDAT* pCoreDict = nullptr;
  // With pCoreDict: a merged transliterated name that spells a core word these tags never show as
  // a person is that word again (KeepTaggedWords: 索尼/nz, 马里兰/ns). With pPersonRoles too, a
  // merged three-character name ending in a place-type character that never ends given names is a
  // place word (PlacesNamedAsPersons: 杨宋镇, 黄潭村).
  const CPOS* pCoreTags = nullptr;
  // Merged person words are marked as the tagger marks them (type ATOM_PERSON, the person tag)
  // also when no tags are given, so that the output rules see the same words.
  bool bMarkMergedPersons = false;
};

// Blanks between pieces: blank, tab, CR and LF.
inline bool IsRoadBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What the organisation stage reads of its role records, per word handle: whether a word may end a
// name, heads an organisation after a place, ends place names (see COrgJoiner::JoinTagged). They
// are derived from the role table (and the core dictionary's last characters) alone, so one set
// serves every joiner built on the same tables: the processors share the set their tables give.
class COrgJoinerTables {
 public:
  // pLastChars (optional): per word handle, an id of the last character of a word of two or more
  // characters, -1 for others (CPDAT::LastCharIds of the core dictionary); with it, words the
  // training text rarely showed may end an organisation name by their last character.
  COrgJoinerTables(const CPOS* pRoles, const std::vector<int>* pLastChars);

  bool EndsPlaces(int h) const {
    return h >= 0 && static_cast<size_t>(h) < m_vecPlaceEnds.size() && m_vecPlaceEnds[static_cast<size_t>(h)];
  }
  bool IsHead(int h) const { return h >= 0 && static_cast<size_t>(h) < m_vecHeads.size() && m_vecHeads[static_cast<size_t>(h)]; }

  bool IsSuffixHead(int h) const {
    return h >= 0 && static_cast<size_t>(h) < m_vecSuffixHeads.size() && m_vecSuffixHeads[static_cast<size_t>(h)];
  }

  bool MayEnd(int h) const { return h >= 0 && static_cast<size_t>(h) < m_vecEnds.size() && m_vecEnds[static_cast<size_t>(h)]; }

 private:
  std::vector<bool> m_vecEnds;  // per handle: has a last-word role record
  std::vector<bool> m_vecPlaceEnds;  // per handle: often the last word of a place name of several words
  std::vector<bool> m_vecHeads;  // per handle: mostly the last word of the organisation names it stands in
  std::vector<bool> m_vecSuffixHeads;  // per handle: rarely seen, and its last character ends organisation names
};

// The organisation stage of a road: role runs of organisation and place names among the words of
// a path become one word each. The roles come from a role tagger (person-word tags off) over a copy
// of the words, and only for paths holding a word that may end a name (one with a last-word role
// record): most paths hold none, and they cost a scan.
class COrgJoiner {
 public:
  // With tables of its own, made from pRoles and pLastChars (as COrgJoinerTables).
  COrgJoiner(CPOS* pRoles, CContextStat* pContext, double dTotalItemCount,
             const std::vector<int>* pLastChars = nullptr);
  // With shared tables, made from the same pRoles (not null).
  COrgJoiner(CPOS* pRoles, CContextStat* pContext, double dTotalItemCount,
             std::shared_ptr<const COrgJoinerTables> pTables);
  COrgJoiner(const COrgJoiner&) = delete;
  COrgJoiner& operator=(const COrgJoiner&) = delete;

  // Joins the runs among the nCount words of pWords (markers included): each run first,
  // middle..., last becomes one word, of type ATOM_ORGANIZATION, handle 未##团 and tag
  // TAG_ORGANIZATION, or of type ATOM_PLACE, handle 未##地 and tag TAG_PLACE. Returns the number of
  // names joined; nCount becomes the new word count.
  int Join(word_vector pWords, int& nCount);

  // After the tags: a place word followed by a word that mostly ends an organisation name when it
  // stands in one (a last-word share of its role records of 0.1 or more, from 3 records: 政府,
  // 能源部, 举重队), directly or after up to three noun-like words (浙江 上风 集团), becomes one organisation
  // word with them (so does a word the training text showed at most twice whose last character
  // ends the organisation names of the words that end in it, by their role records, in 10% of their
  // records or more, from 3: 风机厂, 时报社, 检验所); then JoinPlacesBeforeOrganizations; then a place followed by a word that
  // ends place names of several words (a last-word share of its role records of 0.1 or more, from
  // 3: 地区, 半岛, 公园) becomes one place word with it. Returns the number of joins.
  int JoinTagged(word_vector pWords, int& nCount) const;

 private:
  bool EndsPlaces(int h) const { return m_pTables->EndsPlaces(h); }
  bool IsHead(int h) const { return m_pTables->IsHead(h); }
  bool IsSuffixHead(int h) const { return m_pTables->IsSuffixHead(h); }
  bool MayEnd(int h) const { return m_pTables->MayEnd(h); }

  CHMMTagger m_tagger;
  std::shared_ptr<const COrgJoinerTables> m_pTables;
  std::vector<word_t> m_vecScratch;
};

// A place word followed by an organisation word (by their tags: 美国/ns 国务院/nt, 浙江/ns 富润集团/nt)
// becomes one organisation word, of type ATOM_ORGANIZATION and handle 未##团; a run of places before
// an organisation joins it whole. Runs after the tagger on the road of the organisation stage (the
// join needs the tags: without tagging the words stay apart). Returns the number of joins; nCount
// becomes the new word count.
int JoinPlacesBeforeOrganizations(word_vector pWords, int& nCount);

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
