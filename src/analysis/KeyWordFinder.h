// The text-analysis engine: one finder holds one document. The processor segments each text of
// the document and hands its word records to Scan; the finder records every distinct word with
// its occurrences, neighbours and positions, cuts the document into sentences and fills the
// document-extraction lists the function bits ask for. From that it ranks keywords
// (KeyWordWeight.cpp), finds new words (NewWord.cpp) and builds summaries and extraction lists
// (Summary.cpp). All texts inside are GBK. One thread uses a finder at a time.
//
// Extraction lists (the record's list numbers; a contract with the document-extraction library):
// 0 persons, 1 places, 2 organisations, 3 keywords, 4 authors, 5 "g*" words, 6 countries and
// 7 provinces (filled by that library), 8 summary, 9 and 10 positive and negative sentiment words,
// 11 text without markup, 12 time words, 13 + k words of user part-of-speech name k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/KeyWordRecords.h"
#include "analysis/PellanData.h"
#include "lexicon/ResultTypes.h"

class CEnglish;
class CPDAT;
class CUnigram;

// Function bits.
enum : unsigned int {
  KWF_PERSON = 0x1,        // list 0
  KWF_PLACE = 0x2,         // list 1
  KWF_ORGANIZATION = 0x4,  // list 2
  KWF_KEYWORD = 0x8,       // list 3 (the extraction run writes it whatever the bits)
  KWF_AUTHOR = 0x10,       // list 4
  KWF_G_WORD = 0x100,      // list 5
  KWF_SUMMARY = 0x800,     // list 8
  KWF_SENTI_WORD = 0x1000, // lists 9 and 10 (with KWF_SENTIMENT)
  KWF_SENTIMENT = 0x2000,  // the document's sentiment score
  KWF_TIME_WORD = 0x4000,  // list 12
};

class CKeyWordFinder {
 public:
  static constexpr size_t kMaxPositions = 30000000;
  static constexpr size_t kMaxWordBytes = 30;      // longer Chinese records become the mark
  static constexpr size_t kMaxTextBytes = 1024000; // the kept document text is emptied beyond this
  static const char* const kSentEnd;           // the sentence-end mark (handle 0)

  // pUnigram: the table for frequencies and the common-word threshold; sUserPosLists: null, ""
  // or tag names separated by "#"; nFuncRequired: function bits.
  CKeyWordFinder(CUnigram* pUnigram, const char* sUserPosLists, unsigned int nFuncRequired);
  ~CKeyWordFinder();
  CKeyWordFinder(const CKeyWordFinder&) = delete;
  CKeyWordFinder& operator=(const CKeyWordFinder&) = delete;

  // ---- the document (KeyWordFinderScan.cpp) ----
  // Adds one segmented text: sLine is GBK, result its nCount records in text order (offsets into
  // sLine; records outside the text are read as blanks). Returns the text's byte length, 0 when
  // nothing was given, (size_t)-1 at the position limit. Blank records' iPOS become 1.
  size_t Scan(const char* sLine, int nCount, result_t* result);
  // Adds one text the English parser has just processed (its terms). Returns 1, 0 when nothing
  // was given, (size_t)-1 at the position limit.
  size_t Scan(const char* sLine, CEnglish* pEnglishParser);
  // The same document as Scan(sLine, nCount, result) with the records handed over in runs, so
  // that a long text's records need not all be held at once: BeginRecords, AddRecords for each
  // run in text order (offsets into sLine, which stays valid until EndRecords), then EndRecords,
  // which returns what Scan would. Only the last few records of a run wait for the next one.
  void BeginRecords(const char* sLine);
  void AddRecords(const result_t* pRecords, size_t nCount);
  size_t EndRecords();
  // Records occurrence i and returns its handle (also in nCurHandle). pWord receives the word
  // (at least kMaxWordBytes + 1 bytes) when given.
  int GetWord(const char* sLine, int nCount, result_t* result, int i, char* pWord, int& nCurHandle);
  // Whether the document's sentences and text are kept (on by default). Summaries and extraction
  // lists read them; keywords and new words do not, and without them a long document costs about
  // twice its size less. Off: Sentences() stays empty, and so does Text() unless the author or
  // person list is asked for (which reads it); all else is as with them. Set before a scan.
  void KeepText(bool bKeep) { m_bKeepText = bKeep; }
  // Empties the document for a new batch; keeps the rankings, the new-word result, the kept text,
  // the summary and the extraction record.
  void Reset();
  // Appends word nCurHandle to list nType (lists 9 and 10: with "/" and nScore).
  void SetExtractName(int nType, int nCurHandle, int nScore);
  // Diagnostic dump of a word list and the sentences. False when the file cannot be written.
  bool Export(std::vector<_tWordAV>& vecList, const char* sFilename);
  // True when an entry before nCurIndex names a word containing the word of entry nCurIndex.
  bool IsExist(std::vector<_tWordAV>& vecWord, std::vector<_tWordAVWeight>& vecWordAVWeight, int nCurIndex);

