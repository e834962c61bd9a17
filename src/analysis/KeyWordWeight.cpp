// Keyword weighting: neighbour entropy with class, tag and unit factors, group damping of
// persons, places, organisations and times, the fallback ranking of weak documents, the English
// merge and the author rule.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "analysis/KeyWordDict.h"
#include "analysis/KeyWordFinder.h"

namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

bool IsPersonTag(int id) { return id == 24 || id == 27 || id == 28; }

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    char x = a[k];
    char y = b[k];
    if (IsCapital(x)) x = static_cast<char>(x + 32);
    if (IsCapital(y)) y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Weight per byte in the fallback ranking. A 4-byte word with id 24 gets 4 x 0.8 = 3.2, and
// ComputeSingleKeyWord raises that to 4.8 if the word is unknown.
double SingleFactor(int id) {
  switch (id) {
    case 21:
      return 0.3;
    case 24:
    case 27:
    case 28:
      return 0.8;
    case 29:
    case 30:
    case 32:
    case 74:
      return 0.6;
    case 31:
      return 1.0;
    case 52:
      return 0.4;
    default:
      return 0.1;
  }
}

}  // namespace

// The second entry decides on the fallback: below 1.0 the list is weighed again by word length,
// while a ranking of fewer than two entries goes to the output as it is. The returned text lives
// in m_sLine and holds only until that string changes.
const char* CKeyWordFinder::GetKeyWordListEx(std::vector<_tWordAV>& vecWordAV, int nOutFormat, int nMaxLimt,
                                             bool bGetVector) {
  GenerateNewWordList();
  ComputeKeyWord(m_vecWordAV, m_vecWordAVWeight, false);
  if (m_vecWordAVWeight.size() > 1 && m_vecWordAVWeight[1].weight < 1.0)
    ComputeSingleKeyWord(m_vecWordAV, m_vecWordAVWeight);
  return GenerateResultString(nMaxLimt, m_vecWordAV, m_vecWordAVWeight, vecWordAV, bGetVector, nOutFormat);
}

const char* CKeyWordFinder::GetKeyWordList(int nOutFormat, int nMaxLim) {
  std::vector<_tWordAV> scratch;
  return GetKeyWordListEx(scratch, nOutFormat, nMaxLim, false);
}

// Works in two passes. The first weighs each word by itself; the second walks the sorted entries,
// rejects weak compounds and damps repeated kinds, so the strongest of a kind is counted first.
// Damping changes the order, hence the second sort before the merge.
int CKeyWordFinder::ComputeKeyWord(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight,
                                   bool bNewWordExtract) {
  vecWordAVWeight.clear();
  for (size_t i = 0; i < vecWordAV.size(); ++i) {
    _tWordAV& w = vecWordAV[i];
    double wt = w.ComputeAVEntropy();
    // Rejected words get no ranking entry; their record keeps the -1.
    if (wt < 0) continue;
    const int id = w.pos_id;
    // An unknown word of this group gains 1.1 x 3 = 3.3 in total, any other unknown word 1.2. The
    // doubling for two leading capitals replaces the 1.2 and does not add to it.
    if (IsPersonTag(id) || id == 29 || id == 30 || id == 52) {
      wt *= 1.1;
      if (!IsKnownWord(w.word)) wt *= 3.0;
    } else if (m_bEnglishText && w.word.size() > 2 && IsCapital(w.word[0]) && IsCapital(w.word[1])) {
      wt *= 2;
    } else if (!IsKnownWord(w.word)) {
      wt *= 1.2;
    }
    // Words weighted by a "key" tag keep their weight.
    if (wt < 100) {
      // An empty tag gives c = 0 and so takes the 0.3 factor.
      const char c = w.pos.empty() ? 0 : w.pos[0];
      if (c == 'a') {
        wt *= 0.5;
      } else if (c == 'd') {
        wt *= 0.4;
      } else if (c != 'n' && c != 'v') {
        wt *= 0.3;
      }
    }
    if (bNewWordExtract && w.is_freq_bigram) wt *= 0.1;
    // One unit gives 0.8, two give 1.2, three give 1.8.
    wt *= w.unit_count == 1 ? 0.8 : w.unit_count * 0.6;
    w.weight = wt;
    if (wt > 0) vecWordAVWeight.push_back({static_cast<int>(i), wt});
  }
  std::sort(vecWordAVWeight.begin(), vecWordAVWeight.end());

  PrepareAuthorMarks(vecWordAV);
  int nPerson = 0;
  int nPlace = 0;
  int nOrg = 0;
  int nTime = 0;
  for (size_t n = 0; n < vecWordAVWeight.size(); ++n) {
    const int i = vecWordAVWeight[n].index;
    _tWordAV& w = vecWordAV[static_cast<size_t>(i)];
    // A compound needs at least two distinct neighbours on both sides. Rejection comes before the
    // counters, so a rejected name does not damp the ones after it; its entry stays at -1, sorts
    // to the end and is skipped by GenerateResultString.
    if (vecWordAV.size() >= 2 && w.unit_count > 1 &&
        (w.vecLV.size() <= 1 || w.vecRV.size() <= 1 || IsExist(vecWordAV, vecWordAVWeight, static_cast<int>(n)))) {
      w.weight = -1;
      vecWordAVWeight[n].weight = -1;
      continue;
    }
    const int id = w.pos_id;
    if (IsPersonTag(id)) {
      // Single-character "names" are tagging noise: they neither name persons nor damp them.
      if (w.word.size() > 2) {
        RecognizeAuthor(vecWordAV, i);
        // The first person keeps its weight, the second is divided by 1.2 and the third by 2.2, so
        // 12 in second place becomes 10. Places, organisations and times follow the same rule with
        // their own counters.
        if (++nPerson >= 2) w.weight /= (nPerson - 0.8);
      }
    } else if (id == 29 || id == 30) {
      if (m_nFuncRequired & KWF_PLACE) AppendToList(1, w.word, true);
      if (++nPlace >= 2) w.weight /= (nPlace - 0.8);
    } else if (id == 31) {
      if (m_nFuncRequired & KWF_ORGANIZATION) AppendToList(2, w.word, true);
      if (++nOrg >= 2) w.weight /= (nOrg - 0.8);
    } else if (id == 52) {
      if (++nTime >= 2) w.weight /= (nTime - 0.8);
    }
    // Record and entry must agree: the sort reads the entry, ComputeSingleKeyWord tests the
    // record.
    vecWordAVWeight[n].weight = w.weight;
  }
  // The marks are positions in the current text, so they are dropped once this ranking has used
  // them.
  m_authorMarks = AuthorMarks();
  std::sort(vecWordAVWeight.begin(), vecWordAVWeight.end());
  MergeEnglishSameWords(vecWordAV, vecWordAVWeight);
  return 1;
}

