// The similarity engine: the cosine of two term-count vectors in one of three term models (1 atoms,
// 2 words, 3 keywords with their weights), for texts in GBK and for files read in pieces.
#include "Similarity.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analysis/KeyWordRecords.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "core/TAVRO.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"
#include "segmenter/PreProcess.h"

namespace parisol {

namespace {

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

// Term counts of two texts side by side: first the first text's, second the second's.
using PairCounts = std::map<std::string, std::pair<double, double>>;

// Cosine of two count vectors; 0 when either has no term.
double PairCosine(const PairCounts& counts) {
  double dot = 0, sum1 = 0, sum2 = 0;
  for (const auto& entry : counts) {
    const auto& c = entry.second;
    dot += c.first * c.second;
    sum1 += c.first * c.first;
    sum2 += c.second * c.second;
  }
  if (!(sum1 > 0) || !(sum2 > 0)) return 0;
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
  const auto byId = [](const _tWordAV& a, const _tWordAV& b) { return a.pos_id < b.pos_id; };
  std::sort(keys1.begin(), keys1.end(), byId);
  std::sort(keys2.begin(), keys2.end(), byId);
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

}  // namespace

double KeywordSimilarity(const char* sText1, const char* sText2) {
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

namespace {

// A file is read this many bytes at a time at most, in pieces of whole lines whose terms are
// summed (term counts add up over lines), which also keeps the time linear in the file. Keywords
// (model 3) do not add up: a file within the caller-file limit is read whole, a larger one in
// pieces of that size whose keyword weights are summed.
constexpr size_t kTermPiece = size_t{4} << 20;
size_t SimPiece(int nModel) { return nModel == 3 ? kMaxCallerFileBytes : kTermPiece; }

// The terms (models 1 and 2) or keywords with their weights (model 3) of a caller's text in GBK,
// added to the side of counts that bFirst names.
bool AddTerms(const std::string& sGbk, int nModel, bool bFirst, PairCounts& counts) {
  std::vector<std::string> terms;
  DictCallHold tables;
  if (nModel == 1) {
    std::unique_ptr<CPreProcess> pre;
    {
      UserDictReadGuard guard;
      pre = std::make_unique<CPreProcess>(g_pCharset, g_pCoreDict);
    }
    AtomTerms(*pre, sGbk, terms);
  } else if (nModel == 2 || nModel == 3) {
    CMainSystem processor;
    if (!processor.IsValid()) return false;
    if (nModel == 3) {
      std::vector<_tWordAV> keys;
      processor.GetKeyWordsEx(sGbk.c_str(), keys, 50, 1, true);
      for (const _tWordAV& k : keys) (bFirst ? counts[k.word].first : counts[k.word].second) += k.weight;
      return true;
    }
    processor.GetWordVector(sGbk.c_str(), terms, true);
  }
  for (const std::string& t : terms) (bFirst ? counts[t].first : counts[t].second) += 1;
  return true;
}

// The keywords of one side: the 50 of greatest summed weight, as the keyword model compares them.
std::vector<_tWordAV> TopKeywords(const PairCounts& counts, bool bFirst) {
  std::vector<_tWordAV> keys;
  for (const auto& entry : counts) {
    const double w = bFirst ? entry.second.first : entry.second.second;
    if (w == 0) continue;
    _tWordAV k;
    k.word = entry.first;
    k.weight = w;
    keys.push_back(k);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const _tWordAV& a, const _tWordAV& b) { return a.weight > b.weight; });
  if (keys.size() > 50) keys.resize(50);
  return keys;
}

// Reads a caller's file in pieces and adds the terms of each; false with "Fail read file <name>"
// when it cannot be read or holds nothing.
bool AddFileTerms(const char* sFilename, int nModel, bool bFirst, PairCounts& counts, bool& bWhole,
                  std::string& sWhole, const ToGbkFn& ToGbk) {
  std::string sName;
  GetAnsiFilename(sFilename != nullptr ? sFilename : "", sName, false);
  size_t nPieces = 0;
  bool bAny = false;
  std::string sFirst;
  const bool bRead = sFilename != nullptr &&
                     ReadCallerFileInPieces(sName.c_str(), SimPiece(nModel), nullptr, [&](const std::string& sPiece) {
                       bAny = bAny || (!sPiece.empty() && sPiece[0] != '\0');
                       // The first piece is kept: a file of one piece is compared whole, as a text.
                       if (++nPieces == 1) {
                         sFirst = sPiece;
                         return true;
                       }
                       if (nPieces == 2 && !AddTerms(ToGbk(sFirst.c_str()), nModel, bFirst, counts)) return false;
                       sFirst.clear();
                       return AddTerms(ToGbk(sPiece.c_str()), nModel, bFirst, counts);
                     });
  if (!bRead || !bAny) {
    ReportError(std::string("Fail read file ") + (sFilename != nullptr ? sFilename : ""));
    return false;
  }
  bWhole = nPieces == 1;
  sWhole.swap(sFirst);
  return true;
}

}  // namespace

double TextSimilarity(const std::string& sText1, const std::string& sText2, int nModel) {
  if (nModel == 3) return KeywordSimilarity(sText1.c_str(), sText2.c_str());
  if (nModel != 1 && nModel != 2) return 0;
  PairCounts counts;
  if (!AddTerms(sText1, nModel, true, counts) || !AddTerms(sText2, nModel, false, counts)) return 0;
  return PairCosine(counts);
}

double FileSimilarity(const char* sTextFilename1, const char* sTextFilename2, int nModel, const ToGbkFn& ToGbk) {
  try {
    PairCounts counts;
    bool bWhole1 = false, bWhole2 = false;
    std::string sText1, sText2;
    if (!AddFileTerms(sTextFilename1, nModel, true, counts, bWhole1, sText1, ToGbk) ||
        !AddFileTerms(sTextFilename2, nModel, false, counts, bWhole2, sText2, ToGbk))
      return -1;
    if (bWhole1 && bWhole2) {
      // Two files of one piece each are compared whole, as two texts.
      if (!CoreIsActive()) return 0;
      try {
        return TextSimilarity(ToGbk(sText1.c_str()), ToGbk(sText2.c_str()), nModel);
      } catch (const std::bad_alloc&) {
        return 0;
      }
    }
    if (!CoreIsActive() || nModel < 1 || nModel > 3) return 0;
    // A file of one piece next to one of many: its terms join the counts too.
    if (bWhole1 && !AddTerms(ToGbk(sText1.c_str()), nModel, true, counts)) return 0;
    if (bWhole2 && !AddTerms(ToGbk(sText2.c_str()), nModel, false, counts)) return 0;
    if (nModel != 3) return PairCosine(counts);
    std::vector<_tWordAV> keys1 = TopKeywords(counts, true), keys2 = TopKeywords(counts, false);
    return KeywordCosine(keys1, keys2);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace parisol
