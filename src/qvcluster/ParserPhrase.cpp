// Steps of the phrase discovery: seed threshold, accessor variety, weights and the growth of a
// phrase's occurrences.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "dict/PDAT.h"
#include "ParserCore.h"
#include "dict/WordList.h"

// The corpus ids are marked in a bitmap and read back from the lowest bit up, so the list comes
// out ascending and free of duplicates without a sort. It is empty when the index, the dictionary
// or the corpus does not exist.
std::vector<int> CParserCore::IndexedIds() const {
  std::vector<int> ids;
  if (m_pIndexer == nullptr || m_pDict == nullptr || g_pWordIDList == nullptr) return ids;
  // Only ids of the corpus can have postings: marking them spares a pass over the whole id space.
  const int nLast = m_pDict->GetLowerBound();
  // The extra word gives nLast itself a bit: nLast = 128 needs word 2, so three words are
  // allocated.
  std::vector<uint64_t> seen(static_cast<size_t>(nLast) / 64 + 1);
  for (int p = 0; p < g_nOffset; ++p) {
    const int id = g_pWordIDList[p];
    if (id >= 0 && id <= nLast) seen[static_cast<size_t>(id) / 64] |= uint64_t{1} << (id % 64);
  }
  for (size_t w = 0; w < seen.size(); ++w) {
    // Each round takes the lowest set bit and then clears it: bits 1 and 3 of word 2 give ids 129
    // and 131.
    for (uint64_t bits = seen[w]; bits != 0; bits &= bits - 1) {
      const int id = static_cast<int>(w * 64) + __builtin_ctzll(bits);
      if (m_pIndexer->GetDF(id) > 0) ids.push_back(id);
    }
  }
  return ids;
}

int CParserCore::ComputAvgDF() const { return ComputAvgDF(IndexedIds()); }

int CParserCore::ComputAvgDF(const std::vector<int>& vecIndexed) const {
  long long total = 0;
  for (const int id : vecIndexed) total += m_pIndexer->GetDF(id);
  const long long count = static_cast<long long>(vecIndexed.size());
  // Both divisions truncate: 90 postings over 4 ids give 22, then 2. With no indexed ids the
  // threshold comes out as 80000.
  long long avg = count > 0 ? total / count : 800000;
  avg /= 10;
  const int least = IsSmallCorpus() ? 1 : 2;
  return static_cast<int>(avg < least ? least : avg);
}

namespace {

// Distinct ids plus the negative occurrences counted so far; with the boundary -1 among the ids
// the value is damped to the truncated square root of (value - 1), and at least 2.
int Variety(const std::map<int, int>& ids, int negatives) {
  int av = negatives + static_cast<int>(ids.size());
  if (ids.count(-1) != 0) {
    // Example: 8 occurrences at the boundary and two other ids make 8 + 3 = 11, and the root of 10
    // truncates to 3.
    const double root = std::sqrt(static_cast<double>(static_cast<float>(av - 1)));
    av = root > 2.0 ? static_cast<int>(root) : 2;
  }
  return av;
}

}  // namespace

// Both varieties are written even when the candidate is refused; neighbours are appended to the
// existing list, in ascending id order, only after the refusal test.
bool CParserCore::ComputAV(_st_candicate_item& theUniItem, int nAvgDF) const {
  std::map<int, int> before, after;
  int beforeNeg = 0;
  int afterNeg = 0;
  for (int k = 0; k < theUniItem.nDF; ++k) {
    const tINDEX_STRUCTURE& post = theUniItem.svIndex[k];
    // A phrase at the start of the corpus has the boundary before it.
    const long long at = static_cast<long long>(post.doc_id) - theUniItem.iGramNum;
    // The posting gives the position of the last word, so going back iGramNum lands just before
    // the first: two words ending at 5 occupy 4 and 5, and position 3 is read.
    const int beforeId = (at >= 0 && at < g_nOffset && g_pWordIDList != nullptr) ? g_pWordIDList[at] : -1;
    ++before[beforeId];
    if (beforeId < 0) ++beforeNeg;
    ++after[post.offset];
    if (post.offset < 0) ++afterNeg;
  }
  theUniItem.nBeforeAV = Variety(before, beforeNeg);
  theUniItem.nAfterAV = Variety(after, afterNeg);
  if (!IsSmallCorpus() && theUniItem.nBeforeAV <= 1) return false;
  for (const auto& [id, count] : after) {
    if (count >= nAvgDF && id >= 0 && GetWordClass(id) != kClassStop) {
      theUniItem.vstSelectedNeibor.push_back({id, count});
    }
  }
  return true;
}

