// The processor's side of the shared user and field dictionaries and of the keyword blacklist:
// lookups as a reader, learning as a writer. Readers run together; a writer (a learned name here,
// the core's add, delete, clean and save calls, the field-dictionary and blacklist imports) runs
// alone. The core's dictionary management takes UserDictWriteGuard around every change of
// g_pUserDict, g_pFieldDict, g_pFieldPOS, g_pKeyBlackList and g_pKeyPOSBlacklist, and frees a
// replaced table only after leaving the writer section: a reader keeps the table it started with
// until it leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/SpreadSharedMutex.h"
#include "dict/Trie.h"

// Lookups take it for every output word on every segmenting thread: its readers are spread so that
// threads segmenting side by side do not pass one lock word between them.
CSpreadSharedMutex& UserDictMutex();

// One answer, one set of tables: every core call that may read the field dictionary or the
// blacklists holds a DictCallHold for its whole run (the worker calls, the batch calls), and the
// imports put new tables in place inside a DictTablesChange, which waits for the calls under way
// to end and holds new ones back until the tables are swapped (a waiting change goes first, so
// steady calls cannot starve it). A lookup in the middle of a call thus never meets a table that
// another import put in after the call began. Holds nest on one thread; a thread that holds one
// must not start a change.
class DictCallHold {
 public:
  DictCallHold();
  ~DictCallHold();
  DictCallHold(const DictCallHold&) = delete;
  DictCallHold& operator=(const DictCallHold&) = delete;
};
class DictTablesChange {
 public:
  DictTablesChange();
  ~DictTablesChange();
  DictTablesChange(const DictTablesChange&) = delete;
  DictTablesChange& operator=(const DictTablesChange&) = delete;
};

class UserDictReadGuard {
 public:
  UserDictReadGuard() { UserDictMutex().lock_shared(); }
  ~UserDictReadGuard() { UserDictMutex().unlock_shared(); }
  UserDictReadGuard(const UserDictReadGuard&) = delete;
  UserDictReadGuard& operator=(const UserDictReadGuard&) = delete;
};

class UserDictWriteGuard {
 public:
  UserDictWriteGuard() { UserDictMutex().lock(); }
  ~UserDictWriteGuard() { UserDictMutex().unlock(); }
  UserDictWriteGuard(const UserDictWriteGuard&) = delete;
  UserDictWriteGuard& operator=(const UserDictWriteGuard&) = delete;
};

// Longest user-dictionary word at the start of sLine: its byte length (0 when none or when there
// is no user dictionary), its handle and its tag text (sPos holds nPosSize bytes, always
// terminated). Takes the reader section itself.
int UserDictMaxWord(const char* sLine, int* pHandle, char* sPos, size_t nPosSize);
// Whether the user dictionary holds the first blank-separated token of sWord (reader section).
bool UserDictHas(const char* sWord);
// Whether there is a user dictionary (reader section: the core may create or drop it meanwhile).
bool UserDictExists();

// Makes p the user dictionary of the core and of every processor, in one step under the core
// mutex. The caller holds the writer section.
void UserDictHandOver(CTrie* p);
// The user dictionary a change is made in (the caller holds the writer section): created when
// there is none, with the words of the data directory's UserDict.pdat when no call has read that
// file yet (the start ran with UserDict off, or found no file then). Null when memory ran out or
// the file is there but cannot be read: the change is refused (last-error text set), since a save
// would then drop the file's words.
CTrie* UserDictForChange();

// Learns "word tag" into the user dictionary, creating it when there is none: 0 when the word is
// there already (or cannot be added), else the trie's result for a new word. A writer.
int AddUserWordO(const char* sWord);
// Adds (AddTrie, not whole word) or deletes a user word (the dictionary prepared as for any
// change); 0 and -1 when there is no dictionary.
int UserDictAdd(const char* sWord);
int UserDictDelete(const char* sWord);

// Words that the segmentation on one thread takes as user words beside the shared user
// dictionary, without changing it: while an overlay lives, this thread's lookups (DictMaxWords,
// FieldOrUserDictExists and the atom stage's priority words) answer as if its words had been added
// to the user dictionary with tag "n" (a word the dictionary holds keeps its own tag and handle).
// Other threads never see it, so calls with overlays of their own run side by side as readers.
// Made and ended on the same thread; one at a time per thread.
class UserWordOverlay {
 public:
  // The words: their first blank-separated token, as the user dictionary takes a line.
  explicit UserWordOverlay(const std::vector<std::string_view>& vecWords);
  // A word as its character codes (as the trie keys it: CTrie::CharCode), at least one.
  struct Codes {
    const unsigned int* pCodes;
    unsigned nLen;
  };
  // The words as codes that the caller keeps for the overlay's life (AppendWordCodes made them):
  // a caller that takes the same words again and again makes their codes once.
  explicit UserWordOverlay(const std::vector<Codes>& vecWords);
  // Appends the codes of a word as the overlay takes it (its first blank-separated token; nothing
  // for a word the user dictionary would not take: 1022 bytes or more): how many.
  static size_t AppendWordCodes(std::string_view sWord, std::vector<unsigned int>& vecCodes);
  ~UserWordOverlay();
  UserWordOverlay(const UserWordOverlay&) = delete;
  UserWordOverlay& operator=(const UserWordOverlay&) = delete;