  // ---- keywords (KeyWordWeight.cpp, KeyWordOutput.cpp) ----
  // nOutFormat: 0 text, 1 JSON, 2 CSV, other non-zero CSV without header; nMaxLimt < 0: no limit.
  const char* GetKeyWordListEx(std::vector<_tWordAV>& vecWordAV, int nOutFormat, int nMaxLimt, bool bGetVector);
  const char* GetKeyWordList(int nOutFormat, int nMaxLim);
  int ComputeKeyWord(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight,
                     bool bNewWordExtract);
  size_t ComputeSingleKeyWord(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight);
  int MergeEnglishSameWords(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight);
  void RecognizeAuthor(std::vector<_tWordAV>& vecWordAV, int i);
  const char* GenerateResultString(int nMaxLim, std::vector<_tWordAV>& vecWordAV,
                                   std::vector<_tWordAVWeight>& vecWordAVWeight, std::vector<_tWordAV>& vecWordAVResult,
                                   bool bGetVector, int nOutFormat);
  // Strhash of the words of the first 6 ranking entries; 0 for an empty document.
  unsigned long FingerPrint();

  // ---- new words (NewWord.cpp) ----
  size_t GenerateNewWordList();
  int SetNewWord(int nPrev, int nNext, int nFreq);
  const char* GetNewWordList(int nOutFormat, int nMaxLim);
  std::vector<_tWordAV>& GetNewWordListE(int nOutFormat, int nMaxLim);

  // ---- summaries and extraction lists (Summary.cpp) ----
  // nLengthLimit in bytes (negative: no limit), dRatio a share of the scanned bytes; bSkip uses
  // the ranking as it stands.
  const char* GetSummary(int nLengthLimit, double dRatio, bool bSkip);
  _tPellanData* Pellanor(bool bSummaryNeeded);
  const char* GetExtractElement(int nType) const;
  void ThresholdFilter();
  void ModifyWordList();
  int ComputeSentWeight(int nLenLimit);
  double GetSentWeight(_tSentenceInfo& sentence);

  // Read access for the processor and the tests.
  const std::vector<_tWordAV>& Words() const { return m_vecWordAV; }
  const std::vector<_tWordAVWeight>& Ranking() const { return m_vecWordAVWeight; }
  const std::vector<int>& Positions() const { return m_vecWordIDList; }
  const std::vector<_tSentenceInfo>& Sentences() const { return m_vecSentInfo; }
  const std::vector<_tWordAV>& NewWordInfo() const { return m_vecNewWordInfo; }
  const std::string& Text() const { return m_sText; }
  size_t DocLength() const { return m_nDocLength; }
  int CnWordThreshold() const { return m_nCnWordThreshold; }
  bool IsEnglishDocument() const { return m_bEnglishText; }

  _tPellanData* m_pPellanData = nullptr;  // first field: the extraction library reads it