// Weighs entries of at most 1.0 anew by byte length and leaves stronger ones alone. At most four
// entries remain.
size_t CKeyWordFinder::ComputeSingleKeyWord(std::vector<_tWordAV>& vecWordAV,
                                            std::vector<_tWordAVWeight>& vecWordAVWeight) {
  for (_tWordAVWeight& e : vecWordAVWeight) {
    _tWordAV& w = vecWordAV[static_cast<size_t>(e.index)];
    if (w.weight > 1.0) continue;
    const char c = w.word.empty() ? 0 : w.word[0];
    if (w.is_stopword || c == '@' || w.pos_id == 96 || w.pos_id == 99) {
      w.weight = -1;
    } else if (w.pos.size() > 2 && w.pos.compare(0, 2, "ke") == 0) {
      w.weight = 10.5;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      w.weight = static_cast<double>(w.word.size()) * 0.5;
    } else {
      w.weight = static_cast<double>(w.word.size()) * SingleFactor(w.pos_id);
    }
    // A rejected word becomes -1.5 here, which is still negative and so stays unlisted.
    if (!IsKnownWord(w.word)) w.weight *= 1.5;
    e.weight = w.weight;
  }
  std::sort(vecWordAVWeight.begin(), vecWordAVWeight.end());
  if (vecWordAVWeight.size() > 4) vecWordAVWeight.resize(4);
  return vecWordAVWeight.size();
}

// Goes from the weakest entry up and adds each to the strongest one with the same base form,
// ignoring case. Only the ranking entry is erased; the word's record stays, so handles remain
// valid.
int CKeyWordFinder::MergeEnglishSameWords(std::vector<_tWordAV>& vecWordAV,
                                          std::vector<_tWordAVWeight>& vecWordAVWeight) {
  if (!m_bEnglishText) return 0;
  int nRemoved = 0;
  // Stops before index 0, which has no stronger partner; with no entries or one the loop does not
  // run. Erasing at i leaves the lower indexes untouched.
  for (size_t i = vecWordAVWeight.size(); i-- > 1;) {
    if (vecWordAVWeight[i].weight < 1) continue;
    _tWordAV& wi = vecWordAV[static_cast<size_t>(vecWordAVWeight[i].index)];
    for (size_t j = 0; j < i; ++j) {
      _tWordAV& wj = vecWordAV[static_cast<size_t>(vecWordAVWeight[j].index)];
      if (!SameNoCase(wi.original_word, wj.original_word)) continue;
      wj.weight += wi.weight;
      wj.freq += wi.freq;
      vecWordAVWeight[j].weight += vecWordAVWeight[i].weight;
      vecWordAVWeight.erase(vecWordAVWeight.begin() + static_cast<long>(i));
      ++nRemoved;
      break;
    }
  }
  return nRemoved;
}

namespace {

// Spelled as GBK bytes to match m_sText. At two bytes a character the marks take 4, 4, 6 and 2
// bytes, which is where the 4 and 6 subtracted in RecognizeAuthor come from.
const char kReporter[] = "\xBC\xC7\xD5\xDF";      // 记者
const char kWriter[] = "\xD7\xF7\xD5\xDF";        // 作者
const char kIntern[] = "\xCA\xB5\xCF\xB0\xC9\xFA";  // 实习生
const char kShot[] = "\xC9\xE3";                  // 摄

}  // namespace

