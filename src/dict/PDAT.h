// Static word-to-handle dictionary stored as a double array (base/check state table over a dense
// character alphabet). Words are added into a build tree, compiled once, then only read; the
// compiled table is saved to and loaded from ".pdat" files that every library shares, and its
// handles index every other table of the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TableMemory.h"

class CTableReader;

// A word with a count. Sorting puts the larger count first; a negative count marks a filter word.
struct _stTermFreq {
  std::string word;
  int freq = 0;

  _stTermFreq() = default;
  explicit _stTermFreq(const std::string& sWord) : word(sWord), freq(1) {}
  bool operator<(const _stTermFreq& other) const { return freq > other.freq; }
};

// A word counted in two dictionaries; sorting puts the larger total first.
struct _stSameTermFreq : public _stTermFreq {
  int freq2 = 0;
  int total_freq = 0;

  bool operator<(const _stSameTermFreq& other) const { return total_freq > other.total_freq; }
};

// One dictionary hit in a text: handle, byte offset, byte length and a weight (0 here).
struct _stTermPosition {
  int nHandle = -1;
  int iStartPos = -1;
  int nWordLen = -1;
  double weight = 0;
};

class CPDAT {
 public:
  // The file stores a cell of the state table as base, check, handle (12 bytes); an unused cell
  // is -1, -1, -1.
  // In memory a cell's base and check (read at every step of every walk) are kept apart from
  // its handle (read once per word found): 8-byte cells make the walks faster.
  struct unit {
    int32_t base;
    int32_t check;
  };

  // Node of the build tree. Children are kept in insertion order (a sibling chain), because the
  // order decides where the compiler places them.
  struct trie_elem {
    unsigned int node = 0;  // character code
    int child_count = 0;
    int first_child = -1;   // indices into the node pool
    int last_child = -1;
    int next_sibling = -1;
    int position = 0;       // cell index, set while compiling
    int check = 0;          // parent's cell index, set while compiling
    int handle = -1;        // handle of the word ending here, -1 none
  };

  // Mode 0: GBK, ASCII capitals folded; 1: bytes; 2: GBK with punctuation and full-width folding
  // and delimiter runs read as one code 9.
  explicit CPDAT(int nMode = 0);
  virtual ~CPDAT();
  CPDAT(const CPDAT&) = delete;
  CPDAT& operator=(const CPDAT&) = delete;

  // ---- building ----
  bool AddWordInit();
  int AddWord(const char* sWord, bool bStat = false);
  int AddWord(const char* sWord, int nHandle, bool bStat = false);
  int AddFilterWord(const char* sWord);
  int FindWord(const char* sWord);
  bool AddWordComplete();
  bool SetEmpty();
  bool IsEmpty() const;
  size_t GetItemCount() const { return m_nItemCount; }
  virtual int GetLowerBound() const { return m_nLowerBound; }
  int GetMode() const { return m_nMode; }

  // ---- lookup ----
  virtual int Find(const char* sWord) const;
  virtual int Find(const char* pWord, unsigned int nLen) const;
  int Find(int nCharCode) const;

  // ---- storage and text forms ----
  virtual bool Save(const char* sFilename) const;
  virtual bool Load(const char* sFilename);
  virtual int Import(const char* sFilename, CPDAT* pCoreDict = nullptr);
  bool Export(const char* sFilename) const;
  // Per handle, the character id (of this dictionary's character map) of the last character of a
  // word of two or more characters; -1 for one-character words and unused handles.
  std::vector<int> LastCharIds() const;

  virtual int AddTrie(const char* sWord) { return 1; }
  virtual void GetPos(char* sPOS, int nLen) {}

  // Compares the counts of two counting dictionaries still in their build phase; leaves both
  // count lists sorted (their last use).
  static void WordTermCompare(CPDAT* pDict1, CPDAT* pDict2, std::string& sSameResult, std::string& sDiff1,
                              std::string& sDiff2);

  // Code and byte length of the character at byte i, as read in this dictionary's mode.
  int GetCharCode(const char* sLine, int i, int nLineLen, int* nCharLen) const;
  // Whether bytes nStart..nEndPos of a text of nLen bytes may be a hit: not starting or ending
  // between two ASCII letters or between two ASCII digits.
  static bool IsValidString(const char* sLine, int nStart, int nEndPos, int nLen) {
    const auto* s = reinterpret_cast<const unsigned char*>(sLine);
    if (s == nullptr) return false;
    return !(nStart > 0 && nStart < nLen && AsciiJoined(s[nStart - 1], s[nStart])) &&
           !(nEndPos > 0 && nEndPos < nLen && AsciiJoined(s[nEndPos - 1], s[nEndPos]));
  }

  // ---- prefix scans (read-only; safe on a shared dictionary) ----
  int GetWords(const char* sLine, unsigned int** vecHandle, unsigned int** vecPosition, unsigned int* npMemorySize,
               unsigned int* npArrayCount, int nMinLength) const;
  virtual int GetMaxWord(const char* sLine, int* rtnHandle, bool* rtbBlankInculded) const;
  // A hint that GetWords will soon scan sLine: fetches the cell its second step reads, so that
  // scans of neighbouring positions wait for memory together rather than one after another.
  void PrefetchWords(const char* sLine) const;

