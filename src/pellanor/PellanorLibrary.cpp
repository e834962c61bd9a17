// The document-extraction library's state and calls (PellanorLibrary.h).
#include "PellanorLibrary.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "CountryDetect.h"
#include "analysis/KeyWordFinder.h"
#include "analysis/PellanData.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "dict/PDAT.h"
#include "edge/CoreLease.h"
#include "edge/HandleTable.h"
#include "edge/TextCut.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"

namespace pellanor {
namespace {

// Index of the list that holds the text without markup: already in the caller's encoding.
constexpr int kTextList = 11;
// A list keeps at most this many bytes after conversion.
constexpr size_t kListBytes = 599;

// The live documents.
edge::HandleTable<CKeyWordFinder> g_documents{1, {}};

// The handle table's number of a handle; handles beyond its range are no document.
edge::HandleTable<CKeyWordFinder>::Handle Number(DocHandle handle) {
  return handle <= static_cast<DocHandle>(LLONG_MAX) ? static_cast<long long>(handle) : 0;
}

// Runs op on the document data of a handle; false when there is none.
template <typename Op>
bool OnDocument(DocHandle handle, Op op) {
  bool bFound = false;
  g_documents.With(Number(handle), false, [&](CKeyWordFinder& finder) {
    if (finder.m_pPellanData == nullptr) return;
    op(*finder.m_pPellanData);
    bFound = true;
  });
  return bFound;
}

// Brings the GBK lists of a document into the caller's encoding, cut on a character boundary.
void ConvertLists(_tPellanData& data) {
  if (g_nEncodeType == 0) return;
  for (int k = 0; k < static_cast<int>(data.entity_count); ++k) {
    char* sList = data.GetElement(k);
    if (k == kTextList || sList == nullptr || *sList == '\0') continue;
    const std::string sOut = GbkToCaller(sList);
    const size_t nKeep = CharacterPrefix(sOut.data(), sOut.size(), std::min(kListBytes, data.Capacity(k) - 1));
    std::memcpy(sList, sOut.data(), nKeep);
    sList[nKeep] = '\0';
  }
}

// One "word score" line: the first token and the integer after it (0 when there is none).
bool ParseSentimentLine(const std::string& sLine, std::string& sWord, int& nScore) {
  std::istringstream in(sLine);
  if (!(in >> sWord)) return false;
  long nValue = 0;
  nScore = (in >> nValue) && nValue >= INT_MIN && nValue <= INT_MAX ? static_cast<int>(nValue) : 0;
  return true;
}

}  // namespace

int Init(const char* sInitDirPath, int nEncoding) {
  g_nEncodeType = nEncoding;
  SetStartFolder(sInitDirPath);
  if (CountryDetect_Init(g_sDefaultDir.c_str()) != 1) return 0;
  if (StartTaskLibrary(sInitDirPath, nEncoding) != 1) {
    CountryDetect_Exit();
    return 0;
  }
  return 1;
}

void Exit() {
  CountryDetect_Exit();
  TAVRO_Exit();
}

DocHandle ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded, unsigned int nFuncRequired) {
  if (sText == nullptr) {
    ReportError("sText is null!");
    return 0;
  }
  CKeyWordFinder* pFinder = RunOnWorker<CKeyWordFinder*>(nullptr, [&](CTAVRO& worker) -> CKeyWordFinder* {
    CMainSystem* pProcessor = worker.GetProcessor();
    if (pProcessor == nullptr) return nullptr;
    return pProcessor->ParseDoc(sText, sUserDefPos != nullptr ? sUserDefPos : "", bSummaryNeeded, nFuncRequired);
  });
  if (pFinder == nullptr) return 0;
  if (pFinder->m_pPellanData == nullptr) {
    delete pFinder;
    return 0;
  }
  std::unique_ptr<CKeyWordFinder> finder(pFinder);
  if (nFuncRequired != 0) GetCountryProvince(finder->m_pPellanData);
  ConvertLists(*finder->m_pPellanData);
  return static_cast<DocHandle>(g_documents.Add(std::move(finder)));
}

const char* GetResult(DocHandle handle, int nPellanType) {
  const char* sList = nullptr;
  OnDocument(handle, [&](_tPellanData& data) { sList = data.GetElement(nPellanType); });
  return sList;
}

int GetSentimentScore(DocHandle handle) {
  int nScore = 0;
  OnDocument(handle, [&](_tPellanData& data) { nScore = data.sentiment_score; });
  return nScore;
}

unsigned int ImportSentimentDict(const char* sFilename) {
  if (!CoreIsActive()) return 0;
  std::string sName;
  GetAnsiFilename(sFilename != nullptr ? sFilename : "", sName, false);
  std::string sContent;
  if (sFilename == nullptr || !ReadCallerFile(sName.c_str(), sContent)) {
    ReportError(std::string("Failed Open file ") + (sFilename != nullptr ? sFilename : ""));
    return 0;
  }
  // Words in GBK with the scores of their lines; the scores are kept by word until the ids are
  // known (a repeated word keeps its smaller non-zero score).
  auto pDict = std::make_unique<CPDAT>(0);
  pDict->AddWordInit();
  std::map<std::string, int> scores;
  unsigned int nCount = 0;
  std::istringstream lines(sContent);
  std::string sLine;
  while (std::getline(lines, sLine)) {
    std::string sWord;
    int nScore = 0;
    if (!ParseSentimentLine(sLine, sWord, nScore)) continue;
    const std::string sGbk = CallerToGbk(sWord.c_str());
    if (sGbk.empty()) continue;
    pDict->AddWord(sGbk.c_str(), false);
    ++nCount;
    auto it = scores.find(sGbk);
    if (it == scores.end()) {
      scores.emplace(sGbk, nScore);
    } else if (nScore != 0 && (it->second == 0 || nScore < it->second)) {
      it->second = nScore;
    }
  }
  pDict->AddWordComplete();
  auto pScore = std::make_unique<CUnigram>(pDict->GetLowerBound() + 1);
  for (const auto& entry : scores) pScore->AddFreq(pDict->Find(entry.first.c_str()), entry.second);
  const std::string sDict = StateFileToWrite("sentiment.pdat");
  const std::string sScore = StateFileToWrite("sentiment.ung");
  const bool bDictSaved = pDict->Save(sDict.c_str());
  if (!bDictSaved || !pScore->Save(sScore.c_str())) {
    ReportError("Cannot Save user dictionary  " + (bDictSaved ? sScore : sDict));
    return 0;
  }
  WriteLog("Save user dictionary  " + sDict);
  // The new tables go in between calls: a running extraction keeps the tables it began with.
  DictTablesChange change;
  delete g_pSentiDict;
  delete g_pSentiScore;
  g_pSentiDict = pDict.release();
  g_pSentiScore = pScore.release();
  return nCount;
}

void ReleaseHandle(DocHandle handle) { g_documents.Remove(Number(handle)); }

}  // namespace pellanor