  // The overlay of this thread, or null.
  static const UserWordOverlay* Current();
  bool Empty() const { return m_vecWords.empty(); }
  // Byte length of the longest overlay word at the start of sLine (0 when none) and its place
  // among the words given (-1 when none).
  int MaxWord(const char* sLine, int* pIndex) const;
  // Whether an overlay word may start at sLine: some word's first code shares the bucket of the
  // line's first code. False means MaxWord finds none.
  bool MayStart(const char* sLine) const {
    if (sLine == nullptr) return false;
    size_t nFirstLen = 0;
    return HasBucket(CTrie::CharCode(reinterpret_cast<const unsigned char*>(sLine), 0, SIZE_MAX, &nFirstLen) %
                     kFirstCodeBits);
  }
  // Merges the overlay into a user-dictionary lookup at sLine (nUserLen, hUser, sUserPOS as the
  // shared dictionary answered; nUserLen 0 for none): the longer word wins, the dictionary's on a
  // tie. An overlay word's handle follows the dictionary's handles (nBound: the handles given out).
  // The first code's test is made here, so that most places cost no call.
  void Merge(const char* sLine, int nBound, int& nUserLen, int& hUser, char* sUserPOS, size_t nPosSize) const {
    if (sLine == nullptr) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sLine);
    size_t nFirstLen = 0;
    const unsigned int nFirst = CTrie::CharCode(bytes, 0, SIZE_MAX, &nFirstLen);
    if (HasBucket(nFirst % kFirstCodeBits)) MergeFrom(bytes, nFirst, nFirstLen, nBound, nUserLen, hUser, sUserPOS, nPosSize);
  }

 private:
  void Build(const std::vector<Codes>& vecWords);
  // MaxWord and Merge once the line's first code (nFirst, nFirstLen bytes) has passed the bucket
  // test.
  int MaxWordFrom(const unsigned char* bytes, unsigned int nFirst, size_t nFirstLen, int* pIndex) const;
  void MergeFrom(const unsigned char* bytes, unsigned int nFirst, size_t nFirstLen, int nBound, int& nUserLen,
                 int& hUser, char* sUserPOS, size_t nPosSize) const;
  // The words sorted by the bucket of their first code, then by that code, each with its codes
  // and its place among the words given.
  struct Word {
    const unsigned int* pCodes;
    unsigned nLen;
    int nOrder;
    uint32_t nKey;  // the first code's bucket, then the code
  };
  std::vector<unsigned int> m_vecCodes;  // the codes of words given as text
  std::vector<Word> m_vecWords;
  // The buckets of first codes (the code modulo kFirstCodeBits; a letter's code is its lower
  // case, as the line's first code is taken): whether a word starts in the bucket, and where the
  // first of them stands in m_vecWords (set only for buckets that have words).
  static constexpr unsigned kFirstCodeBits = 4096;
  uint64_t m_firstCodes[kFirstCodeBits / 64] = {};
  unsigned m_bucketStart[kFirstCodeBits];
  bool HasBucket(unsigned int nBucket) const { return (m_firstCodes[nBucket / 64] >> (nBucket % 64) & 1u) != 0; }
  const UserWordOverlay* m_pOuter;
};

// Tag text of a field-dictionary word (its entry in g_pFieldPOS); "" when there is none. The
// caller holds the reader section for as long as it uses the text.
const char* FieldDictPOS(int nHandle);

// The longest field-dictionary and user-dictionary words at the start of a line, both looked up in
// one reader section, with their tag texts copied out.
struct DictMatch {
  int nFieldLen = 0;  // the field dictionary's answer (0 or less: none, or no field dictionary)
  int hField = -1;
  bool bFieldBlank = false;  // the field word holds a blank
  char sFieldPOS[40] = "";
  int nUserLen = 0;  // 0 when none
  int hUser = -1;
  char sUserPOS[40] = "";
};
void DictMaxWords(const char* sLine, DictMatch& match);
// DictMaxWords for a line that is looked up in an overlay alone (LineDicts::kOverlayOnly when the
// line began): the overlay's words, without a reader section.
void OverlayMaxWords(const UserWordOverlay& overlay, const char* sLine, DictMatch& match);
// Whether there is a field or a user dictionary (reader section).
bool FieldOrUserDictExists();
// The dictionaries a line's words are looked up in, as they stand now (reader section): none, this
// thread's overlay alone (no field or user dictionary), or the shared ones (and the overlay).
enum class LineDicts { kNone, kOverlayOnly, kShared };
LineDicts LineDictsInUse();
// Whether the field dictionary holds the word; its tag text copied into sPos (nPosSize bytes,
// always terminated) when sPos is not null (reader section).
bool FieldDictFind(const char* sWord, char* sPos = nullptr, size_t nPosSize = 0);
// Whether the keyword blacklist holds the word (reader section).
bool KeyBlackListHas(const char* sWord);
// Whether the tag blacklist text holds sPOS between '#' marks (reader section).
bool KeyPOSBlackListed(const std::string& sPOS);
