// The similarity library: the cosine of two term-count vectors in one of three term models.
// The core runs in GBK; the library converts the caller's texts itself, and every comparison
// builds and frees its own preprocessor or processor.
#include "Parisol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "analysis/KeyWordRecords.h"
#include "base/Log.h"
#include "processor/MainSystem.h"
#include "dict/PDAT.h"
#include "segmenter/PreProcess.h"
#include "lexicon/LexiconTables.h"
#include "base/ReadFile.h"
#include "lexicon/LexiconTables.h"
#include "core/TAVRO.h"
#include "TaskStart.h"
#include "lexicon/UserDictAccess.h"

// Keyword records ordered by their id in the comparison's vocabulary (exported, Parisol.h).
bool cmp_handle(const _tWordAV& a, const _tWordAV& b) { return a.pos_id < b.pos_id; }

namespace {

// The caller's encoding and its translator to GBK (encodings 1 to 4). The core itself runs in
// GBK with g_nEncodeType 0, so that no text it gets is converted a second time.
int g_nEncodeType4Sim = 0;
CCodeTran* g_pCodeTranslator4Sim = nullptr;
bool g_bModel4Sim = false;  // the detection model is loaded (encoding -1)

void FreeConversion() {
  delete g_pCodeTranslator4Sim;
  g_pCodeTranslator4Sim = nullptr;
  if (g_bModel4Sim) {
    CodeTrans_Destroy();
    g_bModel4Sim = false;
  }
}

// The caller's text in GBK.
std::string ToGbk(const char* sText) {
  if (sText == nullptr) return std::string();
  if (g_nEncodeType4Sim == -1) {
    const size_t n = std::strlen(sText);
    std::string sGbk(n + 1, '\0');
    size_t nWritten = n;
    CodeTrans_ToAnsi(kCodeTypeNone, sText, n, &sGbk[0], nWritten);
    sGbk.resize(std::min(nWritten, n));
    return sGbk;
  }
  if (g_pCodeTranslator4Sim != nullptr) {
    std::string sGbk;
    g_pCodeTranslator4Sim->CodeToGBK(sText, sGbk);
    return sGbk;
  }
  return std::string(sText);
}

// The atoms of a whole GBK text, stop atoms left out. The preprocessor cuts one piece (up to a
// sentence end) at a time; the end marker of a piece stands where the next one begins.
void AtomTerms(CPreProcess& pre, const std::string& sText, std::vector<std::string>& terms) {
  terms.clear();
  std::vector<std::string> piece;
  size_t nPos = 0;
  while (nPos < sText.size()) {
    pre.GetCharVector(sText.c_str() + nPos, piece, true);
    terms.insert(terms.end(), piece.begin(), piece.end());
    const int nNext = pre.m_nAtomSize > 0 ? pre.m_pAtom[pre.m_nAtomSize - 1].start : 0;
    if (nNext <= 0) break;
    nPos += static_cast<size_t>(nNext);
  }
}

// Cosine of two term lists as count vectors; 0 when either has no term.
double CountCosine(const std::vector<std::string>& terms1, const std::vector<std::string>& terms2) {
  if (terms1.empty() || terms2.empty()) return 0;
  std::map<std::string, std::pair<double, double>> counts;
  for (const std::string& t : terms1) counts[t].first += 1;
  for (const std::string& t : terms2) counts[t].second += 1;
  double dot = 0, sum1 = 0, sum2 = 0;
  for (const auto& entry : counts) {
    const auto& c = entry.second;
    dot += c.first * c.second;
    sum1 += c.first * c.first;
    sum2 += c.second * c.second;
  }
  return dot / (std::sqrt(sum1) * std::sqrt(sum2));
}

// Cosine of two weighted keyword lists merged by id; 0 when a list is empty or all its weights
// are 0 (a zero vector has no direction).
double KeywordCosine(std::vector<_tWordAV>& keys1, std::vector<_tWordAV>& keys2) {
  if (keys1.empty() || keys2.empty()) return 0;
  CPDAT vocabulary(1);
  vocabulary.AddWordInit();
  double sum1 = 0, sum2 = 0;
  for (_tWordAV& k : keys1) {
    k.pos_id = vocabulary.AddWord(k.word.c_str(), false);
    sum1 += k.weight * k.weight;
  }
  for (_tWordAV& k : keys2) {
    k.pos_id = vocabulary.AddWord(k.word.c_str(), false);
    sum2 += k.weight * k.weight;
  }
  if (!(sum1 > 0) || !(sum2 > 0)) return 0;
  std::sort(keys1.begin(), keys1.end(), cmp_handle);
  std::sort(keys2.begin(), keys2.end(), cmp_handle);
  double dot = 0;
  size_t i = 0, j = 0;
  while (i < keys1.size() && j < keys2.size()) {
    if (keys1[i].pos_id == keys2[j].pos_id) {
      dot += keys1[i++].weight * keys2[j++].weight;
    } else if (keys1[i].pos_id < keys2[j].pos_id) {
      ++i;
    } else {
      ++j;
    }
  }
  const double sim = dot / (std::sqrt(sum1) * std::sqrt(sum2));
  return std::isfinite(sim) ? sim : 0;
}

double KeySimGbk(const char* sText1, const char* sText2) {
  if (sText1 == nullptr || sText2 == nullptr || !CoreIsActive()) return 0;
  try {
    DictCallHold tables;
    CMainSystem processor;
    if (!processor.IsValid()) return 0;
    std::vector<_tWordAV> keys1, keys2;
    processor.GetKeyWordsEx(sText1, keys1, 50, 1, true);
    processor.GetKeyWordsEx(sText2, keys2, 50, 1, true);
    return KeywordCosine(keys1, keys2);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// A caller's file whole; false with "Fail read file <name>" when nothing could be read.
bool ReadTextFile(const char* sFilename, std::string& sText) {
  std::string sName;
  GetAnsiFilename(sFilename != nullptr ? sFilename : "", sName, false);
  if (sFilename == nullptr || !ReadCallerFile(sName.c_str(), sText) || sText.empty() || sText[0] == '\0') {
    ReportError(std::string("Fail read file ") + (sFilename != nullptr ? sFilename : ""));
    return false;
  }
  return true;
}

}  // namespace

int PS_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  FreeConversion();
  g_nEncodeType4Sim = encode;
  const std::string sData = SetStartFolder(sInitDirPath);
  if (encode == -1) {
    const std::string sModel = sData + "/CodeTrans.model";
    if (CodeTrans_Initialize(sModel.c_str()) < 0) {
      ReportError("Fail read encoding recognition file " + sModel);
      return 0;
    }
    g_bModel4Sim = true;
  } else if (encode >= 1 && encode <= 4) {
    g_pCodeTranslator4Sim = new (std::nothrow) CCodeTran(sData.c_str(), encode);
    if (g_pCodeTranslator4Sim == nullptr || g_pCodeTranslator4Sim->GetStatus() != 1) {
      FreeConversion();
      return 0;
    }
  }
  if (StartTaskLibrary(sInitDirPath, 0) != 1) {
    FreeConversion();
    return 0;
  }
  return 1;
}

bool PS_Exit() {
  FreeConversion();
  return TAVRO_Exit();
}

const char* PS_GetLastErrorMsg() {
  // The core runs with encoding 0, so its own reader answers GBK: UTF-8 callers get theirs here.
  if (g_nEncodeType4Sim != 1) return GetLastErrorMsg();
  thread_local std::string sUtf8;
  ANSIToUTF8(GetLastErrorMessage().c_str(), sUtf8);
  return sUtf8.c_str();
}

double PS_ComputeSim(const char* sText1O, const char* sText2O, int nModel) {
  if (sText1O == nullptr || sText2O == nullptr || !CoreIsActive()) return 0;
  try {
    const std::string sText1 = ToGbk(sText1O);
    const std::string sText2 = ToGbk(sText2O);
    if (nModel == 3) return KeySimGbk(sText1.c_str(), sText2.c_str());
    std::vector<std::string> terms1, terms2;
    DictCallHold tables;
    if (nModel == 1) {
      std::unique_ptr<CPreProcess> pre;
      {
        UserDictReadGuard guard;
        pre = std::make_unique<CPreProcess>(g_pCharset, g_pCoreDict);
      }
      AtomTerms(*pre, sText1, terms1);
      AtomTerms(*pre, sText2, terms2);
    } else if (nModel == 2) {
      CMainSystem processor;
      if (!processor.IsValid()) return 0;
      processor.GetWordVector(sText1.c_str(), terms1, true);
      processor.GetWordVector(sText2.c_str(), terms2, true);
    }
    return CountCosine(terms1, terms2);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

double PS_ComputeSimFile(const char* sTextFilename1, const char* sTextFilename2, int nModel) {
  try {
    std::string sText1, sText2;
    if (!ReadTextFile(sTextFilename1, sText1) || !ReadTextFile(sTextFilename2, sText2)) return -1;
    return PS_ComputeSim(sText1.c_str(), sText2.c_str(), nModel);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

double PS_ComputeKeySim(const char* sText1, const char* sText2) { return KeySimGbk(sText1, sText2); }
