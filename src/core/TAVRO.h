// The core's calls: start and stop from a data directory, the worker pool that lets many client
// threads segment at once, and the processing calls the task libraries forward to.
//
// Threads: the core creates none; it serves its callers' threads. g_mutex (foundation) guards the
// start and stop flags, the processor table and the finer-segmentation path; the pool has its own
// mutex, and the two are never held together. TAVRO_Exit must not overlap any other call.
//
// Results: every text or record result is a fresh buffer registered with the owned-string pool
// (g_pBufManager): the caller never frees it, and it stays valid for at least 10000 further
// registrations or until TAVRO_Exit. A call on a stopped core registers nothing; text calls then
// return the shared empty text g_sLine (TAVRO_FinerSegment and TAVRO_GetEngWordOrign: null).
#pragma once

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "lexicon/LexiconTables.h"
#include "lexicon/ResultTypes.h"
#include "lexicon/UserDictAccess.h"

class CMainSystem;
struct ProcessorSharedTables;

// ---- Start and stop ----
// Starts the core from sInitDirPath + "/Data" (null or "": the current directory) for callers
// whose text is in encoding `encode` (-1 detect, 0 GBK, 1..4 through code tables, other: as 0).
// 1 when the core is active on return; 0 with the reason in the last-error text otherwise, and the
// core stays stopped so that a later start may try again.
int TAVRO_Init(const char* sInitDirPath = nullptr, int encode = 0, const char* sLicenceCode = nullptr);
// Stops the core and frees every table, processor, worker and returned string; 0 when not active.
bool TAVRO_Exit();
// The last-error text as a pooled copy (UTF-8 for encoding 1).
const char* TAVRO_GetLastErrorMsg();

// ---- Processing calls (each runs on a worker of its own) ----
const char* TAVRO_ParagraphProcess(const char* sParagraph, int bPOStagged = 1);
// Word records of a paragraph; *pResultCount gets their number. Inactive: null and 0; no records:
// a non-null empty array.
const result_t* TAVRO_ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict = true);
// Segments a file into a file; the processor's speed in KB/s, 0 on failure or when inactive.
double TAVRO_FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged = 1);
// JSON array of {"begin","end","pos","text"} in characters of the caller's text; "null" for a
// line without words. With bFineSegment each word's finer sub-words follow it with pos "".
const char* TAVRO_Tokenizer4IR(const char* sLine, bool bFineSegment = false);
// Finer sub-words of a word (forward maximum matching, pieces of at most 6 characters), each
// followed by one blank; "" when the word does not split. Null when inactive.
const char* TAVRO_FinerSegment(const char* sLine);
// Base form of an English word (went -> go), first capital lower-cased. Null when inactive.
const char* TAVRO_GetEngWordOrign(const char* sWord);

// Processor 0 (no worker, no lock: the pair must come from one thread): record count of a
// paragraph, then a copy of those records when nCount matches.
int TAVRO_GetParagraphProcessAWordCount(const char* sParagraph);
void TAVRO_ParagraphProcessAW(int nCount, result_t* result);

// Tag map (0..3) of every processor and of workers created later; returns 0 in every case.
int TAVRO_SetPOSmap(int nPOSmap);
// Smoothed unigram probability of a word in the caller's encoding.
double TAVRO_GetUniProb(const char* sWord);
// 1 when the core or the English dictionary has the word, else 0.
int TAVRO_IsWord(const char* sWord);
// 1 when the field or the user dictionary has the word (bAnsiCode: the word is GBK already).
int TAVRO_IsUserWord(const char* sWord, bool bAnsiCode = false);

// Keyword, new-word, fingerprint and frequency calls; defined with the keyword finder
// (TAVROTasks.cpp).
unsigned long TAVRO_FingerPrint(const char* sLine);
const char* TAVRO_WordFreqStat(const char* sText, bool bStopRemove = true);
const char* TAVRO_FileWordFreqStat(const char* sFilename, bool bStopRemove = true);
const char* TAVRO_GetKeyWords(const char* sLine, int nMaxKeyLimit = 50, int nFormat = 0);
const char* TAVRO_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit = 50, int nFormat = 0);
const char* TAVRO_GetNewWords(const char* sLine, int nMaxKeyLimit = 50, int nFormat = 0);
const char* TAVRO_GetFileNewWords(const char* sFilename, int nMaxKeyLimit = 50, int nFormat = 0);

