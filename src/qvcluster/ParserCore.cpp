// Starting the clustering engine and building its corpus.
#include "ParserCore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "encoding/TableTranslator.h"
#include "dict/PDAT.h"
#include "base/ReadFile.h"
#include "lexicon/Unigram.h"
#include "dict/WordList.h"

// Prepares the clustering engine and fills its corpus. fn_bInit loads the filter words,
// dictionary, word list and word classes, and has to succeed before fn_bAddContent accepts text.
// Each text is segmented, its word ids are appended to g_pWordIDList, and its indexable words go
// to m_pIndexer under their corpus position. Past a size limit the corpus is parsed on the spot.
// DropCorpus clears the texts but keeps clusters, fn_vResetResult clears both, and fn_vExit
// releases the dictionaries too.
std::string CParserCore::FilterLines(const std::string& sContent) {
  // Lines end in LF or CR LF (a lone CR ends one too): each phrase is held between CR LF pairs.
  std::string lines = "\r\n";
  size_t from = 0;
  while (from <= sContent.size()) {
    size_t end = sContent.find_first_of("\r\n", from);
    if (end == std::string::npos) end = sContent.size();
    // Empty lines, including the gap inside a CR LF pair, add nothing: "ab", two LFs and "cd" give
    // CR LF, ab, CR LF, cd, CR LF.
    if (end > from) lines += sContent.substr(from, end - from) + "\r\n";
    from = end + 1;
  }
  return lines;
}

CParserCore::CParserCore() = default;

CParserCore::~CParserCore() { fn_vExit(); }

int CParserCore::GetWordClass(int nID) const { return m_pStopList != nullptr ? m_pStopList->GetFreq(nID) : 0; }

bool CParserCore::InitFail(const std::string& sPath) {
  m_sErrorLog = sPath + " init failed!";
  return false;
}

// The tables are loaded into locals and become members only at the end. After a failure m_pDict is
// therefore null, and fn_bAddContent refuses to work. Starting again first discards the previous
// tables, corpus and clusters.
bool CParserCore::fn_bInit(const char* sInitDirPath, const char* /*conf*/) {
  fn_vExit();
  const std::string dir = (sInitDirPath != nullptr && sInitDirPath[0] != 0) ? sInitDirPath : ".";
  m_sErrorLog.clear();

  const std::string filter = dir + "/userfilterword.txt";
  std::string content;
  if (ReadFile(filter.c_str(), content) == 0 || content.empty()) return InitFail(filter);
  m_sUserFilterWord = FilterLines(content);

  std::unique_ptr<CPDAT> dict(new CPDAT(0));
  const std::string dictPath = dir + "/Dict.pdat";
  if (!dict->Load(dictPath.c_str())) return InitFail(dictPath);
  std::unique_ptr<CWordList> words(new CWordList());
  const std::string wordPath = dir + "/Dict.wordlist";
  if (!words->Load(wordPath.c_str())) return InitFail(wordPath);
  std::unique_ptr<CUnigram> classes(new CUnigram());
  if (!classes->Load((dir + "/stop.ung").c_str())) {
    m_sErrorLog = "stop.ung init failed!";
    return false;
  }
  m_pWordIDList = static_cast<int*>(std::calloc(1000, sizeof(int)));
  m_sSegmentResult = static_cast<char*>(std::calloc(4000, 1));
  if (m_pWordIDList == nullptr || m_sSegmentResult == nullptr) {
    fn_vExit();
    m_sErrorLog = "memory malloc failed!";
    return false;
  }
  m_nWordSize = 1000;
  m_nSegmentSize = 4000;
  m_pDict = std::move(dict);
  m_pWordList = std::move(words);
  m_pStopList = std::move(classes);
  return true;
}

