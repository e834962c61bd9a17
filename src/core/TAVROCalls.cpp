// The processing calls of the core: segmentation through the worker pool, processor 0's
// count-and-copy pair, word lookups, finer segmentation, base forms and the retrieval tokenizer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "analysis/JsonText.h"
#include "base/BufferManager.h"
#include "base/CallerEncoding.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/UserDictAccess.h"
#include "processor/CallerText.h"
#include "processor/MainSystem.h"
#include "segmenter/EnglishParser.h"
#include "text/CharClass.h"

namespace {

// A copy of a text for the pool; null only when memory runs out.
char* CopyText(const char* s, size_t n) {
  char* p = new (std::nothrow) char[n + 1];
  if (p == nullptr) return nullptr;
  if (n > 0) std::memcpy(p, s, n);
  p[n] = '\0';
  return p;
}
char* CopyText(const char* s) { return s != nullptr ? CopyText(s, std::strlen(s)) : CopyText("", 0); }

// Registers a copy with the pool; the shared empty text when there is no copy or no pool.
const char* Pooled(char* pCopy) {
  if (pCopy == nullptr) return g_sLine.c_str();
  if (g_pBufManager == nullptr) {
    delete[] pCopy;
    return g_sLine.c_str();
  }
  return g_pBufManager->AddBuffer(pCopy);
}

}  // namespace

const char* PooledText(const std::string& s) { return Pooled(CopyText(s.data(), s.size())); }

// The caller's text in GBK, and a GBK text in the caller's encoding, through the processor's edge.
std::string CallerToGbk(const char* s) {
  if (s == nullptr) return std::string();
  std::string sGbk;
  if (!CallerTextToGbk(s, sGbk)) sGbk = s;
  return sGbk;
}

std::string GbkToCaller(const std::string& sGbk) {
  std::string sOut;
  if (!GbkToCallerText(sGbk, sOut)) sOut = sGbk;
  return sOut;
}

namespace {

// Whether the caller's text is UTF-8 (character counts then step through UTF-8).
bool CallerIsUtf8() { return g_nEncodeType == kEncodeDetect || IsUtf8Encoding(g_nEncodeType); }

// Finer pieces of a GBK word by forward maximum matching over the core dictionary (pieces of at
// most 6 characters); none when the word stays whole. The scan uses a buffer of its own, so calls
// run side by side without the core mutex.
std::vector<std::string> FinerPieces(const std::string& sGbk) {
  std::vector<std::string> vecPieces;
  if (sGbk.empty() || g_pCoreDict == nullptr) return vecPieces;
  char* sResult = nullptr;
  int nResultSize = 0;
  g_pCoreDict->MMSegment(sGbk.c_str(), nullptr, nullptr, &sResult, &nResultSize, false, false, 6, '#');
  const std::string r = sResult != nullptr ? sResult : "";
  std::free(sResult);
  // A result that still holds the whole word split nothing off.
  if (r.find(sGbk) != std::string::npos) return vecPieces;
  size_t nStart = 0;
  for (size_t k = 0; k <= r.size(); ++k) {
    if (k == r.size() || r[k] == '#') {
      if (k > nStart) vecPieces.push_back(r.substr(nStart, k - nStart));
      nStart = k + 1;
    }
  }
  return vecPieces;
}

// Characters of a word: multi-byte characters plus single bytes other than blanks and line ends.
size_t CountChars(const std::string& s, bool bUtf8) {
  size_t nSingle = 0, nMulti = 0;
  CharStat(s.c_str(), nSingle, nMulti, bUtf8);
  return nSingle + nMulti;
}

// One object of the tokenizer's array (jsoncpp writes the members in name order).
Json::Value Token(size_t nBegin, size_t nEnd, const std::string& sPos, const std::string& sText) {
  Json::Value token(Json::objectValue);
  token["begin"] = static_cast<Json::UInt64>(nBegin);
  token["end"] = static_cast<Json::UInt64>(nEnd);
  token["pos"] = sPos;
  token["text"] = sText;
  return token;
}

}  // namespace

namespace {

// An answer gathered for the pool, a piece of the text at a time, in an array from malloc:
// realloc grows a large array by remapping its pages rather than copying them beside a second
// array, and the pool takes the array as it stands (freeing it with std::free), so the answer is
// the only copy. Null after a failed growth.
template <typename T>
class PooledArray {
 public:
  PooledArray() : m_p(static_cast<T*>(std::malloc(sizeof(T)))), m_nCap(m_p != nullptr ? 1 : 0) {}
  ~PooledArray() { std::free(m_p); }
  PooledArray(const PooledArray&) = delete;
  PooledArray& operator=(const PooledArray&) = delete;

