// The processor's task calls: a text (or a file, or a batch of texts) is segmented into a keyword
// finder, which computes keywords, new words, summaries, fingerprints or extraction lists; the
// GBK result is converted to the caller's encoding and kept in the processor until its next call.
// Word vectors and word frequencies come straight from the word records.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/KeyWordFinder.h"
#include "base/CallerEncoding.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "dict/PDAT.h"
#include "encoding/Utf8.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"
#include "segmenter/EnglishParser.h"
#include "text/CharClass.h"
#include "text/TextFilter.h"

namespace {

void DeleteKeyWordFinder(CKeyWordFinder* pFinder) { delete pFinder; }

const unsigned int kSingleTextBits = KWF_KEYWORD;
const size_t kFileChunk = 4095;   // bytes per text of the single-file calls
const size_t kBatchChunk = 10239; // bytes per text of the batch file call

void LockedLog(const std::string& sText, const char* sDir, bool bError) {
  pthread_mutex_lock(&g_mutex);
  WriteLog(sText, sDir, bError);
  pthread_mutex_unlock(&g_mutex);
}

// A finder for one call; bSentences: the call reads the sentences and the kept text (summaries),
// which keywords and new words do not.
std::unique_ptr<CKeyWordFinder> NewFinder(bool bSentences) {
  std::unique_ptr<CKeyWordFinder> pFinder(new (std::nothrow) CKeyWordFinder(g_pUnigram, nullptr, kSingleTextBits));
  if (pFinder) pFinder->KeepText(bSentences);
  return pFinder;
}

bool IsUtf8Caller() { return IsUtf8Encoding(g_nEncodeType); }

// Bytes at the end of a chunk cut in the middle of a character: a lone lead byte of a two-byte
// code, or an incomplete UTF-8 sequence when the caller's text is UTF-8.
size_t IncompleteTail(const std::string& s, bool bUtf8) {
  if (bUtf8) {
    size_t k = 0;
    while (k < s.size() && k < 3 && IsUtf8Continuation(static_cast<unsigned char>(s[s.size() - 1 - k]))) ++k;
    if (k == s.size()) return 0;
    const unsigned char lead = static_cast<unsigned char>(s[s.size() - 1 - k]);
    const size_t need = Utf8SequenceLength(lead);
    return need > k + 1 ? k + 1 : 0;
  }
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) >= 0x81) {
      if (i + 1 == s.size()) return 1;
      i += 2;
    } else {
      ++i;
    }
  }
  return 0;
}

// Reads up to a line feed (included) or nMax bytes, never ending inside a character. False at
// the end of the file or at a read error with nothing read.
bool ReadChunk(FILE* fp, size_t nMax, std::string& sChunk) {
  sChunk.clear();
  int c = 0;
  while (sChunk.size() < nMax && (c = std::getc(fp)) != EOF) {
    sChunk += static_cast<char>(c);
    if (c == '\n') return true;
  }
  if (sChunk.size() == nMax) {
    const size_t nBack = IncompleteTail(sChunk, IsUtf8Caller());
    if (nBack > 0 && nBack < sChunk.size() && std::fseek(fp, -static_cast<long>(nBack), SEEK_CUR) == 0)
      sChunk.resize(sChunk.size() - nBack);
  }
  return !sChunk.empty();
}

}  // namespace

const char* CMainSystem::CopyResult(const std::string& sGbk) {
  try {
    std::string sOut;
    if (FromGbk(sGbk, sOut)) {
      m_sResult.swap(sOut);
    } else {
      m_sResult = sGbk;
    }
  } catch (const std::bad_alloc&) {
    LockedLog("(char *)realloc(m_sResult, failed!", nullptr, true);
    return nullptr;
  }
  return m_sResult.c_str();
}

CKeyWordFinder* CMainSystem::OwnFinder() {
  if (!m_pKeyWordFinder) {
    m_pKeyWordFinder = {new (std::nothrow) CKeyWordFinder(g_pUnigram, nullptr, kSingleTextBits), &DeleteKeyWordFinder};
  }
  return m_pKeyWordFinder.get();
}

