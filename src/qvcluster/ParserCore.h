// The clustering engine: its tables (dictionary, word list, word classes, phrase filter) and the
// corpus it builds from the texts added to it. Texts are segmented by forward maximum matching
// into word ids, appended to one corpus of ids, indexed by position and recorded as documents
// under their signatures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IndexerControl.h"

class CCodeTran;
class CPDAT;
class CUnigram;
class CWordList;

// One recorded document: its signature and the corpus position of its last id.
struct _st_DocOffset {
  std::string sSignature;
  int32_t iMaxOffset = -1;
};

// Word classes of "stop.ung".
enum : int {
  kClassStop = 1,        // never indexed, never a seed or neighbour
  kClassNoSeed = 2,      // never a seed
  kClassWeakEnd = 3,     // a phrase ending in it is penalised
  kClassNoSeedWeak = 4,  // both
  kClassBoosted = 5,     // the phrase weight is multiplied by 30
};

// A right neighbour chosen for growth and how often it follows the candidate.
struct _st_SelectedNeibor {
  int32_t iID = 0;
  int32_t nDF = 0;
};

// A candidate phrase: its word ids, its occurrences (postings of its last word: position, id of
// the next unit), the neighbours chosen for growth, its accessor varieties and weight.
struct _st_candicate_item {
  static constexpr int kMaxWords = 50;
  int32_t pWordListID[kMaxWords] = {};
  int32_t iGramNum = 0;
  int32_t nDF = 0;
  tINDEX_STRUCTURE* svIndex = nullptr;  // the index's own list for a seed; malloc'd when grown
  std::vector<_st_SelectedNeibor> vstSelectedNeibor;
  int32_t nBeforeAV = 0;
  int32_t nAfterAV = 0;
  float fWeight = 0;
};

// A candidate's place in the candidate list and its weight.
struct _st_sort_item {
  int32_t iPosition = 0;
  float fWeight = 0;
};

// One document of a cluster: the phrase occurrences credited to it and (document storage mode)
// the document's word ids.
struct _st_Doc {
  int32_t iDf = 0;
  std::vector<int32_t> viWordID;
};

// One cluster: its phrase (GBK), weight and documents by signature (byte order).
struct _st_remain_item {
  std::string sWord;
  float fWeight = 0;
  std::map<std::string, _st_Doc> mDocDf;
};

// A document of a cluster with its count, for sorting.
struct _st_DocDf {
  std::string sSignature;
  int32_t iDf = 0;
};

// A cluster text ready for output: its index among the texts and its number of documents.
struct _st_ClusOutput {
  int32_t iPosition = 0;
  int32_t iDocNum = 0;
};

// Document order: the larger count first; equal counts put numeric signatures (a non-zero leading
// integer of a signature that is all number) first, larger value first, and everything else after
// them in byte order, so the order is a strict weak ordering.
struct CDocLess {
  bool operator()(const _st_DocDf& a, const _st_DocDf& b) const;
};
// The number a signature stands for in the document order; 0 when it is not a number.
long long SignatureNumber(const std::string& sSignature);

class CParserCore {
 public:
  // Heavier first; equal weights: the later candidate first. Weights are compared exactly, so the
  // order is a strict weak ordering (a tolerance band would not be transitive). Nested, because the
  // rule classifier has a comparator of the same name.
  struct CClasLess {
    bool operator()(const _st_sort_item& a, const _st_sort_item& b) const {
      if (a.fWeight != b.fWeight) return a.fWeight > b.fWeight;
      return a.iPosition > b.iPosition;
    }
  };

  static constexpr int kInitialCorpusSize = 10000;
  static constexpr int kCorpusGrowth = 50000;
  static constexpr int kControlSize = 800000;
  static constexpr int kIntermediateParseSize = 50000000;
  static constexpr int kMaxStoredWords = 10002;

  CParserCore();
  ~CParserCore();
  CParserCore(const CParserCore&) = delete;
  CParserCore& operator=(const CParserCore&) = delete;

  // Loads "userfilterword.txt", "Dict.pdat", "Dict.wordlist" and "stop.ung" from the folder (the
  // current one when null or empty). A started engine is first shut down, so nothing of an
  // earlier run is carried over. conf is not read.
  bool fn_bInit(const char* sInitDirPath, const char* conf);
  // Adds one text as a document; bGBKCode false converts it with the translator, when there is one.
  bool fn_bAddContent(const char* sTextO, const char* sSignature, bool bGBKCode);
  void fn_vResetResult();
  void fn_vExit();

  // ---- phrase discovery steps (need a merged, frozen index) ----
  // The seed threshold: a tenth of the mean posting count of the ids that have postings.
  int ComputAvgDF() const;
  // The same over the ids that have postings (ascending), as IndexedIds gives them.
  int ComputAvgDF(const std::vector<int>& vecIndexed) const;
  // The ids of the frozen index that have postings, ascending.
  std::vector<int> IndexedIds() const;
  // Accessor variety of a candidate and its chosen right neighbours; false when refused.
  bool ComputAV(_st_candicate_item& theUniItem, int nAvgDF) const;
  void ComputWeight(_st_candicate_item& theUniItem) const;
  // Occurrences of a phrase grown by one word: after-postings exactly one position after a
  // before-posting, at most nNewDF of them (malloc'd; null when none). nNewDF becomes the count.
  static tINDEX_STRUCTURE* COMBINE(const tINDEX_STRUCTURE* pBefore, int nBeforeDF, const tINDEX_STRUCTURE* pAfter,
                                   int nAfterDF, int& nNewDF);

