/*
 * Keeps the sorted neighbour lists of a word and turns them into its weight. Add relies on Find
 * both to locate an entry and to name the insertion point, which keeps the list sorted for the
 * next binary search. The constructor sets the stop-word flag and the starting weight from the
 * tag; ComputeAVEntropy builds on these, the lists and freq, so it belongs after the counting.
 */
#include "analysis/KeyWordRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

bool TagStartsNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t k = 0; k < n; ++k) {
    char c = s[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[k]) return false;
  }
  return true;
}

bool Find(int nHandle, std::vector<_word_freq>& vecList, int& nPos) {
  int lo = 0;
  int hi = static_cast<int>(vecList.size()) - 1;
  int mid = 0;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    const int h = vecList[static_cast<size_t>(mid)].handle;
    if (h == nHandle) {
      nPos = mid;
      return true;
    }
    if (h < nHandle) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // The insertion point lies within two entries of the last probe.
  nPos = std::max(mid - 2, 0);
  while (nPos < static_cast<int>(vecList.size()) && vecList[static_cast<size_t>(nPos)].handle < nHandle) ++nPos;
  return false;
}

int Add(int nHandle, std::vector<_word_freq>& vecList) {
  int nPos = 0;
  if (Find(nHandle, vecList, nPos)) {
    ++vecList[static_cast<size_t>(nPos)].freq;
  } else {
    _word_freq wf;
    wf.handle = nHandle;
    wf.freq = 1;
    vecList.insert(vecList.begin() + nPos, wf);
  }
  return nPos;
}

char* replacelinechar(char* sLine) {
  if (sLine == nullptr) return sLine;
  for (char* p = sLine; *p != 0; ++p) {
    if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
  }
  return sLine;
}

_tWordAV::_tWordAV(const char* sWord, const char* sPOS, int nPOSId, int nUnitCount)
    : word(sWord != nullptr ? sWord : ""),
      original_word(word),
      pos(sPOS != nullptr ? sPOS : ""),
      pos_id(nPOSId),
      unit_count(nUnitCount) {
  const char c = pos.empty() ? 0 : pos[0];
  // strchr also finds the terminating zero, so without the c != 0 test an untagged word would
  // become a stop word.
  if ((c != 0 && std::strchr("uwcopqrey", c) != nullptr) || (!word.empty() && (word[0] == '<' || word[0] == '>'))) {
    is_stopword = true;
  } else if (TagStartsNoCase(pos, "key")) {
    weight = 1000.0;
  } else if (TagStartsNoCase(pos, "vshi")) {
    is_stopword = true;
  }
}

double _tWordAV::ComputeAVEntropy() {
  const size_t nBytes = word.size();
  const size_t nNeighbours = vecLV.size() + vecRV.size();
  // The frequency, length and neighbour tests apply to words of several units; a single unit fails
  // only as a stop word.
  if (is_stopword ||
      (unit_count > 1 && (freq < 2 || (nBytes <= 2 && (pos.empty() || pos[0] != 'x')) || nNeighbours <= 3))) {
    weight = -1;
    return weight;
  }
  // With 3 left and 5 right neighbours and 2 units this adds 3 + 2 = 5.
  weight += static_cast<double>(std::min(vecLV.size(), vecRV.size())) + unit_count;
  if (freq > 0) {
    for (const std::vector<_word_freq>* side : {&vecLV, &vecRV}) {
      for (const _word_freq& n : *side) {
        const double p = static_cast<double>(n.freq) / freq;
        // Below p = 1 the logarithm is negative, so the weight rises: 2 of 4 occurrences add 0.5 x
        // 0.693, about 0.35.
        if (p > 0) weight -= p * std::log(p);
      }
    }
  }
  if ((unit_count == 1 && nBytes <= 3) || (unit_count > 3 && nBytes > 10)) {
    // The divisor grows with the distance from 6 bytes: 2 bytes divide by 3, 12 bytes by 4.
    weight /= std::fabs(std::trunc(static_cast<double>(nBytes) / 2.0 - 3.0)) + 1.0;
  }
  return weight;
}

std::string _tWordAV::dbg() const {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "pos_id=%d freq=%d weight=%lf vecInvertList size=%zd unit_count=%d,vecLVsize=%ld,vecRVsize=%ld", pos_id,
                freq, weight, vecInvertList.size(), unit_count, static_cast<long>(vecLV.size()),
                static_cast<long>(vecRV.size()));
  return buf;
}