size_t CMainSystem::Scan(const char* sLineO, CKeyWordFinder* pKeyWordFinder, bool, bool bUserDict, bool bHtmlTagRemove) {
  if (pKeyWordFinder == nullptr) return 0;
  const char* sText = sLineO != nullptr ? sLineO : "";
  std::string sFiltered;
  if (bHtmlTagRemove && pKeyWordFinder->m_pPellanData != nullptr) {
    // Character references are written in the text's own encoding: UTF-8 callers' texts are
    // filtered as they are, the others in GBK and then put back into the caller's encoding.
    const bool bUtf8 = IsUtf8Caller();
    std::string sGbk;
    if (!bUtf8 && !ToGbk(sText, sGbk)) sGbk = sText;
    const char* sSource = bUtf8 ? sText : sGbk.c_str();
    _tPellanData* pData = pKeyWordFinder->m_pPellanData;
    const size_t n = std::strlen(sSource);
    if (n > 600) pData->Resize(11, n + 1);
    char* list11 = pData->GetElement(11);
    if (list11 != nullptr) {
      size_t nOut = pData->Capacity(11) - 1;
      vHtmlToText(sSource, n, list11, nOut, !bUtf8);
      sText = list11;
      if (!bUtf8 && g_nEncodeType != 0 && FromGbk(list11, sFiltered)) sText = sFiltered.c_str();
    }
  }
  m_bEnglishText = IsEnglishText(sText);
  if (m_bEnglishText && m_pEnglishParser != nullptr) {
    std::string sGbk;
    if (!ToGbk(sText, sGbk)) sGbk = sText;
    std::vector<english_term_result>* pTerms = m_pEnglishParser->ProcessA(sGbk.c_str());
    m_pEnglishParser->GetResultString(bUserDict ? sGbk.c_str() : nullptr, *pTerms, true);
    return pKeyWordFinder->Scan(sGbk.c_str(), m_pEnglishParser);
  }
  return ScanRecords(sText, pKeyWordFinder, bUserDict);
}

size_t CMainSystem::ScanRecords(const char* sText, CKeyWordFinder* pFinder, bool bUserDict) {
  // The records go to the finder piece by piece: a long text's records (64 bytes a word) are never
  // all held. A GBK caller's text is segmented where it stands.
  std::string sTrans;
  const char* sGbk = ToGbk(sText, sTrans) ? sTrans.c_str() : sText;
  pFinder->BeginRecords(sGbk);
  ProcessRecords(sGbk, true, bUserDict, [pFinder](std::vector<result_t>& vecRecords) {
    pFinder->AddRecords(vecRecords.data(), vecRecords.size());
  });
  return pFinder->EndRecords();
}

const char* CMainSystem::GetKeyWordsEx(const char* sLine, std::vector<_tWordAV>& vecWordAVResult, int nMaxKeyLimit,
                                       int nFormat, bool bGetVector) {
  if (sLine == nullptr || *sLine == 0) {
    m_sResult.clear();
    return m_sResult.c_str();
  }
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(false);
  if (!pFinder) return nullptr;
  Scan(sLine, pFinder.get(), false, true, false);
  const std::string sList = pFinder->GetKeyWordListEx(vecWordAVResult, nFormat, nMaxKeyLimit, bGetVector);
  // The list is the caller's content: only its size goes to the log.
  LockedLog("Keywords: " + std::to_string(sList.size()) + " bytes, m_bEnglishText=" + std::to_string(m_bEnglishText),
            nullptr, false);
  return CopyResult(sList);
}

const char* CMainSystem::GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  std::vector<_tWordAV> scratch;
  return GetKeyWordsEx(sLine, scratch, nMaxKeyLimit, nFormat, true);
}

const char* CMainSystem::GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(false);
  if (!pFinder) return nullptr;
  Scan(sLine, pFinder.get(), false, true, false);
  return CopyResult(pFinder->GetNewWordList(nFormat, nMaxKeyLimit));
}

const char* CMainSystem::GetSummary(const char* sText, int nLengthLimit, double fRatio, bool bHtmlTagRemove) {
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(true);
  if (!pFinder) return nullptr;
  Scan(sText, pFinder.get(), false, true, bHtmlTagRemove);
  return CopyResult(pFinder->GetSummary(nLengthLimit, fRatio, false));
}

