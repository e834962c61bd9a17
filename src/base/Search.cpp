/*
 * Finds values in tables and lists held by the caller, keeping no state between calls. The sorted
 * lookups for numbers, texts and word prefixes each hand a three-way comparison to one shared
 * bisection, so a table must be ordered the way that comparison orders it. The longest-match
 * lookup uses std::lower_bound instead, because it needs the first matching entry and not just one
 * of them. The remaining functions scan from the front.
 */
#include "base/Search.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/FilterData.h"

namespace {

// The shared binary search: cmp(mid) < 0 when the entry sorts before the value sought.
template <typename Cmp>
long Bisect(long start, long end, Cmp cmp) {
  // Both bounds are inclusive and signed: an empty table arrives as 0..-1 and skips the loop, and
  // end can drop to -1 when the value sorts before entry 0.
  while (start <= end) {
    const long mid = start + (end - start) / 2;
    const int c = cmp(mid);
    if (c == 0) {
      return mid;
    }
    if (c < 0) {
      start = mid + 1;
    } else {
      end = mid - 1;
    }
  }
  return -1;
}

template <typename T>
int Order(const T& a, const T& b) {
  // Compared rather than subtracted, since the difference of two distant ints can overflow and
  // give the wrong sign.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int BinarySearch(int nVal, const int* nTable, int nTableLen) {
  if (nTable == nullptr) {
    return -1;
  }
  return static_cast<int>(Bisect(0, nTableLen - 1, [&](long m) { return Order(nTable[m], nVal); }));
}

int BinarySearch(double nVal, const std::vector<double>& vecTable) {
  return static_cast<int>(
      Bisect(0, static_cast<long>(vecTable.size()) - 1, [&](long m) { return Order(vecTable[m], nVal); }));
}

int BinarySearch(const char* sVal, const char* const* sTable, int nTableLen) {
  if (sVal == nullptr || sTable == nullptr) {
    return -1;
  }
  return static_cast<int>(Bisect(0, nTableLen - 1, [&](long m) { return strcasecmp(sTable[m], sVal); }));
}

int BinarySearch(const char* sVal, const std::vector<std::string>& vecTable) {
  if (sVal == nullptr) {
    return -1;
  }
  return static_cast<int>(Bisect(0, static_cast<long>(vecTable.size()) - 1,
                                 [&](long m) { return strcasecmp(vecTable[m].c_str(), sVal); }));
}

long BinaryPrefixSearch(const char* sWord, size_t nWordLen, const char* const* pWordList, size_t nStartPos,
                        size_t nEndPos) {
  if (sWord == nullptr || pWordList == nullptr || nStartPos > nEndPos) {
    return -1;
  }
  auto matches = [&](size_t i) { return std::strncmp(pWordList[i], sWord, nWordLen) == 0; };
  // With only nWordLen bytes compared, all entries sharing the prefix count as equal and stand
  // side by side, so the bisection may land anywhere in their run.
  const long hit = Bisect(static_cast<long>(nStartPos), static_cast<long>(nEndPos),
                          [&](long m) { return std::strncmp(pWordList[m], sWord, nWordLen); });
  if (hit < 0) {
    return -1;
  }
  size_t best = static_cast<size_t>(hit);
  size_t bestLen = std::strlen(pWordList[best]);
  auto consider = [&](size_t i) {
    const size_t len = std::strlen(pWordList[i]);
    // Strictly shorter, so on equal lengths the entry chosen earlier stays.
    if (len < bestLen) {
      best = i;
      bestLen = len;
    }
  };
  for (size_t i = best; i > nStartPos && matches(i - 1); --i) {
    consider(i - 1);
  }
  // Starts from hit, not best, because the backward walk may have moved best to an earlier entry.
  for (size_t i = static_cast<size_t>(hit) + 1; i <= nEndPos && matches(i); ++i) {
    consider(i);
  }
  return static_cast<long>(best);
}

size_t MaxMatching(const char* sLine, const char* const* pWordList, size_t nListSize, long* pRuleId) {
  // The longest leading part that is an entry. Any entry equal to a prefix has every shorter prefix
  // too, so the walk stops at the first prefix no entry starts with. Among the entries starting with
  // a prefix, one equal to it sorts first: one lower-bound search per length, no scan of the run of
  // matching entries (which is long for a one-byte prefix).
  long ruleId = -1;
  size_t result = 0;
  if (sLine != nullptr && pWordList != nullptr && nListSize > 0) {
    const char* const* end = pWordList + nListSize;
    const char* const* first = pWordList;
    for (size_t k = 1; sLine[k - 1] != '\0'; ++k) {
      // Resuming from first is sound: entries that sort before the shorter prefix also sort before
      // the longer one.
      first = std::lower_bound(first, end, sLine, [k](const char* entry, const char* line) {
        return std::strncmp(entry, line, k) < 0;
      });
      if (first == end || std::strncmp(*first, sLine, k) != 0) {
        break;
      }
      // The k bytes just matched hold no NUL, so index k is at most the entry's terminator. With
      // the list "a", "ab", "abcd" and the line "abcx", k = 1 and 2 record a result, k = 3 meets
      // "abcd" and records nothing, and k = 4 stops the walk: length 2, index 1.
      if ((*first)[k] == '\0') {
        ruleId = first - pWordList;
        result = k;
      }
    }
  }
  if (pRuleId != nullptr) {
    *pRuleId = ruleId;
  }
  return result;
}

bool IsExists(const char* sElement, const char* const* pList, int nSize) {
  if (sElement == nullptr || pList == nullptr) {
    return false;
  }
  for (int i = 0; i < nSize; ++i) {
    if (pList[i] != nullptr && std::strcmp(pList[i], sElement) == 0) {
      return true;
    }
  }
  return false;
}

bool IsExists(int id, const std::vector<int>& vecList) {
  for (int v : vecList) {
    if (v == id) {
      return true;
    }
  }
  return false;
}

bool IsExists(const double* nID, const double* pIDList, int nSize, int type, int nLength) {
  if (nID == nullptr || pIDList == nullptr) {
    return false;
  }
  for (int i = 0; i < nSize; ++i) {
    if (filter_data_cmp(nID, pIDList + i, type) == 0) {
      return true;
    }
  }
  return false;
}

int LocateIndex(int nDocID, const std::vector<int>& vecMaxDocID) {
  for (size_t i = 0; i < vecMaxDocID.size(); ++i) {
    if (vecMaxDocID[i] >= nDocID) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int GetMaxIndex(const std::vector<float>& vecFloat) {
  int best = -1;
  for (size_t i = 0; i < vecFloat.size(); ++i) {
    // The best < 0 test comes first, so vecFloat is never indexed with -1.
    if (best < 0 || vecFloat[i] > vecFloat[best]) {
      best = static_cast<int>(i);
    }
  }
  return best;
}