  // Finds the phrases of the corpus and turns them into clusters, which join those of earlier
  // parses; the corpus, index and documents are dropped. False with "no content being added!"
  // when there is no corpus (the clusters stay).
  bool fn_bDoParser();
  // Turns a candidate into a cluster; msiWordMap maps the phrases of earlier parses' clusters to
  // their index.
  void CombineMiddleResult(const _st_candicate_item& theCandicateItem, const std::map<std::string, int>& msiWordMap);
  // Keeps the heaviest m_nClusBound clusters, each with its first m_nDocBound documents.
  void CutRedundantItem();
  // The first recorded document from iBeginPos on whose last position is >= iOffset.
  bool fn_bBinaryFindDoc(int iOffset, int& iBeginPos, _st_DocOffset& theDoc) const;

  const std::vector<_st_remain_item>& GetClusters() const { return m_vstRemainItem; }
  void SetClusBound(int nBound) { m_nClusBound = nBound; }
  void SetDocBound(int nBound) { m_nDocBound = nBound; }
  int GetClusBound() const { return m_nClusBound; }
  int GetDocBound() const { return m_nDocBound; }
  // Phrases that do not found a cluster: in a parse of at least kMinDocsForShare documents, those
  // found in more than fShare of them (site markers, bylines and other boilerplate that every
  // kind of text carries; 1 or more: no such bound); and those found in fewer than nMinDocs
  // documents (or than all, in a parse of fewer) that no cluster of an earlier parse holds (a
  // phrase of one document groups nothing).
  // Off (1 and 1) unless set; the library sets both for the caller's documents.
  void SetDocShareBounds(double fShare, int nMinDocs) {
    m_fMaxDocShare = fShare;
    m_nMinDocs = nMinDocs;
  }
  static constexpr size_t kMinDocsForShare = 50;
  // The phrases of a filter file's text, one a line (LF or CR LF), each between CR LF pairs.
  static std::string FilterLines(const std::string& sContent);
  // The corpus size past which adding a text parses at once (tests lower it).
  void SetIntermediateParseSize(int nSize) { m_nIntermediateParseSize = nSize; }

  // The library's code translator (not owned); null means texts are GBK.
  void SetCodeTranslator(const CCodeTran* pCodeTran) { m_pCodeTran = pCodeTran; }
  void SetStoreDocContent(bool bStore) { m_bStoreDocContent = bStore; }
  const char* GetErrorLog() const { return m_sErrorLog.c_str(); }

  // ---- corpus views ----
  int GetWordClass(int nID) const;
  int GetCorpusSize() const { return g_nOffset; }
  int GetCorpusCapacity() const { return g_nWordSize; }
  // Small while the corpus still has its initial capacity.
  bool IsSmallCorpus() const { return g_nWordSize == kInitialCorpusSize; }
  const int32_t* GetCorpus() const { return g_pWordIDList; }
  const std::vector<_st_DocOffset>& GetDocOffsets() const { return g_vstDocOffset; }
  CIndexerControl* GetIndexer() const { return m_pIndexer.get(); }
  const std::string& GetUserFilterWord() const { return m_sUserFilterWord; }
  CPDAT* GetDict() const { return m_pDict.get(); }
  CWordList* GetWordList() const { return m_pWordList.get(); }

 private:
  bool InitFail(const std::string& sPath);
  std::string PhraseText(const _st_candicate_item& item) const;
  // How a candidate's occurrences spread over the recorded documents: the documents holding it,
  // and those holding it once, within kEdgeWords units (and a quarter of the text) of their first
  // or last unit.
  struct DocSpread {
    size_t nDocs = 0;
    size_t nEdgeOnce = 0;
  };
  DocSpread CountDocs(const _st_candicate_item& item) const;
  // Boilerplate (with a share bound set and kMinDocsForShare documents or more): a phrase found
  // in more than the share bound of the documents, or a marker: found in kMarkerShare of them
  // (kMinMarkerDocs at least), and in kMarkerPlacement of those once, at the head or the tail.
  bool IsBoilerplate(const _st_candicate_item& item) const;
  static constexpr int kEdgeWords = 40;
  static constexpr double kMarkerShare = 0.02;
  static constexpr size_t kMinMarkerDocs = 5;
  static constexpr double kMarkerPlacement = 0.75;
  void DropCorpus();

  std::vector<_st_remain_item> m_vstRemainItem;

  std::string m_sErrorLog;
  std::unique_ptr<CWordList> m_pWordList;
  int m_nClusBound = 2000;
  int m_nDocBound = 2000;
  bool m_bStoreDocContent = false;
  std::unique_ptr<CPDAT> m_pDict;
  std::unique_ptr<CUnigram> m_pStopList;
  int* m_pWordIDList = nullptr;
  int m_nWordSize = 0;
  char* m_sSegmentResult = nullptr;
  int m_nSegmentSize = 0;
  std::unique_ptr<CIndexerControl> m_pIndexer;
  int g_nWordSize = kInitialCorpusSize;
  int32_t* g_pWordIDList = nullptr;
  int g_nOffset = 0;
  std::vector<_st_DocOffset> g_vstDocOffset;
  std::map<std::string, int> g_mDocRemove;
  std::string m_sUserFilterWord;
  const CCodeTran* m_pCodeTran = nullptr;
  int m_nIntermediateParseSize = kIntermediateParseSize;
  double m_fMaxDocShare = 1;
  int m_nMinDocs = 1;
};