 private:
  static constexpr size_t kMaxIndexBytes = 1024;  // longer terms stand as the mark
  // Handle of a word in the document index; -1 when absent.
  int FindWord(const std::string& sWord) const;
  // Whether word h of m_vecWordAV is in the dictionaries, asked once per word.
  bool IsDictWord(int h);
  // The same for any word text (through the index when the document has the word).
  bool IsKnownWord(const std::string& sWord);
  // Enters a new word record into the index and the list; returns its handle.
  int AppendWord(const _tWordAV& rec);
  // Enters the sentence-end mark when new; returns its handle.
  int EnterSentEnd();
  // Appends "word#" to a list when absent and within 599 bytes (the weighting's rule).
  void AppendToList(int nType, const std::string& sWord, bool bCheckRepeat);
  // Stores a sentence of the text [nFrom, nTo) of sLine.
  void StoreSentence(_tSentenceInfo& sent, const char* sLine, size_t nFrom, size_t nTo);
  static constexpr int kLimitReached = -2;
  // Keeps the text, checks the position limit and enters the mark: the mark's handle, -1 on
  // failure, kLimitReached at the limit.
  int BeginText(const char* sLine, size_t nLen);
  // Where the sentence loop stands within a text: the mark's handle, the previous word, the open
  // sentence and where its text starts.
  struct SentenceScan {
    int nEnd = -1;
    int prev = -1;
    _tSentenceInfo sent;
    size_t nSentStart = 0;
    size_t nFirstPosition = 0;  // the text's first position
  };
  // Opens the sentence loop of a text whose mark is nEnd.
  void StartSentences(SentenceScan& st, int nEnd) const;
  // The sentence loop of both scans over words [nFrom, nTo) of the nCount words at hand (records,
  // or with result null the English parser's terms): positions, sentences and what each
  // occurrence records. Word i may look at word i + 1 and at whether it is among the last 30.
  void ScanSentences(SentenceScan& st, const char* sLine, size_t nLen, int nCount, result_t* result, int nFrom, int nTo);
  // Adds positions nFrom onwards to their words' position lists.
  void IndexPositions(size_t nFrom);
  // Closes the loop at the end of the text: its last sentence, the position lists and the
  // sentiment score (bRecords: the record scan's rounding).
  void EndSentences(SentenceScan& st, const char* sLine, size_t nLen, bool bRecords);
  // A closing quote or bracket (at position idx) that follows only marks since the last sentence
  // ended joins that sentence.
  void AttachClosingMark(_tSentenceInfo& sent, int idx, int nEnd, const char* sWord, size_t nRecEnd, size_t& nSentStart);
  void StoreTail(_tSentenceInfo& sent, const char* sLine, size_t nLen, size_t nSentStart, bool bEndsWithMark);
  // Ends the current sentence at position idx (its text up to nRecEnd), stored when longer than
  // nMinLength bytes; the next one starts after it.
  void CloseSentence(_tSentenceInfo& sent, const char* sLine, int idx, size_t& nSentStart, size_t nRecEnd, int nMinLength);
  // Lists, sentiment and neighbours of occurrence i at position idx (the position lists are filled
  // at the end of the text).
  void RecordPosition(const char* sLine, int nCount, result_t* result, int i, int idx, int prev, int cur);
  // Counts cur after prev and prev before cur (with the "wy" rules).
  void LinkNeighbours(const char* sLine, int nCount, result_t* result, int i, int idx, int prev, int cur);
  void ApplySentiment(const char* sWord, bool bLists, int nHandle);
  void AddToExtractLists(int nHandle, int idx, int i, int nCount, bool bEnglish);

  CPDAT* m_pUserDefPos = nullptr;
  std::vector<int> m_pVecUserPosHandle;
  unsigned int m_nFuncRequired = 0;
  int m_nCnWordThreshold = 0;
  int m_nEnWordThreshold = 0;
  bool m_bEnglishText = false;
  std::vector<_tWordAV> m_vecWordAV;
  std::vector<_tWordAVWeight> m_vecWordAVWeight;
  // The document word index: word to handle, ASCII letters without case (as the user-word trie
  // reads words), so "Bank" and "bank" are one word. A hash map: one finder is made per call, and
  // a trie's allocation and child lists cost more than the whole scan of a short text.
  std::unordered_map<std::string, int> m_index;
  // Whether each word (by handle) is in the dictionaries: -1 not asked yet, else 0 or 1.
  std::vector<signed char> m_vecIsWord;
  std::vector<int> m_vecWordIDList;
  std::string m_sLine;
  std::vector<_tWordAV> m_vecNewWordInfo;
  std::vector<_tWordAVWeight> m_vecNewWordAVWeight;
  std::vector<_tWordAV> m_vecNewWordResult;
  CUnigram* m_pUnigram = nullptr;
  std::vector<_tSentenceInfo> m_vecSentInfo;
  bool m_bKeepText = true;
  size_t m_nSentencesNotKept = 0;  // sentences of the document passed over (KeepText off)
  std::string m_sSummary;
  std::string m_sText;
  // What RecognizeAuthor reads of the kept text, found in one pass over it while a ranking runs
  // (a search of the whole text per person would make the ranking quadratic in long news).
  struct AuthorMarks {
    bool bReady = false;
    size_t nReporter = std::string::npos;  // first 记者
    size_t nWriter = std::string::npos;    // first 作者
    size_t nIntern = std::string::npos;    // first 实习生
    std::vector<size_t> vecShot;           // every 摄, ascending
    std::unordered_map<std::string, size_t> mFirst;  // first position of each person candidate
  };
  AuthorMarks m_authorMarks;
  // Fills m_authorMarks for the person candidates of vecWordAV.
  void PrepareAuthorMarks(const std::vector<_tWordAV>& vecWordAV);
  size_t m_nDocLength = 0;
  std::vector<int> m_vecSelectedWordID;
  CEnglish* m_pEnglishParser = nullptr;
  // The text being scanned and its length, so that each record is checked without a strlen.
  const char* m_pScanLine = nullptr;
  size_t m_nScanLen = 0;
  // A text whose records come in runs: the records not yet scanned, after the last few scanned
  // ones (which a word at the start of the window may look back to); how many of the window are
  // scanned; the loop's state; whether the text was entered (at its first record) and refused.
  std::vector<result_t> m_vecWindow;
  size_t m_nWindowDone = 0;
  SentenceScan m_runScan;
  bool m_bRunStarted = false;
  int m_nRunState = 0;
};