FILE* CMainSystem::OpenNamedFile(const char* sFilenameO) {
  if (sFilenameO == nullptr) return nullptr;
  // The name as given first (Linux names are bytes), then in GBK for translated callers.
  struct stat st;
  if (stat(sFilenameO, &st) != 0 && g_nEncodeType != kEncodeGBK && g_nEncodeType != kEncodeDetect) {
    std::string sGbk;
    if (ToGbk(sFilenameO, sGbk) && stat(sGbk.c_str(), &st) == 0) return OpenCallerFile(sGbk.c_str());
  }
  return OpenCallerFile(sFilenameO);
}

bool CMainSystem::ScanFile(const char* sFilenameO, CKeyWordFinder* pFinder, bool bHtmlTagRemove, int nProgress) {
  FILE* fp = OpenNamedFile(sFilenameO);
  if (fp == nullptr) return false;
  std::string sChunk;
  int nChunks = 0;
  size_t nBudget = kMaxCallerFileBytes;  // a file whose size reads 0 (/proc) is read this far
  while (ReadChunk(fp, std::min(kFileChunk, nBudget), sChunk)) {
    nBudget -= sChunk.size();
    // Progress of long files goes to the log, never to the caller's standard output.
    if (nProgress != 0 && g_bLog && nChunks % 1000 == 0) WriteLog("Line " + std::to_string(nChunks));
    ++nChunks;
    Scan(sChunk.c_str(), pFinder, false, true, bHtmlTagRemove);
  }
  std::fclose(fp);
  return true;
}

const char* CMainSystem::GetFileKeyWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat) {
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(false);
  if (!pFinder) return nullptr;
  if (!ScanFile(sFilenameO, pFinder.get(), false, 1)) {
    LockedLog("Open file failed ", g_sDefaultDir.c_str(), false);
    LockedLog(sFilenameO != nullptr ? sFilenameO : "", g_sDefaultDir.c_str(), false);
    m_sResult.clear();
    return m_sResult.c_str();
  }
  return CopyResult(pFinder->GetKeyWordList(nFormat, nMaxKeyLimit));
}

const char* CMainSystem::GetFileNewWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat) {
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(false);
  if (!pFinder) return nullptr;
  if (!ScanFile(sFilenameO, pFinder.get(), false, 2)) {
    LockedLog(std::string("Failed Open file ") + (sFilenameO != nullptr ? sFilenameO : ""), g_sDefaultDir.c_str(), true);
    m_sResult.clear();
    return m_sResult.c_str();
  }
  return CopyResult(pFinder->GetNewWordList(nFormat, nMaxKeyLimit));
}

const char* CMainSystem::GetFileSummary(const char* sFilenameO, int nLengthLimit, double fRatio, bool bHtmlTagRemove) {
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(true);
  if (!pFinder) return nullptr;
  if (!ScanFile(sFilenameO, pFinder.get(), bHtmlTagRemove, 0)) {
    LockedLog(std::string("Failed Open file ") + (sFilenameO != nullptr ? sFilenameO : ""), nullptr, true);
    m_sResult.clear();
    return m_sResult.c_str();
  }
  return CopyResult(pFinder->GetSummary(nLengthLimit, fRatio, false));
}

unsigned long CMainSystem::GetFinger(const char* sLine) {
  std::unique_ptr<CKeyWordFinder> pFinder = NewFinder(false);
  if (!pFinder) return 0;
  ScanRecords(sLine != nullptr ? sLine : "", pFinder.get(), false);
  pFinder->GetKeyWordList(0, 50);
  return pFinder->FingerPrint();
}

CKeyWordFinder* CMainSystem::ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                                      unsigned int nFuncRequired) {
  CKeyWordFinder* pFinder = new (std::nothrow) CKeyWordFinder(g_pUnigram, sUserDefPos, nFuncRequired);
  if (pFinder == nullptr) return nullptr;
  Scan(sText, pFinder, false, true, nFuncRequired != 0);
  pFinder->Pellanor(bSummaryNeeded);
  return pFinder;
}

