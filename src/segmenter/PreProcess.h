// Atom stage and word graph: cuts one piece of a GBK line (up to a sentence end) into atoms, then
// lists for every atom the longer core-dictionary words that start there and end on an atom end.
#pragma once

#include <string>
#include <vector>

#include "WordTypes.h"

class CCharset;
class CPDAT;
class CTrie;

class CPreProcess {
 public:
  CPreProcess(CCharset* pCharset, CPDAT* pCoreDict, CTrie* pUserDict);
  virtual ~CPreProcess();
  CPreProcess(const CPreProcess&) = delete;
  CPreProcess& operator=(const CPreProcess&) = delete;

  // Atoms and word graph of the piece of sLine (NUL-terminated GBK) that starts at byte nStart;
  // returns the position just past the piece. A piece without atoms leaves the graph as it was.
  // nLineLen is sLine's length when the caller knows it (-1: measured here). The graph's cell c
  // holds the words that start at byte nStart + c - 1 (cell 0 the start marker, which stands at
  // nStart), so its size follows the piece, not its place in the line.
  const char* FullSegment(const char* sLine, int nStart, int nLineLen = -1);
  // Texts of the atoms of the first piece of sLine, markers and blanks left out, and with
  // bStopRemove also atoms of types 0 to 6. Replaces vecChar; returns its size.
  size_t GetCharVector(const char* sLine, std::vector<std::string>& vecChar, bool bStopRemove);
  bool SetUserDict(CTrie* pUserDict) {
    m_pUserDict = pUserDict;
    return true;
  }

  // Results of the last call, valid until the next FullSegment or GetCharVector: the atoms (start
  // marker first, end marker last), and the graph cells with their word counts.
  word_vector m_pAtom = nullptr;
  int m_nAtomSize = 0;
  word_graph m_pWordGraph = nullptr;
  int* m_pWordCounter = nullptr;
  int m_nGraphLength = 0;

 protected:
  const char* AtomSegment(const char* sLine, int nStart, int nLineLen = -1);
  // Whether some atom after atom nIndex ends exactly nLen bytes after atom nIndex's start.
  bool IsValidPosition(int nIndex, int nLen) const;

  CCharset* m_pCharset;
  CPDAT* m_pCoreDict;
  CTrie* m_pUserDict;

  // Candidate buffers of the dictionary scan (realloc'd by CPDAT::GetWords; they only grow).
  unsigned int* m_pVecCandidateHandle = nullptr;
  unsigned int* m_pVecCandidatePosition = nullptr;
  unsigned int m_nCadidateSize = 10;

 private:
  // Storage behind the public pointers; reused from piece to piece so that a line costs no
  // allocation once the buffers have grown to its size.
  std::vector<word_t> m_vecAtoms;
  std::vector<word_t> m_vecGraphWords;  // every graph word, cell by cell
  std::vector<int> m_vecCellFirst;      // index of each cell's first word in m_vecGraphWords
  std::vector<word_t*> m_vecCells;
  std::vector<int> m_vecCounters;
};
