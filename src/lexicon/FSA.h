// Deterministic automaton over tag ids: per state an accepting flag and the tag id given to a run
// accepted there, and a next state per (state, input). The person recogniser runs it over roles.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "lexicon/WordTypes.h"

class CPDAT;
class CPOS;

// Person roles the code gives a meaning (data/person/roles.map).
enum PersonRole : unsigned char { ROLE_SURNAME = 0, ROLE_GIVEN_FIRST = 1, ROLE_GIVEN_SECOND = 2, ROLE_GIVEN_SINGLE = 3,
                                  ROLE_GIVEN_WORD = 4 };

// Before merging: a two-character word right after a one-character surname (role S), given no
// name role of its own, takes the role of a whole given name (GG) when its first character is seen
// as a first or single given-name character and its second as a second or single one, a few times
// each (李 + 永寿, 王 + 生铁). sLine is the text the words' offsets point into.
void PromoteGivenNameWords(const char* sLine, word_vector pWords, int nCount, const CPOS& roles, const CPDAT& dict);

// After merging: a merged transliterated name (type TAG_PERSON_TRANSLIT after MaxPR) that spells a
// core word whose tag records show no person tag (索尼/nz; 乌干达, a country of the place lists)
// is that word again: its handle and the type its first word had before merging (vecTypes: start
// offset and type of each word of one or more bytes before merging, in order). Its index leaves
// vecMerged. Returns the number of words given back.
int KeepTaggedWords(const char* sLine, word_vector pWords, std::vector<int>& vecMerged,
                    const std::vector<std::pair<int, unsigned char>>& vecTypes, const CPDAT& dict, const CPOS& tags);

// After merging: a merged Chinese name (type TAG_PERSON) of three characters whose last character
// is a place-type suffix (kPlaceSuffixChar) that the person roles seldom show as the end of a given
// name (fewer than a few second or single given-name records: 镇, 村, 乡, but not 山 or 江) is a
// place (杨宋镇, 黄潭村): its handle becomes nPlaceHandle and its type ATOM_PLACE, and its index
// leaves vecMerged. Returns the number of such places.
int PlacesNamedAsPersons(const char* sLine, word_vector pWords, std::vector<int>& vecMerged, const CPOS& roles,
                         const CPDAT& dict, int nPlaceHandle);

class CFSA {
 public:
  struct _transitive {
    int state_to = -1;
  };

  // Input sets are tag ids (8 bits); state counts are kept within what a hand-written or
  // generated automaton can sensibly need.
  static constexpr int kMaxInputSetSize = 256;
  static constexpr int kMaxStateCount = 65536;

  CFSA();
  virtual ~CFSA();

  // Binary file: int32 input-set size I, state count S, S accepting flags, S tag ids, S x I next
  // states (-1 none). Load checks sizes, flags (0/1), tag ids (0..255) and next states (-1..S-1),
  // and keeps the old automaton when the file is bad.
  bool Load(const char* sFilename);
  bool Save(const char* sFilename);

  // Text form, line by line: 1 heading, 2 state count, 3 heading, 4 input-set size, 5 heading,
  // 6 accepting states, 7 heading, 8 one tag id per accepting state of line 6, 9 heading, then
  // "from input to" transitions. Entries and transitions out of range are logged and ignored.
  // False when the file cannot be opened or the sizes are missing or out of range.
  bool Import(const char* sFilename);
  // Writes the same layout, so an exported automaton imports back unchanged.
  bool Export(const char* sFilename) const;

  // Next state, or -1 when the state or input is out of range or there is no transition.
  int GetNextState(int nState, int nInput) const {
    if (nState < 0 || nState >= m_nStateCount || nInput < 0 || nInput >= m_nInputSetSize) return -1;
    return m_pTransData[static_cast<size_t>(nState) * m_nInputSetSize + nInput].state_to;
  }
  bool IsAccepted(int nState) const {
    return nState >= 0 && nState < m_nStateCount && m_pStateAccepted[static_cast<size_t>(nState)] == 1;
  }
  int GetAcceptedPOS(int nState) const {
    return nState >= 0 && nState < m_nStateCount ? m_pPosIdAccepted[static_cast<size_t>(nState)] : 0;
  }
  int GetStateCount() const { return m_nStateCount; }

  // Person runs (FSAMaxPR.cpp): runs the automaton over the POS_id (roles) of the *npCount words
  // and merges each longest accepted run of two or more words into one word with handle
  // nNERHandle and type = the accepting state's tag id; later words move down and *npCount is
  // lowered. vecResultIndex receives the positions of the merged words. Returns 0.
  int MaxPR(word_vector pWords, int* npCount, int nNERHandle, std::vector<int>& vecResultIndex) const;
  int GetInputSetSize() const { return m_nInputSetSize; }

 protected:
  int m_nStateCount = 0;
  std::vector<int> m_pStateAccepted;
  std::vector<int> m_pPosIdAccepted;
  int m_nInputSetSize = 0;
  std::vector<_transitive> m_pTransData;  // S x I, state by state
};