// Reads the varieties that ComputAV stores, so that must run first.
void CParserCore::ComputWeight(_st_candicate_item& theUniItem) const {
  const int n = theUniItem.iGramNum;
  const int lo = std::min(theUniItem.nBeforeAV, theUniItem.nAfterAV);
  const int hi = std::max(theUniItem.nBeforeAV, theUniItem.nAfterAV);
  const int last = n > 0 ? theUniItem.pWordListID[n - 1] : -1;
  const int lastClass = GetWordClass(last);
  const bool weakEnd = lastClass == kClassWeakEnd || lastClass == kClassNoSeedWeak;
  auto wordText = [this](int id) -> std::string {
    const char* w = m_pWordList != nullptr ? m_pWordList->GetWord(id) : nullptr;
    return w != nullptr ? w : "";
  };
  float weight = 0;
  if (IsSmallCorpus()) {
    weight = static_cast<float>(1.5 * lo);
    const size_t firstLen = n == 1 ? wordText(theUniItem.pWordListID[0]).size() : 0;
    if (n >= 2 && hi <= 1) weight = static_cast<float>(0.8 * lo);
    // The order of these tests matters: a short weak ending is caught before the last branch. With
    // lo = 4, a plain phrase weighs 6, a weak ending 0.6, and a single word of 3 to 6 bytes 4.
    if (n == 1 && firstLen <= 2) {
      weight = 0;
    } else if (weakEnd) {
      weight = static_cast<float>(0.1 * weight);
    } else if (n == 1 && firstLen <= 6) {
      weight = static_cast<float>(lo);
    }
  } else {
    // Variety dominates and length mostly settles ties: lo 3 with 4 words gives 154, lo 4 with 2
    // words gives 202.
    weight = static_cast<float>(50.0 * lo + n);
    if (n == 1 || theUniItem.nAfterAV <= 1 || weakEnd) weight = 0;
  }
  const std::string phrase = PhraseText(theUniItem);
  int repeats = 0;
  for (int i = 0; i < n; ++i) {
    const int id = theUniItem.pWordListID[i];
    if (GetWordClass(id) == kClassBoosted) weight *= 30;
    // Counts adjacent equal pairs: A A B has one and keeps its weight, while A A A or A A B B has
    // two and drops to 0.
    if (i > 0 && theUniItem.pWordListID[i - 1] == id) ++repeats;
  }
  if (repeats > 1) weight = 0;
  // The line breaks on both sides make this a whole-line match, so a phrase that is only part of a
  // longer filter line keeps its weight.
  if (m_sUserFilterWord.find("\r\n" + phrase + "\r\n") != std::string::npos) weight = 0;
  theUniItem.fWeight = weight;
}

std::string CParserCore::PhraseText(const _st_candicate_item& item) const {
  std::string phrase;
  for (int i = 0; i < item.iGramNum; ++i) {
    const char* w = m_pWordList != nullptr ? m_pWordList->GetWord(item.pWordListID[i]) : nullptr;
    if (w != nullptr) phrase += w;
  }
  return phrase;
}

// A single merge pass, which relies on both lists being ascending by doc_id. The caller owns the
// result and must release it with free.
tINDEX_STRUCTURE* CParserCore::COMBINE(const tINDEX_STRUCTURE* pBefore, int nBeforeDF, const tINDEX_STRUCTURE* pAfter,
                                       int nAfterDF, int& nNewDF) {
  if (nNewDF <= 0) {
    nNewDF = 0;
    return nullptr;
  }
  auto* result = static_cast<tINDEX_STRUCTURE*>(std::malloc(sizeof(tINDEX_STRUCTURE) * static_cast<size_t>(nNewDF)));
  if (result == nullptr) {
    nNewDF = 0;
    return nullptr;
  }
  int found = 0;
  int i = 0;
  int j = 0;
  while (i < nBeforeDF && j < nAfterDF) {
    const long long next = static_cast<long long>(pBefore[i].doc_id) + 1;
    if (pAfter[j].doc_id == next) {
      // The posting of the added word is kept, so the result again describes the last word of the
      // phrase. Before 3, 8, 12 and after 4, 10, 13 give 4 and 13.
      result[found++] = pAfter[j];
      // The buffer holds only nNewDF postings; going on would write past its end.
      if (found == nNewDF) break;
      ++i;
      ++j;
    } else if (pAfter[j].doc_id > next) {
      ++i;
    } else {
      ++j;
    }
  }
  nNewDF = found;
  if (found == 0) {
    std::free(result);
    return nullptr;
  }
  return result;
}