  // ---- whole-text scans ----
  // Forward maximum matching into caller buffers (read-only on the dictionary).
  int MMSegment(const char* sLine, int** pIDList, int* pIDListSize, char** sResult, int* pResultSize,
                bool bSearchUsing, bool bInvalidStore, int nLengthLimit, char chSeperator) const;
  // The same into the object's result buffer (one thread per object).
  const char* MMSegment(const char* sLine, int nLengthLimit, char chSeperator);
  float FileSegment(const char* sSrcFilename, const char* sResultFile);
  const char* MMScan(const char* sLine, char** sResult, int* pResultSize, bool* p_bExist) const;
  const char* MMScan(const char* sLine, bool* p_bExist);
  const char* MMFullScan(const char* sLine);
  const char* MMScanPosition(const char* sLine, std::vector<_stTermPosition>& vstTermPosition,
                             int nVorskMode) const;

  // ---- counting ----
  size_t WordFreq(std::vector<std::string>& vecTerm);
  void ResetFreq();
  std::vector<_stTermFreq>& GetTopWordVector();
  const char* GetTopWords(int nTopCount);

 private:
  int BuildTRIE(const char* sWordO, int nHandle, bool bStat, bool bSearch);
  int FindChild(int nParent, unsigned int nCode) const;
  // The character ids of the path from nCell up to the first level, last character first.
  void CellPath(int nCell, std::vector<int>& path) const;
  int AppendChild(int nParent, unsigned int nCode);
  void FreeBuildTree();
  void GetCharMap();
  void EnsureCells(int nIndex);
  int NextFreeCell(int nIndex);
  void OccupyCell(int nIndex);
  void SetState(int nNode);
  int FirstFitBase(std::vector<int> ids, int nMinId, int nSkip);
  bool ParseImage(CTableReader& reader, const std::string& sName);
  bool GrowResult(size_t nBytes);
  // Writes bytes to a temporary file beside sTarget and renames it over sTarget.
  static bool WriteFileReplacing(const char* sTarget, const std::string& bytes);

  // Character at p (rem bytes left; a NUL byte also ends the text) in this dictionary's mode.
  inline int CodeAt(const unsigned char* p, size_t rem, int* pLen) const;
  // Whether two bytes are both ASCII letters or both ASCII digits.
  static bool AsciiJoined(unsigned char a, unsigned char b) {
    const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    return (letter(a) && letter(b)) || (digit(a) && digit(b));
  }
  int FoldMode2(const unsigned char* p, size_t rem, int nCode, int* pLen) const;
  // One step of a walk: the cell reached from next-base nBase with character id nId under
  // expected check nCheck, or -1.
  inline int Step(int nBase, int nId, int nCheck) const {
    const int cell = nBase + nId;
    if (nId < 0 || static_cast<unsigned>(cell) > static_cast<unsigned>(m_nLowerBound) || m_cells[cell].check != nCheck) {
      return -1;
    }
    return cell;
  }

  // Build tree: a node pool (index 0 is the root while building) and, for nodes with many
  // children, a hash from (parent, code) to child so that large fan-outs are found quickly.
  std::vector<trie_elem> m_nodes;
  std::unordered_map<uint64_t, int> m_childIndex;
  bool m_bHasTree = false;

  TableVector<unit> m_cells;       // the state table: m_nLength cells (empty before compiling)
  TableVector<int32_t> m_handles;  // handle of each cell
  int m_nLength = 0;
  int m_nLowerBound = 0;
  unsigned int m_nItemCount = 0;
  char* m_sResult = nullptr;
  int m_nResultLen = 0;
  std::vector<int32_t> m_charset;      // 65536 character ids, -1 unused
  int m_charsetSize = 0;
  std::vector<int32_t> m_charsetfreq;  // code counts kept from the last compile
  std::vector<int32_t> m_freq;         // code counts while words are added (empty: all 0)
  int m_LowerChar = 65536;
  int m_UpperChar = 0;
  std::vector<_stTermFreq> m_vecTermFreq;
  int m_nMode = 0;
  std::string m_sTopWords;
  bool m_bWordAddCompleted = false;

  // Compile-time helpers: the next free cell at or after an index (path-compressed), and one
  // bit per cell (set = used) to test 64 candidate bases at once.
  std::vector<int> m_nextFree;
  std::vector<uint64_t> m_usedBits;
};

inline int CPDAT::CodeAt(const unsigned char* p, size_t rem, int* pLen) const {
  const unsigned int c = p[0];
  if (m_nMode == 1) {
    *pLen = 1;
    return static_cast<int>(c);
  }
  if (c >= 0x80 && rem > 1 && p[1] != 0) {
    *pLen = 2;
    const int code = static_cast<int>((c << 8) | p[1]);
    return m_nMode == 2 ? FoldMode2(p, rem, code, pLen) : code;
  }
  *pLen = 1;
  if (m_nMode == 2) return FoldMode2(p, rem, static_cast<int>(c), pLen);
  return (c - 'A' < 26u) ? static_cast<int>(c + 32) : static_cast<int>(c);
}
