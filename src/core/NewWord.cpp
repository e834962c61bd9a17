// New-word discovery: neighbouring words that occur together often, with varied neighbours on
// both sides, and that no dictionary holds, are joined into words of their own (up to 7 scanned
// words and 40 bytes). New words join the document's word list and are ranked in a list of their
// own.
#include <cstring>

#include "KeyWordDict.h"
#include "KeyWordFinder.h"
#include "PDAT.h"
#include "UserDictAccess.h"
#include "ProcessorGlobals.h"
#include "SetOps.h"
#include "Unigram.h"

namespace {

const size_t kMaxNewWordBytes = 40;
const int kMaxUnits = 7;

bool IsNameOrForeignPlace(int id) { return id == 24 || id == 27 || id == 28 || id == 30; }

}  // namespace

size_t CKeyWordFinder::GenerateNewWordList() {
  if (m_vecWordIDList.empty() || m_vecWordAV.empty()) return 0;
  int avg = static_cast<int>(m_vecWordIDList.size() / m_vecWordAV.size());
  if (avg < 2) avg = 2;
  const bool bChinese = !m_bEnglishText;
  // A neighbour h of word i (seen count times) is worth offering as a pair.
  auto Passes = [&](int h, int count, int i) {
    if (h < 0 || static_cast<size_t>(h) >= m_vecWordAV.size()) return false;
    const _tWordAV& wh = m_vecWordAV[static_cast<size_t>(h)];
    const _tWordAV& wi = m_vecWordAV[static_cast<size_t>(i)];
    if (wh.is_stopword || count <= 1) return false;
    if (count < 0.4 * wi.freq && count < 0.4 * wh.freq) return false;
    if (wh.vecLV.size() + wh.vecRV.size() <= 3) return false;
    if (bChinese && wh.unit_count == 1 && !IsDictWord(h)) return false;
    return !IsNameOrForeignPlace(wh.pos_id);
  };
  // The size is read at every step: new words appended during the run are visited in turn.
  for (size_t i = 0; i < m_vecWordAV.size(); ++i) {
    {
      const _tWordAV& w = m_vecWordAV[i];
      if (w.is_stopword || w.freq < avg || IsNameOrForeignPlace(w.pos_id)) continue;
      if (bChinese && w.unit_count == 1 && w.word.size() > 4 && !IsDictWord(static_cast<int>(i))) continue;
      if (!bChinese && w.word.size() > 1 && w.word[0] >= 'A' && w.word[0] <= 'Z' && w.word[1] >= 'A' &&
          w.word[1] <= 'Z')
        m_vecNewWordInfo.push_back(w);
    }
    // Copies: recording a new word may move the word list.
    const std::vector<_word_freq> vecLV = m_vecWordAV[i].vecLV;
    const std::vector<_word_freq> vecRV = m_vecWordAV[i].vecRV;
    const int self = static_cast<int>(i);
    for (const _word_freq& n : vecLV) {
      if (Passes(n.handle, n.freq, self)) SetNewWord(n.handle, self, n.freq);
    }
    for (const _word_freq& n : vecRV) {
      if (Passes(n.handle, n.freq, self)) SetNewWord(self, n.handle, n.freq);
    }
  }
  return m_vecNewWordInfo.size();
}

