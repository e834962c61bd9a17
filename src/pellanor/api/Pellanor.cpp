// The document-extraction library: the core's document extraction on a worker, the countries and
// provinces of its places, the lists in the caller's encoding, and documents kept behind handles
// of the edge's handle table (numbers from 1, never given twice: a released or forged handle
// never reaches a document).
#include "Pellanor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>

#include "CountryDetect.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "analysis/KeyWordFinder.h"
#include "base/Log.h"
#include "processor/MainSystem.h"
#include "dict/PDAT.h"
#include "analysis/PellanData.h"
#include "lexicon/LexiconTables.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "edge/CoreCalls.h"
#include "edge/CoreLease.h"
#include "edge/EdgeCall.h"
#include "edge/HandleTable.h"
#include "edge/TextCut.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"

static_assert(sizeof(DOC_PARSER_HANDLE) == sizeof(void*), "a handle must hold an address");

namespace {

// Index of the list that holds the text without markup: already in the caller's encoding.
constexpr int kTextList = 11;
// A list keeps at most this many bytes after conversion.
constexpr size_t kListBytes = 599;

// The live documents.
edge::HandleTable<CKeyWordFinder> g_documents{1, {}};

// The handle table's number of a handle; handles beyond its range are no document.
edge::HandleTable<CKeyWordFinder>::Handle Number(DOC_PARSER_HANDLE handle) {
  return handle <= static_cast<DOC_PARSER_HANDLE>(LLONG_MAX) ? static_cast<long long>(handle) : 0;
}

// Runs op on the document data of a handle; false when there is none.
template <typename Op>
bool OnDocument(DOC_PARSER_HANDLE handle, Op op) {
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

DOC_PARSER_HANDLE ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded, unsigned int nFuncRequired) {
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
  return static_cast<DOC_PARSER_HANDLE>(g_documents.Add(std::move(finder)));
}

const char* GetResult(DOC_PARSER_HANDLE handle, int nPellanType) {
  const char* sList = nullptr;
  OnDocument(handle, [&](_tPellanData& data) { sList = data.GetElement(nPellanType); });
  return sList;
}

int GetSentimentScore(DOC_PARSER_HANDLE handle) {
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

}  // namespace

int PL_Init(const char* sInitDirPath, int nEncoding, const char* /*sLicenceCode*/) {
  return edge::Call("PL_Init", 0, [&] { return Init(sInitDirPath, nEncoding); });
}
void PL_Exit() { edge::Run("PL_Exit", Exit); }
const char* PL_GetLastErrorMsg() { return edge::CoreLastError(); }

DOC_PARSER_HANDLE PL_ParseDocE(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                               unsigned int nFuncRequired) {
  return edge::Call<DOC_PARSER_HANDLE>("PL_ParseDocE", 0,
                                       [&] { return ParseDoc(sText, sUserDefPos, bSummaryNeeded, nFuncRequired); });
}
const char* PL_GetResult(DOC_PARSER_HANDLE handle, int nPellanType) {
  return edge::Call<const char*>("PL_GetResult", nullptr, [&] { return GetResult(handle, nPellanType); });
}
int PL_GetSentimentScore(DOC_PARSER_HANDLE handle) {
  return edge::CallJudged("PL_GetSentimentScore", 0, [&] { return GetSentimentScore(handle); }, [](int) { return false; });
}
void PL_ReleaseHandle(DOC_PARSER_HANDLE handle) {
  edge::Run("PL_ReleaseHandle", [&] { g_documents.Remove(Number(handle)); });
}
int PL_ComputeSentimentDoc(const char* sText) {
  const DOC_PARSER_HANDLE h = PL_ParseDocE(sText, "", false, 0x2000);
  const int nScore = PL_GetSentimentScore(h);
  PL_ReleaseHandle(h);
  return nScore;
}
unsigned int PL_ImportSentimentDict(const char* sFilename) {
  return edge::Call("PL_ImportSentimentDict", 0u, [&] { return ImportSentimentDict(sFilename); });
}

unsigned int PL_ImportUserDict(const char* sFilename, bool bOverwite) {
  return edge::ImportUserDict("PL_ImportUserDict", sFilename, bOverwite);
}
unsigned int PL_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist) {
  return edge::ImportKeyBlackList("PL_ImportKeyBlackList", sFilename, sPOSBlacklist);
}
int PL_AddUserWord(const char* sWord) { return edge::AddUserWord("PL_AddUserWord", sWord); }
int PL_CleanUserWord() { return edge::CleanUserWord("PL_CleanUserWord"); }
int PL_SaveTheUsrDic() { return edge::SaveTheUsrDic("PL_SaveTheUsrDic"); }
int PL_DelUsrWord(const char* sWord) { return edge::DelUsrWord("PL_DelUsrWord", sWord); }