// ---- User, field and blacklist dictionaries (UserDict.cpp, UserDictImport.cpp) ----
// Words are "word [tag]" in the caller's encoding (tag default "n").
// 1 added, 2 already there (its tag replaced); -1 for a null or empty word or one the dictionary
// cannot hold (a text of 1024 bytes or more, a tag of 40 or more); 0 when the core is not active
// or memory ran out. The first add creates the user dictionary when there is none.
int TAVRO_AddUserWord(const char* sWord);
// The deleted word's handle (trailing line ends and blanks ignored); -1 when it is not there, for a
// null word, without a user dictionary or when the core is not active.
int TAVRO_DelUsrWord(const char* sWord);
// Drops the user dictionary from memory (UserDict.pdat stays); 0 in every case.
int TAVRO_CleanUserWord();
// Writes the user dictionary to <data>/UserDict.pdat: 1 saved; 0 when the core is not active,
// there is no user dictionary, it holds no word or the file cannot be written. A failed save keeps
// the dictionary in memory and the file on disk as they were.
int TAVRO_SaveTheUsrDic();
// Rebuilds the field dictionary from a text file of "word [tag]" or "[word with blanks] [tag]"
// lines, keeping the words of the previous import unless bOverwite. The number of lines taken
// from the file; 0 on failure, when the previous field dictionary stays in force.
unsigned int TAVRO_ImportUserDict(const char* sFilenameO, bool bOverwite = false);
// Stores the tag blacklist ("#tag#tag#") when given, then rebuilds the keyword blacklist from the
// first token of each line of the file. The number of words read; 0 on failure (the previous
// blacklist stays in force) or for a null file name.
unsigned int TAVRO_ImportKeyBlackList(const char* sFilenameO, const char* sPOSBlacklist = nullptr);
// The word's tags with their frequencies ("/n/1500#/v/56#"); "" for an unknown word or without
// tagging; null when the core is not active.
const char* TAVRO_GetWordPOS(const char* sWordO);

// ---- Batch calls over processor 0 (TAVROBatch.cpp; no worker, no lock: one batch, one thread) ----
int TAVRO_NWI_Start();
unsigned long TAVRO_NWI_AddFile(const char* sFilename);
unsigned long TAVRO_NWI_AddMem(const char* sText);
int TAVRO_NWI_Complete();
const char* TAVRO_NWI_GetResult(int nFormat = 0);
const char* TAVRO_NWI_GetKeyWordResult(int nMaxKeyLimit = 50, int nFormat = 0);
// Adds the batch's new words to the user dictionary and saves it: the number of words the
// dictionary took, or 0 when the save failed (the words then stay in memory only) or the core is
// not active.
unsigned int TAVRO_NWI_Result2UserDict();

// ---- Text helpers of the core's calls (TAVROCalls.cpp) ----
// The caller's text in GBK (code translator, detection for encoding -1, else as given), a GBK text
// in the caller's encoding, and a pooled copy of a text (g_sLine when none can be registered).
std::string CallerToGbk(const char* s);
std::string GbkToCaller(const std::string& sGbk);
const char* PooledText(const std::string& s);

// ---- Core state ----
// Whether the core is active. g_bActive is read by every call without a lock, so it is only ever
// touched atomically (these two, and the start and stop under g_mutex).
bool CoreIsActive();
// The tables the core loaded at its start, which it hands to every processor it builds (their
// views, LexiconTables.h, are the tables in use). Empty while the core is stopped. The dictionaries
// that change while the core runs (user, field, blacklist, sentiment) are read through their views:
// the record takes them back only at the stop.
const LexiconTableSet& CoreTables();
// What every processor derives from those tables alike (ProcessorSharedTables), made once at the
// start, before any worker; empty while the core is stopped.
const ProcessorSharedTables& CoreSharedTables();