void CKeyWordFinder::PrepareAuthorMarks(const std::vector<_tWordAV>& vecWordAV) {
  m_authorMarks = AuthorMarks();
  // The candidates by length; each length takes one pass over the text, its byte positions in
  // ascending order, so the first position met is the one std::string::find would give.
  std::unordered_map<size_t, std::unordered_map<std::string_view, size_t*>> byLength;
  for (const _tWordAV& w : vecWordAV) {
    // These are the conditions under which ComputeKeyWord calls RecognizeAuthor, so the names it
    // passes are found in mFirst.
    if (!IsPersonTag(w.pos_id) || w.word.size() <= 2) continue;
    m_authorMarks.mFirst.emplace(w.word, std::string::npos);
  }
  if (m_authorMarks.mFirst.empty()) return;
  // The map holds pointers into mFirst, so mFirst must not change until the scan is over.
  for (auto& [word, first] : m_authorMarks.mFirst) byLength[word.size()].emplace(word, &first);
  const std::string_view text(m_sText);
  for (auto& [length, words] : byLength) {
    size_t left = words.size();
    // Ends early once each name of this length has its position; a name longer than the text is
    // not compared at all.
    for (size_t at = 0; left > 0 && at + length <= text.size(); ++at) {
      const auto it = words.find(text.substr(at, length));
      if (it == words.end() || *it->second != std::string::npos) continue;
      *it->second = at;
      --left;
    }
  }
  m_authorMarks.nReporter = m_sText.find(kReporter);
  m_authorMarks.nWriter = m_sText.find(kWriter);
  m_authorMarks.nIntern = m_sText.find(kIntern);
  // Stepping by one byte keeps vecShot ascending, which lower_bound in RecognizeAuthor needs.
  for (size_t at = m_sText.find(kShot); at != std::string::npos; at = m_sText.find(kShot, at + 1)) {
    m_authorMarks.vecShot.push_back(at);
  }
  m_authorMarks.bReady = true;
}

// Takes d as the distance in bytes between the name and a mark, and 0 to 10 makes the name an
// author. If the name is not in the text, d stays at 1000 and the author test fails.
void CKeyWordFinder::RecognizeAuthor(std::vector<_tWordAV>& vecWordAV, int i) {
  const std::string& sWord = vecWordAV[static_cast<size_t>(i)].word;
  // From the marks of the running ranking, or searched here for a word outside it.
  const AuthorMarks& marks = m_authorMarks;
  const auto first = marks.bReady ? marks.mFirst.find(sWord) : marks.mFirst.end();
  const bool known = first != marks.mFirst.end();
  const size_t at = sWord.empty() ? std::string::npos : known ? first->second : m_sText.find(sWord);
  long long d = 1000;
  const long long P = static_cast<long long>(at);
  if (at != std::string::npos) {
    // 记者, 作者, 实习生 before the name; 摄 after it.
    const size_t reporter = known ? marks.nReporter : m_sText.find(kReporter);
    const size_t writer = known ? marks.nWriter : m_sText.find(kWriter);
    for (const size_t a : {reporter, writer}) {
      // Taking off the mark's 4 bytes leaves the gap: a mark at 10 and a name at 15 give 1.
      if (a != std::string::npos && P - static_cast<long long>(a) < d) d = P - static_cast<long long>(a) - 4;
    }
    if (d > 0) {
      const size_t a = known ? marks.nIntern : m_sText.find(kIntern);
      if (a != std::string::npos && P - static_cast<long long>(a) < d) d = P - static_cast<long long>(a) - 6;
    }
    if (d > 0) {
      size_t s = std::string::npos;
      if (known) {
        const auto next = std::lower_bound(marks.vecShot.begin(), marks.vecShot.end(), at);
        if (next != marks.vecShot.end()) s = *next;
      } else {
        s = m_sText.find(kShot, at);
      }
      // Measured from the start of the name, so its own length counts: a 6-byte name directly
      // before the mark gives 6.
      if (s != std::string::npos && static_cast<long long>(s) - P < d) d = static_cast<long long>(s) - P;
    }
  }
  if (m_nFuncRequired & KWF_AUTHOR) {
    const char* list4 = GetExtractElement(4);
    bool bAuthor = d >= 0 && d <= 10;
    // While list 4 is empty, position alone can decide: the name starts within the first 30 bytes
    // or fewer than 20 bytes before the end.
    if (!bAuthor && at != std::string::npos && list4 != nullptr && *list4 == 0)
      bAuthor = P <= 29 || at + 20 > m_sText.size();
    if (bAuthor) AppendToList(4, sWord, false);
  }
  // The person list takes the name whether or not it passed as an author.
  if (m_nFuncRequired & KWF_PERSON) AppendToList(0, sWord, true);
}
