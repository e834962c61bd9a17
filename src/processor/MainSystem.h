// One segmentation processor: turns a text (GBK, or the caller's encoding at the edges) into
// tagged words, as a text or as 64-byte word records. It owns its working objects and buffers
// and reads the tables the core shares between all processors (ProcessorGlobals.h). One thread
// uses a processor at a time; different processors run at the same time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lexicon/ResultTypes.h"
#include "lexicon/WordTypes.h"

class CPreProcess;
class CSegment;
class CHMMTagger;
class COrgJoiner;
class CEnglish;
class CKeyWordFinder;
class CTrie;
class CWordList;
class CPDAT;
class CPOS;
struct _tWordAV;
struct LexiconTableSet;

class COrgJoinerTables;

// What every processor over one record of tables derives from it alike: the organisation stage's
// per-word tables (one walk of the role table and of the core dictionary). The core makes them once
// at its start, before any worker, and hands them to each processor it builds, which reads them
// only; a processor given none makes its own.
struct ProcessorSharedTables {
  std::shared_ptr<const COrgJoinerTables> pOrgJoiner;  // null: organisation names off or not loaded

  // Made from the tables under the switches in force (g_bNEROrganization).
  static ProcessorSharedTables Make(const LexiconTableSet& tables);
};

class CMainSystem {
 public:
  // A processor over the tables in use.
  CMainSystem();
  // A processor over the given tables (the core hands down the record it loaded), with what pShared
  // derived from them (null: made here).
  explicit CMainSystem(const LexiconTableSet& tables, const ProcessorSharedTables* pShared = nullptr);
  virtual ~CMainSystem();
  CMainSystem(const CMainSystem&) = delete;
  CMainSystem& operator=(const CMainSystem&) = delete;

  // False when a working object could not be built; every call then answers "" or 0.
  bool IsValid() const { return m_bValid; }

  // Tagged (bPOStagged, when the tagger is on) or plain text of a text in the caller's encoding,
  // in that encoding. Never null; valid until the next call on this processor.
  const char* Process(const char* sLineOrig, int bPOStagged = 1, bool bUserDict = true);
  // Receives a text answer in runs, in text order.
  using TextSink = std::function<void(const char* s, size_t n)>;
  // The text Process(sLineOrig, bPOStagged, bUserDict) answers, handed to sink in runs that joined
  // are that answer. A long text's answer is handed on a piece at a time (converted back in runs of
  // pieces), so that it is never held whole; a short text's comes as one run.
  void ProcessText(const char* sLineOrig, int bPOStagged, bool bUserDict, const TextSink& sink);
  // Word records of a text; sLineTrans receives the GBK text. The records' offsets refer to the
  // caller's text when a code translator converts it and bKeyWordExtract is false, else to the GBK
  // text. Returns the record count; the records through GetResult.
  int ProcessA(const char* sLineOrig, std::string& sLineTrans, bool bPOStagged = true, bool bUserDict = true,
               bool bKeyWordExtract = false);
  // The word spans of ProcessA(sLineOrig, sLineTrans, true, bUserDict): the same records (finer
  // sub-words included) with the same start and length, of which only those two are filled in as
  // ProcessA fills them: no text, tag name or weight is made. For callers that only place words.
  int ProcessSpans(const char* sLineOrig, std::string& sLineTrans, bool bUserDict);
  // A GBK text: lines of a text above 100 bytes are processed one by one and joined with break
  // records. bStrOut: text result too. Returns the record count of the last line processed.
  int ProcessAtomEx(const char* sLine, bool bPOStagged, bool bUserDict, bool bStrOut);
  // Receives word records in runs, in text order.
  using RecordSink = std::function<void(std::vector<result_t>& vecRecords)>;
  // The records ProcessAtomEx(sLine, bPOStagged, bUserDict, false) leaves for GetResult, handed to
  // sink a piece at a time instead (offsets into the whole GBK text), so that a long text's records
  // are never all held at once. GetResult then holds only the last piece's records.
  void ProcessRecords(const char* sLine, bool bPOStagged, bool bUserDict, const RecordSink& sink);
  // The records ProcessA(sLineOrig, ..., bKeyWordExtract false) gives, handed to sink a piece at a
  // time in the same way (offsets onto the caller's text, or onto the GBK text for encoding -1).
  void ProcessCallerRecords(const char* sLineOrig, bool bPOStagged, bool bUserDict, const RecordSink& sink);
  // One GBK line: the English path or the Chinese road, then the output rules.
  int ProcessAtom(const char* sLine, bool bPOStagged, bool bUserDict);
  // Adds a line-break record (and in text output the break byte and the word boundary).
  int SetOutput(const char* pLine, int nStartLen, int nWordLen, int handle, int nOutputStyle, bool bOut);
  // Records of the last call (after a long text, all of its lines).
  result_t* GetResult(int* p_nCount);
  // The text result of the last call (after Process, as it returned it).
  const char* GetResultText() const { return m_sResult.c_str(); }

