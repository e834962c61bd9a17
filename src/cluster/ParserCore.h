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
  // Accessor variety of a candidate and its chosen right neighbours; false when refused.
  bool ComputAV(_st_candicate_item& theUniItem, int nAvgDF) const;
  void ComputWeight(_st_candicate_item& theUniItem) const;
  // Occurrences of a phrase grown by one word: after-postings exactly one position after a
  // before-posting, at most nNewDF of them (malloc'd; null when none). nNewDF becomes the count.
  static tINDEX_STRUCTURE* COMBINE(const tINDEX_STRUCTURE* pBefore, int nBeforeDF, const tINDEX_STRUCTURE* pAfter,
                                   int nAfterDF, int& nNewDF);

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
};
