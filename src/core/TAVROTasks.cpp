// The core's keyword, new-word, fingerprint and word-frequency calls, and the worker operations
// behind them: each runs on a worker of the pool, copies the processor's answer into the pool of
// returned strings and gives the worker back.
#include <cstring>
#include <new>
#include <string>

#include "base/BufferManager.h"
#include "base/CallerEncoding.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"

namespace {

// A pooled copy of a text ("" for null); the shared empty text when no copy can be registered.
const char* PoolCopy(const std::string& s) {
  char* p = new (std::nothrow) char[s.size() + 1];
  if (p == nullptr) return g_sLine.c_str();
  std::memcpy(p, s.c_str(), s.size() + 1);
  if (g_pBufManager == nullptr) {
    delete[] p;
    return g_sLine.c_str();
  }
  return g_pBufManager->AddBuffer(p);
}

// Runs a text-returning operation of a worker and pools a copy of its answer.
template <typename Op>
const char* PooledWorkerText(Op op) {
  if (!CoreIsActive()) return g_sLine.c_str();
  bool bGot = false;
  std::string sCopy;
  bGot = RunOnWorker<bool>(false, [&](CTAVRO& worker) {
    const char* s = op(worker);
    sCopy = s != nullptr ? s : "";
    return true;
  });
  return bGot ? PoolCopy(sCopy) : g_sLine.c_str();
}

}  // namespace

const char* CTAVRO::WordFreqStat(const char* sLine, bool bStopRemove) {
  CMainSystem* p = GetProcessor();
  return p != nullptr ? p->WordFreqStat(sLine, bStopRemove) : nullptr;
}

const char* CTAVRO::GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  CMainSystem* p = GetProcessor();
  return p != nullptr ? p->GetKeyWords(sLine, nMaxKeyLimit, nFormat) : g_sLine.c_str();
}

const char* CTAVRO::GetFileKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  CMainSystem* p = GetProcessor();
  return p != nullptr ? p->GetFileKeyWords(sLine, nMaxKeyLimit, nFormat) : g_sLine.c_str();
}

const char* CTAVRO::GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  if (!CoreIsActive()) return nullptr;
  CMainSystem* p = GetProcessor();
  return p != nullptr ? p->GetNewWords(sLine, nMaxKeyLimit, nFormat) : g_sLine.c_str();
}

const char* CTAVRO::GetFileNewWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  CMainSystem* p = GetProcessor();
  return p != nullptr ? p->GetFileNewWords(sLine, nMaxKeyLimit, nFormat) : g_sLine.c_str();
}

unsigned long TAVRO_FingerPrint(const char* sLine) {
  if (!CoreIsActive()) return 0;
  return RunOnWorker<unsigned long>(0, [&](CTAVRO& worker) -> unsigned long {
    CMainSystem* p = worker.GetProcessor();
    return p != nullptr ? p->GetFinger(sLine != nullptr ? sLine : "") : 0;
  });
}

const char* TAVRO_WordFreqStat(const char* sText, bool bStopRemove) {
  return PooledWorkerText([&](CTAVRO& worker) -> const char* {
    const char* s = worker.WordFreqStat(sText, bStopRemove);
    if (s == nullptr || g_nEncodeType != kEncodeDetect) return s;
    // Callers of encoding -1 are answered in UTF-8; the terms were cut from the GBK text.
    static thread_local std::string sUtf8;
    const size_t n = std::strlen(s);
    sUtf8.assign(4 * n + 1, '\0');
    size_t nWritten = sUtf8.size() - 1;
    CodeTrans_ToUtf8(kCodeTypeGBK, s, n, &sUtf8[0], nWritten);
    sUtf8.resize(nWritten < sUtf8.size() ? nWritten : 0);
    return sUtf8.c_str();
  });
}

const char* TAVRO_FileWordFreqStat(const char* sFilename, bool bStopRemove) {
  if (!CoreIsActive() || sFilename == nullptr) return g_sLine.c_str();
  // The name as given first (names are bytes on Linux), then in GBK for translated callers.
  std::string sText;
  CReadFile reader;
  reader.ReadFile(sFilename, sText);
  if (sText.empty() && g_pCodeTranslator != nullptr) {
    std::string sGbkName;
    g_pCodeTranslator->CodeToGBK(sFilename, sGbkName);
    reader.ReadFile(sGbkName.c_str(), sText);
  }
  if (sText.empty()) return PoolCopy("");
  return TAVRO_WordFreqStat(sText.c_str(), bStopRemove);
}

const char* TAVRO_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  return PooledWorkerText([&](CTAVRO& worker) { return worker.GetKeyWords(sLine, nMaxKeyLimit, nFormat); });
}

const char* TAVRO_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat) {
  return PooledWorkerText([&](CTAVRO& worker) { return worker.GetFileKeyWords(sFilename, nMaxKeyLimit, nFormat); });
}

const char* TAVRO_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat) {
  return PooledWorkerText([&](CTAVRO& worker) { return worker.GetNewWords(sLine, nMaxKeyLimit, nFormat); });
}

const char* TAVRO_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat) {
  return PooledWorkerText([&](CTAVRO& worker) { return worker.GetFileNewWords(sFilename, nMaxKeyLimit, nFormat); });
}