  void Append(const T* pItems, size_t nItems) {
    if (m_p == nullptr || nItems == 0) return;
    if (m_n + nItems > m_nCap) {
      const size_t nCap = std::max(m_n + nItems, m_nCap + m_nCap / 2);
      void* p = std::realloc(m_p, nCap * sizeof(T));
      if (p == nullptr) {
        std::free(m_p);
        m_p = nullptr;
        m_n = 0;
        return;
      }
      m_p = static_cast<T*>(p);
      m_nCap = nCap;
    }
    std::memcpy(m_p + m_n, pItems, nItems * sizeof(T));
    m_n += nItems;
  }
  // Hands the array over (null when it could not be had) and the item count.
  T* Release(size_t& nCount) {
    nCount = m_p != nullptr ? m_n : 0;
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  T* m_p;
  size_t m_n = 0;
  size_t m_nCap;
};

void FreeArray(void* p) { std::free(p); }

}  // namespace

const char* TAVRO_ParagraphProcess(const char* sParagraph, int bPOStagged) {
  if (!CoreIsActive()) return g_sLine.c_str();
  // The tagged text is gathered as the processor hands it on, straight into the pool's array.
  char* pText = RunOnWorker<char*>(nullptr, [&](CTAVRO& worker) -> char* {
    PooledArray<char> text;
    CMainSystem* pProcessor = worker.GetProcessor();
    if (pProcessor != nullptr) {
      pProcessor->ProcessText(sParagraph != nullptr ? sParagraph : "", bPOStagged, true,
                              [&text](const char* s, size_t n) { text.Append(s, n); });
    }
    text.Append("", 1);
    size_t nBytes = 0;
    return text.Release(nBytes);
  });
  if (pText == nullptr || g_pBufManager == nullptr) {
    std::free(pText);
    return g_sLine.c_str();
  }
  return g_pBufManager->AddBuffer(pText, &FreeArray);
}

const result_t* TAVRO_ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict) {
  int nCount = 0;
  result_t* pRecords = nullptr;
  if (CoreIsActive()) {
    pRecords = RunOnWorker<result_t*>(nullptr, [&](CTAVRO& worker) -> result_t* {
      PooledArray<result_t> records;
      CMainSystem* pProcessor = worker.GetProcessor();
      if (pProcessor != nullptr) {
        pProcessor->ProcessCallerRecords(
            sParagraph != nullptr ? sParagraph : "", true, bUserDict,
            [&records](std::vector<result_t>& vecRecords) { records.Append(vecRecords.data(), vecRecords.size()); });
      }
      size_t nRecords = 0;
      result_t* p = records.Release(nRecords);
      nCount = static_cast<int>(nRecords);
      return p;
    });
  }
  if (pRecords == nullptr || g_pBufManager == nullptr) {
    std::free(pRecords);
    if (pResultCount != nullptr) *pResultCount = 0;
    return nullptr;
  }
  if (pResultCount != nullptr) *pResultCount = nCount > 0 ? nCount : 0;
  return reinterpret_cast<const result_t*>(g_pBufManager->AddBuffer(reinterpret_cast<char*>(pRecords), &FreeArray));
}

double TAVRO_FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged) {
  if (!CoreIsActive()) return 0;
  return RunOnWorker<double>(0, [&](CTAVRO& worker) {
    return worker.FileProcess(sSourceFilename, sResultFilename, bPOStagged);
  });
}

int TAVRO_GetParagraphProcessAWordCount(const char* sParagraph) {
  if (!CoreIsActive() || g_pTAVRO == nullptr) return 0;
  DictCallHold tables;
  std::string sGbk;
  return g_pTAVRO->ProcessA(sParagraph != nullptr ? sParagraph : "", sGbk, true, true, false);
}

void TAVRO_ParagraphProcessAW(int nCount, result_t* result) {
  if (!CoreIsActive() || g_pTAVRO == nullptr || result == nullptr) return;
  int nHave = 0;
  const result_t* pRecords = g_pTAVRO->GetResult(&nHave);
  if (nCount == nHave && nHave > 0) std::memcpy(result, pRecords, sizeof(result_t) * static_cast<size_t>(nHave));
}

int TAVRO_SetPOSmap(int nPOSmap) {
  if (!CoreIsActive() || nPOSmap < 0 || nPOSmap > 3) return 0;
  pthread_mutex_lock(&g_mutex);
  g_nPosMap = nPOSmap;
  if (g_bPOSTagger) {
    for (unsigned int k = 0; g_vecTAVRO != nullptr && k < g_nCopyMemSize; ++k) {
      if (g_vecTAVRO[k] != nullptr) g_vecTAVRO[k]->SetPOSmap(nPOSmap);
    }
  }
  pthread_mutex_unlock(&g_mutex);
  return 0;
}

double TAVRO_GetUniProb(const char* sWord) {
  if (!CoreIsActive() || g_pTAVRO == nullptr || sWord == nullptr) return 0;
  return g_pTAVRO->GetUniProb(CallerToGbk(sWord).c_str());
}

