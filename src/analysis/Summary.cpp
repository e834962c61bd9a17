// Summaries (the best sentences, chosen greedily by the keywords they hold, within a length
// limit) and the extraction run that fills the keyword and summary lists. A summary changes the
// finder for good: it removes sentences, rewrites positions of new words and sets weights.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/KeyWordFinder.h"
#include "base/Log.h"
#include "base/SetOps.h"
#include "text/CharClass.h"

namespace {

bool IsKeptClass(int id) { return id == 24 || id == 27 || id == 28 || id == 29 || id == 30 || id == 52; }

}  // namespace

// Filters the words, merges words of several units into single positions, weighs the sentences,
// then repeatedly takes the best one that fits and reweighs the others against the words already
// selected. The result points into m_sSummary, so it holds until that string is next changed.
const char* CKeyWordFinder::GetSummary(int nLengthLimit, double dRatio, bool bSkip) {
  // A negative limit reads as a very large one.
  size_t L = static_cast<size_t>(static_cast<long long>(nLengthLimit));
  const double dShare = static_cast<double>(m_nDocLength) * dRatio;
  // With a document length of 1000 and a ratio of 0.25 the share is 250: a limit of 0 or 400
  // becomes 250, a limit of 150 stays. A ratio of 0 or less leaves the limit alone.
  if (dRatio > 0 && (L == 0 || static_cast<double>(L) > dShare)) L = static_cast<size_t>(std::trunc(dShare));
  if (L == 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "In Summary, the Length Limit(=%zd) is invalid", L);
    WriteLog(buf);
    m_sSummary.clear();
    return m_sSummary.c_str();
  }
  if (!bSkip) {
    GenerateNewWordList();
    ComputeKeyWord(m_vecWordAV, m_vecWordAVWeight, false);
  }
  // The order matters: ModifyWordList passes over words the filter set to -1, and
  // ComputeSentWeight reads both the weights and the rewritten positions.
  ThresholdFilter();
  ModifyWordList();
  int sel = ComputeSentWeight(static_cast<int>(static_cast<uint32_t>(L)));
  size_t total = 0;
  while (!m_vecSentInfo.empty() && sel >= 0 && total + static_cast<size_t>(m_vecSentInfo[static_cast<size_t>(sel)].length) < L) {
    _tSentenceInfo& chosen = m_vecSentInfo[static_cast<size_t>(sel)];
    chosen.b_selected = true;
    total += chosen.line.size();
    m_vecSelectedWordID.insert(m_vecSelectedWordID.end(), chosen.vecWordID.begin(), chosen.vecWordID.end());
    std::sort(m_vecSelectedWordID.begin(), m_vecSelectedWordID.end());
    double best = 0;
    sel = -1;
    for (size_t k = 0; k < m_vecSentInfo.size(); ++k) {
      _tSentenceInfo& s = m_vecSentInfo[k];
      if (s.weight <= 0 || s.b_selected || s.vecWordID.empty() || total + static_cast<size_t>(s.length) > L ||
          s.length <= 9) {
        // This is final for the run: total only grows, and the test above rejects a weight of 0 or
        // less in later rounds.
        s.weight = -1;
        continue;
      }
      if (Not(s.vecWordID, m_vecSelectedWordID)) {
        GetSentWeight(s);
        // GetSentWeight starts from a fresh sum, so the first sentence's bonus has to be applied
        // again.
        if (k == 0) s.weight *= 2;
      }
      if (s.weight > 0 && (sel == -1 || s.weight > best)) {
        best = s.weight;
        sel = static_cast<int>(k);
      }
    }
  }
  m_sSummary.clear();
  if (total != 0) {
    for (const _tSentenceInfo& s : m_vecSentInfo) {
      if (s.b_selected) m_sSummary += s.line;
    }
  } else {
    // No sentence fits: the text's first characters, ended before the last comma taken.
    const uint32_t nLimit = static_cast<uint32_t>(L);
    size_t offset = 0;
    size_t nLastComma = std::string::npos;
    char sChar[4];
    for (;;) {
      const size_t c = Getchar(m_sText.c_str() + offset, sChar);
      if (c == 0 || offset + c >= nLimit || offset + c >= m_sText.size()) break;
      // Holds the summary's length before the comma is appended, so the resize below drops the
      // comma too: "ab,cdef" with a limit of 6 takes "ab,cd" and ends as "ab".
      if ((c == 2 && std::memcmp(sChar, "\xA3\xAC", 2) == 0) || (c == 1 && sChar[0] == ',')) nLastComma = m_sSummary.size();
      m_sSummary.append(sChar, c);
      offset += c;
    }
    if (nLastComma != std::string::npos) m_sSummary.resize(nLastComma);
  }
  m_vecSelectedWordID.clear();
  return m_sSummary.c_str();
}

// The bar is the weight of the 21st entry, or 10000 with fewer entries; lighter words outside the
// kept classes are dropped. The -1 goes into both lists to keep them in step.
void CKeyWordFinder::ThresholdFilter() {
  const double dThreshold = m_vecWordAVWeight.size() >= 21 ? m_vecWordAVWeight[20].weight : 10000.0;
  if (m_vecWordAV.size() <= 1) return;
  for (_tWordAVWeight& e : m_vecWordAVWeight) {
    if (e.index < 0 || static_cast<size_t>(e.index) >= m_vecWordAV.size()) continue;
    _tWordAV& w = m_vecWordAV[static_cast<size_t>(e.index)];
    if (w.weight < dThreshold && !IsKeptClass(w.pos_id)) {
      w.weight = -1;
      e.weight = -1;
    }
  }
}