namespace {

// The term "word/tag" of a record, onto sBase; false for untagged records, stop words (with
// bStopRemove: dictionary words, handle 0 included, of other classes than a, n, m and v) and
// records outside the text.
bool RecordTerm(const result_t& r, const std::string_view& sBase, bool bStopRemove, std::string& sTerm) {
  if (r.sPOS[0] == 0) return false;
  const char c = r.sPOS[0];
  if (bStopRemove && c != 'a' && c != 'n' && c != 'm' && c != 'v' && r.word_ID >= 0) return false;
  if (r.start < 0 || r.length < 0 || static_cast<size_t>(r.start) + static_cast<size_t>(r.length) > sBase.size())
    return false;
  sTerm.assign(sBase.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)));
  sTerm += '/';
  sTerm.append(r.sPOS, strnlen(r.sPOS, sizeof r.sPOS));
  return true;
}

}  // namespace

void CMainSystem::ForEachTerm(const char* sLine, bool bStopRemove, const std::function<void(std::string&)>& take) {
  const char* sText = sLine != nullptr ? sLine : "";
  // Offsets refer to the caller's text, except with encoding -1, where they stay on the GBK text.
  std::string sGbk;
  if (g_nEncodeType == kEncodeDetect && !ToGbk(sText, sGbk)) sGbk = sText;
  const std::string_view sBase = g_nEncodeType == kEncodeDetect ? std::string_view(sGbk) : std::string_view(sText);
  std::string sTerm;
  // The records go by a piece at a time: a long text's records are never all held.
  ProcessCallerRecords(sText, true, true, [&](std::vector<result_t>& vecRecords) {
    for (const result_t& r : vecRecords) {
      if (RecordTerm(r, sBase, bStopRemove, sTerm)) take(sTerm);
    }
  });
}

size_t CMainSystem::GetWordVector(const char* sLine, std::vector<std::string>& vecTerm, bool bStopRemove) {
  vecTerm.clear();
  ForEachTerm(sLine, bStopRemove, [&vecTerm](std::string& sTerm) { vecTerm.push_back(sTerm); });
  return vecTerm.size();
}

const char* CMainSystem::WordFreqStat(const char* sLine, bool bStopRemove) {
  CPDAT dict(1);
  dict.AddWordInit();
  // Each term is counted as it comes, as CPDAT::WordFreq counts a list of them.
  dict.ResetFreq();
  ForEachTerm(sLine, bStopRemove, [&dict](std::string& sTerm) { dict.AddWord(sTerm.c_str(), true); });
  m_sOutput = dict.GetTopWords(-1);
  return m_sOutput.c_str();
}

bool CMainSystem::NWI_Start() {
  CKeyWordFinder* pFinder = OwnFinder();
  if (pFinder != nullptr) pFinder->Reset();
  return true;
}

size_t CMainSystem::NWI_AddMem(const char* sText) { return Scan(sText, OwnFinder(), false, true, false); }

size_t CMainSystem::NWI_AddFile(const char* sFilenameO) {
  FILE* fp = OpenNamedFile(sFilenameO);
  if (fp == nullptr) return 0;
  std::string sChunk;
  size_t nAdded = 0;  // bytes read and added: a /proc file's size reads 0, its text does not
  while (nAdded < kMaxCallerFileBytes && ReadChunk(fp, std::min(kBatchChunk, kMaxCallerFileBytes - nAdded), sChunk)) {
    nAdded += sChunk.size();
    // The finder refuses texts only at its position limit; empty and blank texts are no refusal.
    if (NWI_AddMem(sChunk.c_str()) == static_cast<size_t>(-1)) {
      std::fclose(fp);
      return static_cast<size_t>(-1);
    }
  }
  std::fclose(fp);
  return nAdded;
}

bool CMainSystem::NWI_Complete() { return true; }

const char* CMainSystem::NWI_GetKeyWordResult(int nMaxKeyLimt, int nFormat) {
  CKeyWordFinder* pFinder = OwnFinder();
  return CopyResult(pFinder != nullptr ? pFinder->GetKeyWordList(nFormat, nMaxKeyLimt) : "");
}

const char* CMainSystem::NWI_GetResult(int nFormat) {
  CKeyWordFinder* pFinder = OwnFinder();
  return CopyResult(pFinder != nullptr ? pFinder->GetNewWordList(nFormat, -1) : "");
}

std::vector<_tWordAV>* CMainSystem::NWI_Result2UserDict() {
  CKeyWordFinder* pFinder = OwnFinder();
  return pFinder != nullptr ? &pFinder->GetNewWordListE(0, -1) : nullptr;
}