  // Segments a file into a file (whole lines, so no character is cut); returns KB of source per
  // second of processing (at least 1 microsecond is counted), 0 on failure. A UTF-8 byte-order
  // mark opens the result only when the result is UTF-8.
  double FileProcess(const char* sSrcFilename, const char* sDsnFilename, int bPOStagged = 1);
  int FileProcessEx(const char*, const char*) { return 1; }

  // Makes pUserDict the user dictionary of every processor (g_pUserDict, which the atom stage reads).
  void SetUserDict(CTrie* pUserDict);
  void SetFieldPOS(CWordList* pFieldPOS);

  // Smoothed unigram probability: (f + 0.05) / (0.05 x items + total); English tables for a word
  // beginning with an ASCII letter.
  double GetUniProb(const char* sWord) const;
  double GetUniProb(int nHandle) const;
  // Both words known and their pair count b > 3 with b >= 0.1 x either word's count.
  bool IsFreqAssociate(const char* sPrevWord, const char* sNextWord) const;
  bool IsWord(const char* sWord) const;

  int AddUsrWord(const char* sWord);
  int DelUsrWord(const char* sWord);
  // Learns "cell text + blank + map-0 name of the cell's type" for each listed cell.
  int AddUserWord(const char* sLine, word_vector pWords, const std::vector<int>& vecResultIndex);

  int SetPOSmap(int nPOSmap);
  int GetPosmap() const { return m_nPOSmap; }

  // The output rules over the words of one line (MainSystemOutput.cpp): appends the line's text
  // to m_sResult and its records to the line records. Returns the line's record count.
  int Output(const char* pLine, word_vector pWords, int nWordCount, int nStartLen, int bPOStagged, bool bUserDict);
  // The line the output rules walk and the word they build at one position (MainSystemOutput.cpp).
  struct OutputLine;
  struct OutputWord;

