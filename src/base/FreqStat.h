// Counting how often keys occur and asking for the most frequent one.
#pragma once

#include <map>

// A frequency table over an ordered key type (int and std::string are used). One thread at a time.
template <typename T>
class CFreqStat {
 public:
  // Adds nFreq to the count of t (a new key starts at nFreq); returns the new count.
  int AddElem(const T& t, int nFreq = 1) { return m_mapTFreq[t] += nFreq; }

  // The key with the highest count above 0; among equal counts the first in key order. T() (0 or
  // the empty string) when no count is above 0: use the other form where 0 is a real key.
  T GetTop() const {
    T top{};
    GetTop(top);
    return top;
  }
  // The same into top; false (top untouched) when no count is above 0.
  bool GetTop(T& top) const {
    const T* best = nullptr;
    int bestCount = 0;
    for (const auto& kv : m_mapTFreq) {
      if (kv.second > bestCount) {
        best = &kv.first;
        bestCount = kv.second;
      }
    }
    if (best == nullptr) {
      return false;
    }
    top = *best;
    return true;
  }

 private:
  std::map<T, int> m_mapTFreq;
};