// ---- The worker pool ----
// A worker owns one processor, kept in slot GetHandle() of the processor table g_vecTAVRO. It is
// held by one caller at a time: GetActiveInstance claims it, SetAvailable(true) gives it back.
class CTAVRO {
 public:
  // With the core active: builds the worker's processor, selects the current tag map on it and
  // puts it into the first empty slot from 1 upward, growing the table by 5 slots when all are
  // taken. The new worker is free.
  CTAVRO();
  // With the core active, deletes the processor and empties its slot; during the stop the core
  // deletes the processors itself.
  ~CTAVRO();
  CTAVRO(const CTAVRO&) = delete;
  CTAVRO& operator=(const CTAVRO&) = delete;

  // false: claims the worker (fails when someone else holds it); true: releases it, which always
  // succeeds for a held worker. A release of a worker nobody holds changes nothing and gives false.
  bool SetAvailable(bool bAvailable);
  bool IsAvailable() const;
  unsigned int GetHandle() const { return m_nHandle; }
  // The worker's processor; null when the core is stopped or it has none.
  CMainSystem* GetProcessor() const;

  // Worker operations: the processor's answer, valid until its next call; the values in
  // brackets when the core is stopped or the worker has no processor.
  const char* ParagraphProcess(const char* sLine, int bPOStagged);                           // ""
  const result_t* ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict);  // null, 0
  // The records of ParagraphProcessA with only their start and length filled in
  // (CMainSystem::ProcessSpans), for callers that only place words.
  const result_t* ParagraphSpans(const char* sParagraph, int* pResultCount, bool bUserDict);     // null, 0
  void ParagraphProcessAW(int nCount, result_t* result);
  int GetParagraphProcessAWordCount(const char* sParagraph);                                 // 0
  double FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged);  // 0
  // Defined with the keyword finder (TAVROTasks.cpp).
  const char* WordFreqStat(const char* sLine, bool bStopRemove);
  const char* GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
  const char* GetFileKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
  const char* GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);
  const char* GetFileNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);

 private:
  friend CTAVRO* GetActiveInstance();
  bool TryClaim();  // takes a free worker; false when someone holds it
  // ParagraphProcessA, or ParagraphSpans when bSpansOnly.
  const result_t* Records(const char* sParagraph, int* pResultCount, bool bUserDict, bool bSpansOnly);
  unsigned int m_nHandle = 0;  // 0: no processor (slot 0 is processor 0, never a worker's)
  CMainSystem* m_pProcessor = nullptr;  // g_vecTAVRO[m_nHandle] while the worker lives
  std::atomic<bool> m_bAvailable{true};  // free (a worker beyond the fast ones)
  std::atomic<int> m_nFastIndex{-1};     // its bit in the pool's free mask, or -1
  std::atomic<int> m_nThreadCount{0};    // 1 while held
  std::string m_sScratch;               // converted text of ParagraphProcessA
};

// The pool, in order of creation; entries of workers deleted by TAVRO_Exit stay as null.
extern std::vector<CTAVRO*> g_vecWorker;

// The core's state (guarded by g_mutex): started, start under way, and the processor table of
// g_nCopyMemSize slots, whose slot 0 is processor 0 (g_pTAVRO) and the others the workers'.
extern bool g_bActive;
extern bool g_bInitStart;
extern unsigned int g_nCopyMemSize;
extern CMainSystem** g_vecTAVRO;
extern CMainSystem* g_pTAVRO;

// The first free worker of the pool, claimed for the caller, or a new one when every worker is
// held; null when the core is stopped. Release it with SetAvailable(true).
CTAVRO* GetActiveInstance();
// Number of workers (null entries included); for tests and diagnostics.
size_t GetWorkerCount();
// Deletes every worker and leaves its entry null (the stop; no other call may overlap it).
void DeleteWorkers();

// Runs op on a claimed worker and releases it afterwards, also when op runs out of memory: op's
// result, or `inactive` when no worker could be had. The whole run holds a DictCallHold, so that
// an import in the meantime changes the field dictionary and blacklists only between calls. op copies what it needs out of the worker's
// processor, which the next holder overwrites.
template <typename R, typename Op>
R RunOnWorker(R inactive, Op op) {
  DictCallHold tables;  // the whole call sees one field dictionary and one blacklist
  CTAVRO* pWorker = GetActiveInstance();
  if (pWorker == nullptr) return inactive;
  R result = inactive;
  try {
    result = op(*pWorker);
  } catch (const std::bad_alloc&) {
    result = inactive;
  }
  pWorker->SetAvailable(true);
  return result;
}