// Appends one text to the corpus. Positions run on from text to text, and the end recorded in
// g_vstDocOffset tells them apart.
bool CParserCore::fn_bAddContent(const char* sTextO, const char* sSignature, bool bGBKCode) {
  if (sSignature == nullptr) {
    m_sErrorLog = "signature is null!";
    return false;
  }
  if (m_pDict == nullptr) {
    m_sErrorLog = "engine not started!";
    return false;
  }
  // Declared outside the branch because text may point into it until segmentation is done.
  std::string converted;
  const char* text = sTextO != nullptr ? sTextO : "";
  if (m_pCodeTran != nullptr && !bGBKCode) text = m_pCodeTran->CodeToGBK(text, converted);
  m_sErrorLog.clear();

  if (m_pIndexer == nullptr) {
    m_pIndexer.reset(new CIndexerControl(m_pDict.get(), false, true, kControlSize, m_pWordList.get()));
  }
  if (g_pWordIDList == nullptr) {
    g_pWordIDList = static_cast<int32_t*>(std::calloc(kInitialCorpusSize, sizeof(int32_t)));
    g_nWordSize = kInitialCorpusSize;
    g_nOffset = 0;
    if (g_pWordIDList == nullptr) {
      m_sErrorLog = "Reach the limit of add content.";
      return false;
    }
  }

  const int n = m_pDict->MMSegment(text, &m_pWordIDList, &m_nWordSize, &m_sSegmentResult, &m_nSegmentSize, false,
                                   true, -1, '\t');
  // The comparison with >= keeps at least one slot spare after the text. The capacity grows by n
  // plus kCorpusGrowth, so the reallocation is not repeated for each text.
  if (static_cast<long long>(g_nOffset) + n >= g_nWordSize) {
    const long long grown = static_cast<long long>(g_nWordSize) + n + kCorpusGrowth;
    void* p = grown <= std::numeric_limits<int>::max()
                  ? std::realloc(g_pWordIDList, static_cast<size_t>(grown) * sizeof(int32_t))
                  : nullptr;
    // The old array is still held in g_pWordIDList, so the texts added so far survive the failure.
    if (p == nullptr) {
      m_sErrorLog = "Reach the limit of add content!";
      return false;
    }
    g_pWordIDList = static_cast<int32_t*>(p);
    g_nWordSize = static_cast<int>(grown);
  }
  for (int i = 0; i < n; ++i) {
    const int id = m_pWordIDList[i];
    g_pWordIDList[g_nOffset] = id;
    if (id >= 0 && GetWordClass(id) != kClassStop) {
      // The unit after a text's last one is unknown: -1 marks the boundary.
      const int next = i + 1 < n ? m_pWordIDList[i + 1] : -1;
      // The posting's offset field carries the id of the following unit, not a place. Ids 5 and 8
      // at positions 10 and 11 are stored as (10, 8) under 5 and (11, -1) under 8.
      m_pIndexer->indexing(id, g_nOffset, next);
    }
    // Units that are not indexed still take a position, so neighbouring words keep their true
    // distance.
    ++g_nOffset;
  }
  // The last position is inclusive: texts of 10 and 15 units end at 9 and 24. A text with an empty
  // signature gets no entry.
  if (sSignature[0] != 0) g_vstDocOffset.push_back({sSignature, g_nOffset - 1});
  // A long corpus is parsed at once: its clusters stay and the next text starts a new corpus.
  if (g_nOffset > m_nIntermediateParseSize) fn_bDoParser();
  return true;
}

void CParserCore::fn_vResetResult() {
  m_vstRemainItem.clear();
  DropCorpus();
}

// Destroying the index control also deletes its block files. The next fn_bAddContent creates the
// index and the word array anew.
void CParserCore::DropCorpus() {
  m_pIndexer.reset();
  std::free(g_pWordIDList);
  g_pWordIDList = nullptr;
  g_nOffset = 0;
  g_nWordSize = kInitialCorpusSize;
  g_vstDocOffset.clear();
  g_mDocRemove.clear();
}

void CParserCore::fn_vExit() {
  // The corpus goes first because its index was given raw pointers to the dictionary and the word
  // list released below.
  fn_vResetResult();
  m_sUserFilterWord.clear();
  m_pDict.reset();
  m_pWordList.reset();
  m_pStopList.reset();
  std::free(m_pWordIDList);
  m_pWordIDList = nullptr;
  m_nWordSize = 0;
  std::free(m_sSegmentResult);
  m_sSegmentResult = nullptr;
  m_nSegmentSize = 0;
}