int TAVRO_IsWord(const char* sWord) {
  if (!CoreIsActive() || sWord == nullptr) return 0;
  const std::string sGbk = CallerToGbk(sWord);
  if (g_pCoreDict != nullptr && g_pCoreDict->Find(sGbk.c_str()) >= 0) return 1;
  return g_pEnglishDict != nullptr && g_pEnglishDict->Find(sGbk.c_str()) >= 0 ? 1 : 0;
}

int TAVRO_IsUserWord(const char* sWord, bool bAnsiCode) {
  if (!CoreIsActive() || sWord == nullptr) return 0;
  const std::string sGbk = bAnsiCode ? std::string(sWord) : CallerToGbk(sWord);
  if (FieldDictFind(sGbk.c_str())) return 1;
  return UserDictHas(sGbk.c_str()) ? 1 : 0;
}

const char* TAVRO_FinerSegment(const char* sLine) {
  if (!CoreIsActive()) return nullptr;
  std::string sOut;
  for (const std::string& sPiece : FinerPieces(CallerToGbk(sLine))) {
    sOut += sPiece;
    sOut += ' ';
  }
  return PooledText(GbkToCaller(sOut));
}

const char* TAVRO_GetEngWordOrign(const char* sWord) {
  if (!CoreIsActive()) return nullptr;
  char* pCopy = CopyText(GetEngWordOrign(sWord != nullptr ? sWord : ""));
  if (pCopy != nullptr && pCopy[0] >= 'A' && pCopy[0] <= 'Z') pCopy[0] = static_cast<char>(pCopy[0] + 32);
  return Pooled(pCopy);
}

const char* TAVRO_Tokenizer4IR(const char* sLine, bool bFineSegment) {
  if (!CoreIsActive()) return g_sLine.c_str();
  const char* sText = sLine != nullptr ? sLine : "";
  if (std::strncmp(sText, "\xEF\xBB\xBF", 3) == 0) sText += 3;
  // The words are sliced from the text the record offsets refer to: the caller's text, or for
  // encoding -1 the GBK text the processor made of it (each word then converted back).
  const bool bSliceGbk = g_nEncodeType == kEncodeDetect;
  std::string sGbkText;
  std::vector<result_t> vecRecords;
  const bool bGot = RunOnWorker<bool>(false, [&](CTAVRO& worker) {
    CMainSystem* pProcessor = worker.GetProcessor();
    if (pProcessor == nullptr) return false;
    pProcessor->ProcessA(sText, sGbkText, true, true, false);
    int nCount = 0;
    const result_t* pRecords = pProcessor->GetResult(&nCount);
    if (nCount > 0 && pRecords != nullptr) vecRecords.assign(pRecords, pRecords + nCount);
    return true;
  });
  if (!bGot) return g_sLine.c_str();
  const std::string sSource = bSliceGbk ? sGbkText : std::string(sText);
  const bool bUtf8 = CallerIsUtf8();
  Json::Value tokens;  // null until the first word
  size_t nBegin = 0;
  for (const result_t& rec : vecRecords) {
    if (rec.start < 0 || rec.length < 0 || static_cast<size_t>(rec.start) > sSource.size() ||
        static_cast<size_t>(rec.length) > sSource.size() - static_cast<size_t>(rec.start)) {
      continue;  // offsets that do not lie in the text
    }
    const std::string sSlice = sSource.substr(static_cast<size_t>(rec.start), static_cast<size_t>(rec.length));
    const std::string sWord = bSliceGbk ? GbkToCaller(sSlice) : sSlice;
    if (sWord.empty() || sWord[0] == '\t' || sWord[0] == '\r' || sWord[0] == '\n' || sWord[0] == ' ') {
      nBegin += sWord.size();
      continue;
    }
    const size_t nEnd = nBegin + CountChars(sWord, bUtf8);
    tokens.append(Token(nBegin, nEnd, std::string(rec.sPOS, strnlen(rec.sPOS, sizeof(rec.sPOS))), sWord));
    if (bFineSegment) {
      size_t p = nBegin;
      for (const std::string& sPieceGbk : FinerPieces(bSliceGbk ? sSlice : CallerToGbk(sWord.c_str()))) {
        const std::string sPiece = GbkToCaller(sPieceGbk);
        const size_t n = CountChars(sPiece, bUtf8);
        tokens.append(Token(p, p + n, "", sPiece));
        p += n;
      }
    }
    nBegin = nEnd;
  }
  // Words of a double-byte caller keep their trail bytes as they stand (see WriteJsonDoubleByte).
  return PooledText(bUtf8 || bSliceGbk ? WriteJson(tokens) : WriteJsonDoubleByte(tokens));
}