// Makes a word of several units count as one: word 7 with three units at position 10 leaves 7 at
// 10 and -1 at 11 and 12, which ComputeSentWeight skips.
void CKeyWordFinder::ModifyWordList() {
  const size_t n = m_vecWordIDList.size();
  for (size_t h = 0; h < m_vecWordAV.size(); ++h) {
    const _tWordAV& w = m_vecWordAV[h];
    if (w.unit_count < 2 || w.weight < 1) continue;
    for (int p : w.vecInvertList) {
      if (p < 0 || static_cast<size_t>(p) >= n) continue;
      m_vecWordIDList[static_cast<size_t>(p)] = static_cast<int>(h);
      for (int k = 1; k < w.unit_count && static_cast<size_t>(p + k) < n; ++k) m_vecWordIDList[static_cast<size_t>(p + k)] = -1;
    }
  }
}

// Weighs a sentence by the sum of its distinct keywords, discards those that hold none or are too
// long, and returns the index of the heaviest, or -1 when none has a positive weight.
int CKeyWordFinder::ComputeSentWeight(int nLenLimit) {
  double best = 0;
  int sel = -1;
  const int nPositions = static_cast<int>(m_vecWordIDList.size());
  for (size_t k = 0; k < m_vecSentInfo.size();) {
    _tSentenceInfo& s = m_vecSentInfo[k];
    bool bDrop = s.weight < 0 || s.length > nLenLimit;
    if (!bDrop) {
      s.weight = 0;
      bool bFound = false;
      for (int p = std::max(s.start_pos, 0); p <= s.end_pos && p < nPositions; ++p) {
        const int h = m_vecWordIDList[static_cast<size_t>(p)];
        if (h < 0 || static_cast<size_t>(h) >= m_vecWordAV.size()) continue;
        const _tWordAV& w = m_vecWordAV[static_cast<size_t>(h)];
        if (w.is_stopword || w.weight < 0) continue;
        if (std::find(s.vecWordID.begin(), s.vecWordID.end(), h) != s.vecWordID.end()) continue;
        s.vecWordID.push_back(h);
        s.weight += w.weight;
        bFound = true;
      }
      bDrop = !bFound;
    }
    if (bDrop) {
      s.weight = -1;
      // Keeping it, even at weight -1, means that index 0 remains the document's first sentence
      // for the bonuses here and in GetSummary. Erasing another one moves its successor to k, so k
      // must not advance then.
      if (k == 0) {
        ++k;  // the document's first sentence stays
      } else {
        m_vecSentInfo.erase(m_vecSentInfo.begin() + static_cast<long>(k));
      }
      continue;
    }
    std::sort(s.vecWordID.begin(), s.vecWordID.end());
    // Between equal sums the shorter sentence wins: length 20 adds 0.05, length 50 adds 0.02.
    if (s.length > 0) s.weight += 1.0 / s.length;
    if (k == 0) {
      s.weight *= 2.5;
      if (s.line.find("\xD1\xB6 ") != std::string::npos) s.weight *= 2;  // "讯 ": a news dateline
    }
    if (s.weight > best) {
      best = s.weight;
      sel = static_cast<int>(k);
    }
    ++k;
  }
  return sel;
}

// Sums the weights of at least 1 in the sentence's current word list, stopwords left out. If no
// word qualifies, 0.1 / length still gives a small positive weight, whereas an empty list gives
// -1.
double CKeyWordFinder::GetSentWeight(_tSentenceInfo& sentence) {
  if (sentence.length < 1 || sentence.vecWordID.empty()) {
    sentence.weight = -1;
    return sentence.weight;
  }
  double w = 0;
  for (int h : sentence.vecWordID) {
    if (h < 0 || static_cast<size_t>(h) >= m_vecWordAV.size()) continue;
    const _tWordAV& word = m_vecWordAV[static_cast<size_t>(h)];
    if (!word.is_stopword && word.weight >= 1) w += word.weight;
  }
  sentence.weight = w + 0.1 / sentence.length;
  return sentence.weight;
}

_tPellanData* CKeyWordFinder::Pellanor(bool bSummaryNeeded) {
  if (m_pPellanData == nullptr) return nullptr;
  const std::string t = GetKeyWordList(0, 5);
  char* list3 = m_pPellanData->GetElement(3);
  if (list3 != nullptr) {
    size_t n = t.size();
    // A list too long keeps its whole entries only, so no character or entry is cut.
    if (n > 600) {
      // Searching back from 598 keeps at most 599 bytes: a last "#" at 590 gives 591. With no "#"
      // in that range the list becomes empty.
      const size_t cut = t.rfind('#', 598);
      n = cut == std::string::npos ? 0 : cut + 1;
    }
    std::memcpy(list3, t.data(), n);
    list3[n] = 0;
  }
  if (bSummaryNeeded && (m_nFuncRequired & KWF_SUMMARY)) {
    const std::string s = GetSummary(400, 0.0, true);
    char* list8 = m_pPellanData->GetElement(8);
    // Strictly less leaves room for the NUL; a summary that does not fit is not copied, and list 8
    // keeps what it held.
    if (list8 != nullptr && s.size() < m_pPellanData->Capacity(8)) std::memcpy(list8, s.c_str(), s.size() + 1);
  }
  return m_pPellanData;
}