  // Copies the inner words of pWords (all but the first and last) to pWordsDest from position 1,
  // joining runs that a longest entry of pDict covers exactly into one word of type nDictType with
  // the entry's handle and first tag; appends the last word. nWordCountDest: the destination count.
  // pWordsDest holds at least nWordCount words.
  int FieldDic(const char* pLine, word_vector pWords, int nWordCount, word_vector pWordsDest, int& nWordCountDest,
               CPDAT* pDict, CPOS* pPOS, int nDictType);
  // Kept for callers of the former interface: no effect.
  void NER_Person(const char*, word_vector, int) {}
  // ---- keyword, new-word, summary, fingerprint and word-frequency calls (core/MainSystemTasks.cpp,
  // built with the core, above the analysis they use) ----
  // Results are in the caller's encoding in m_sResult (WordFreqStat: m_sOutput) until the next call.
  size_t Scan(const char* sLineO, CKeyWordFinder* pKeyWordFinder, bool bEnglishRecognized, bool bUserDict,
              bool bHtmlTagRemove);
  const char* GetKeyWordsEx(const char* sLine, std::vector<_tWordAV>& vecWordAVResult, int nMaxKeyLimit, int nFormat,
                            bool bGetVector);
  const char* GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
  const char* GetFileKeyWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat);
  const char* GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);
  const char* GetFileNewWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat);
  const char* GetSummary(const char* sText, int nLengthLimit, double fRatio, bool bHtmlTagRemove);
  const char* GetFileSummary(const char* sFilenameO, int nLengthLimit, double fRatio, bool bHtmlTagRemove);
  unsigned long GetFinger(const char* sLine);
  // A finder holding the scanned document with its extraction lists; the caller deletes it.
  CKeyWordFinder* ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded, unsigned int nFuncRequired);
  size_t GetWordVector(const char* sLine, std::vector<std::string>& vecTerm, bool bStopRemove);
  // Hands take the terms GetWordVector lists, one at a time.
  void ForEachTerm(const char* sLine, bool bStopRemove, const std::function<void(std::string&)>& take);
  const char* WordFreqStat(const char* sLine, bool bStopRemove);
  // Batch calls over the processor's own finder.
  bool NWI_Start();
  size_t NWI_AddMem(const char* sText);
  size_t NWI_AddFile(const char* sFilenameO);
  bool NWI_Complete();
  const char* NWI_GetKeyWordResult(int nMaxKeyLimt, int nFormat);
  const char* NWI_GetResult(int nFormat);
  std::vector<_tWordAV>* NWI_Result2UserDict();

  bool m_bEnglishText = false;
  // The processor's own finder for the batch calls, made by the first of them. The task calls
  // (in the core, where the finder is known) set it together with its deleter.
  std::unique_ptr<CKeyWordFinder, void (*)(CKeyWordFinder*)> m_pKeyWordFinder{nullptr, nullptr};
  CEnglish* m_pEnglishParser = nullptr;

 private:
  // Steps of the output rules (MainSystemOutput.cpp): a field or user dictionary word at word i;
  // the text and record of the word built; the finer sub-words of a long one.
  void TakeDictWord(const OutputLine& line, int i, OutputWord& o);
  void WriteWord(const OutputLine& line, word_t& w, OutputWord& o);
  void AppendFinerWords(const OutputLine& line, const result_t& rec, const char* pWord, int len);
  // ProcessAtomEx with the records handed to pSink, when given, as each piece is done, and the
  // text (bStrOut) to pTextSink, when given, in the same way.
  int ProcessLines(const char* sLine, bool bPOStagged, bool bUserDict, bool bStrOut, const RecordSink* pSink,
                   const TextSink* pTextSink = nullptr);
  // Process, with a long text's answer handed to pSink as it is done instead of gathered in
  // m_sResult; true when it was.
  bool ProcessOrStream(const char* sLineOrig, int bPOStagged, bool bUserDict, const TextSink* pSink);
  // Appends one record, growing the array as needed.
  void AddRecord(const result_t& rec) { m_vecResult.push_back(rec); }
  // Text and records of an English line.
  int ProcessEnglishLine(const char* sLine, bool bPOStagged, bool bUserDict);
  class CallerOffsets;
  // Conversion of the caller's text to GBK and of a GBK result back; false when no conversion.
  bool ToGbk(const char* sText, std::string& sGbk) const;
  bool FromGbk(const std::string& sGbk, std::string& sOut) const;
  // Task-call helpers (MainSystemTasks.cpp).
  const char* CopyResult(const std::string& sGbk);
  CKeyWordFinder* OwnFinder();
  // Segments a text of the caller into a finder (Chinese path), its records a piece at a time.
  size_t ScanRecords(const char* sText, CKeyWordFinder* pFinder, bool bUserDict);
  // A caller's file (regular, at most kMaxCallerFileBytes by its size): the name as given, then
  // in GBK for translated callers when no file has that name. Null with the last-error text.
  FILE* OpenNamedFile(const char* sFilenameO);
  // Scans a file into a finder in chunks of at most nChunk bytes, reading at most
  // kMaxCallerFileBytes; nProgress: 0 none, 1 the keyword call's progress lines, 2 the new-word
  // call's. False when the file is refused or cannot be opened.
  bool ScanFile(const char* sFilenameO, CKeyWordFinder* pFinder, bool bHtmlTagRemove, int nProgress);

  bool m_bValid = false;
  CPreProcess* m_pPreProcess = nullptr;
  CSegment* m_pSegmenter = nullptr;
  CHMMTagger* m_pTagger = nullptr;
  CHMMTagger* m_pPERTagger = nullptr;
  COrgJoiner* m_pOrgJoiner = nullptr;  // organisation and place names, when switched on and loaded

  std::string m_sResult;               // text of the last line (or the last converted result)
  std::string m_sOutput;               // text of a long text while it is built
  std::vector<result_t> m_vecResult;   // records of the last line
  std::vector<result_t> m_vecOut;      // records of the last long text
  bool m_bLongText = false;
  bool m_bSpansOnly = false;           // ProcessSpans: the output rules make spans, no text
  int m_nPOSmap = 0;

  std::vector<word_t> m_vecCells;      // words of the line being processed
  std::vector<int> m_vecMerged;        // person runs merged by the automaton (unused further)
  char* m_pFinerBuf = nullptr;         // finer sub-words of a long word (grown by the dictionary)
  int m_nFinerBufSize = 0;
};