int CKeyWordFinder::SetNewWord(int nPrev, int nNext, int nFreq) {
  const int nWords = static_cast<int>(m_vecWordAV.size());
  if (nPrev < 0 || nNext < 0 || nPrev >= nWords || nNext >= nWords) return 0;
  const _tWordAV& L = m_vecWordAV[static_cast<size_t>(nPrev)];
  const _tWordAV& R = m_vecWordAV[static_cast<size_t>(nNext)];
  if (L.word.empty() || R.word.empty()) return 0;
  std::string sWord = L.word;
  std::string sOrig = L.original_word;
  if (static_cast<unsigned char>(L.word[0]) < 0x80 && static_cast<unsigned char>(R.word[0]) < 0x80) {
    sWord += ' ';
    sOrig += ' ';
  } else if (L.word.size() == 2 && R.word == L.word) {
    return 0;
  }
  sWord += R.word;
  sOrig += R.original_word;
  if (sWord.size() > kMaxNewWordBytes || KeyBlackListHas(sWord.c_str()))
    return -1;
  const bool bChinese = !m_bEnglishText;
  if (bChinese && g_pCoreDict != nullptr && g_pCoreDict->Find(sWord.c_str()) >= 0) return 0;
  if (L.unit_count + R.unit_count > kMaxUnits || L.pos.empty() || R.pos.empty()) return 0;
  const char l = L.pos[0];
  const char r = R.pos[0];
  if (r == 'a' || (r == 'd' && l == 'v') || ((r == 'q' || r == 'n') && l == 'm') || (r == 't' && l == 't')) return 0;
  // Common function words do not start new words before adjectives, adverbs and their kin.
  if ((L.pos_id == 3 || (L.pos_id >= 11 && L.pos_id <= 13)) &&
      (R.pos_id == 68 || R.pos_id == 76 || r == 'a' || r == 'd') && m_pUnigram != nullptr &&
      m_pUnigram->GetTotalFreq() > 0) {
    const double dLimit = 419.5 / m_pUnigram->GetTotalFreq();
    if (kwdict::UniProb(L.word) > dLimit || kwdict::UniProb(R.word) > dLimit) return 0;
  }
  if (FindWord(sWord) >= 0) return 0;

  _tWordAV rec(sWord.c_str(), "n_new", 32, L.unit_count + R.unit_count);
  rec.original_word = sOrig;
  rec.freq = nFreq;
  rec.is_stopword = false;
  rec.is_freq_bigram = bChinese && kwdict::IsFreqAssociate(L.word, R.word);
  rec.weight = (L.freq > 0 ? L.weight * nFreq / L.freq : 0) + (R.freq > 0 ? R.weight * nFreq / R.freq : 0);
  Intersection(L.vecInvertList, R.vecInvertList, L.unit_count, rec.vecInvertList);
  if (rec.vecInvertList.empty()) return 0;
  const int n = static_cast<int>(m_vecWordIDList.size());
  const int u = rec.unit_count;
  // Positions rewritten by a summary hold -1: no word there.
  auto WordAt = [this, n](int p) { return p >= 0 && p < n ? m_vecWordIDList[static_cast<size_t>(p)] : -1; };
  auto TagAt = [this](int h) -> const std::string& { return m_vecWordAV[static_cast<size_t>(h)].pos; };
  for (int p : rec.vecInvertList) {
    const int left = WordAt(p - 1);
    if (left >= 0) {
      Add(left, rec.vecLV);
      if (p - 1 > 1 && TagStartsNoCase(TagAt(left), "wy") && WordAt(p - 2) >= 0) Add(WordAt(p - 2), rec.vecLV);
    }
    const int right = p + u < n ? WordAt(p + u) : -1;
    if (right >= 0) {
      Add(right, rec.vecRV);
      if (p + u + 1 < n && TagStartsNoCase(TagAt(right), "wy") && WordAt(p + u + 1) >= 0) Add(WordAt(p + u + 1), rec.vecRV);
    }
  }
  if (AppendWord(rec) < 0) return 0;
  m_vecNewWordInfo.push_back(rec);
  return 0;
}

const char* CKeyWordFinder::GetNewWordList(int nOutFormat, int nMaxLim) {
  GenerateNewWordList();
  ComputeKeyWord(m_vecNewWordInfo, m_vecNewWordAVWeight, true);
  return GenerateResultString(nMaxLim, m_vecNewWordInfo, m_vecNewWordAVWeight, m_vecNewWordResult, false, nOutFormat);
}

std::vector<_tWordAV>& CKeyWordFinder::GetNewWordListE(int nOutFormat, int nMaxLim) {
  GenerateNewWordList();
  ComputeKeyWord(m_vecNewWordInfo, m_vecNewWordAVWeight, true);
  GenerateResultString(nMaxLim, m_vecNewWordInfo, m_vecNewWordAVWeight, m_vecNewWordResult, true, nOutFormat);
  return m_vecNewWordResult;
}
