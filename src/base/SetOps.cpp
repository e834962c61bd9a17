/*
 * Combines ascending integer lists, reorders lines by an embedded number, and picks a run of
 * neighbouring lengths to merge. The two list operations walk both inputs once with indexes that
 * only move forward, so unsorted input would make them miss matches. The run selection grows a
 * window from each candidate start and keeps the longest, using the balance test to decide where a
 * window ends.
 */
#include "base/SetOps.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Log.h"

size_t Intersection(const std::vector<int>& vecPrevList, const std::vector<int>& vecNextList, int nDist,
                    std::vector<int>& vecIntersectList) {
  size_t j = 0;
  for (int p : vecPrevList) {
    // Widened to 64 bits so that p + nDist cannot overflow an int.
    const int64_t target = static_cast<int64_t>(p) + nDist;
    while (j < vecNextList.size() && vecNextList[j] < target) {
      ++j;
    }
    if (j == vecNextList.size()) {
      break;
    }
    if (vecNextList[j] == target) {
      vecIntersectList.push_back(p);
      // Consumes the matched element. With {1, 4, 9}, {3, 6} and nDist 2, the targets 3 and 6
      // match, giving 1 and 4, and the walk ends at 9.
      ++j;
    }
  }
  return vecIntersectList.size();
}

bool Not(std::vector<int>& vecListA, const std::vector<int>& vecListB) {
  size_t out = 0;
  size_t j = 0;
  bool removed = false;
  for (size_t i = 0; i < vecListA.size(); ++i) {
    const int a = vecListA[i];
    while (j < vecListB.size() && vecListB[j] < a) {
      ++j;
    }
    if (j < vecListB.size() && vecListB[j] == a) {
      ++j;
      removed = true;
      continue;
    }
    // Compacts in place; out never passes i, so no unread element is overwritten. {2, 2, 5}
    // without {2, 7} leaves {2, 5}.
    vecListA[out++] = a;
  }
  vecListA.resize(out);
  return removed;
}

void SortByNumber(std::vector<std::string>& vecLines, const char* sPrefix) {
  const size_t prefixLen = sPrefix != nullptr ? std::strlen(sPrefix) : 0;
  std::vector<_index_digit> keys;
  keys.reserve(vecLines.size());
  for (size_t i = 0; i < vecLines.size(); ++i) {
    const std::string& line = vecLines[i];
    const int digit = line.size() > prefixLen ? std::atoi(line.c_str() + prefixLen) : 0;
    keys.push_back({static_cast<int>(i), digit});
  }
  // Small keys are sorted instead of the strings; each index occurs once, so every line is moved
  // exactly once afterwards.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> sorted;
  sorted.reserve(vecLines.size());
  for (const _index_digit& k : keys) {
    sorted.push_back(std::move(vecLines[static_cast<size_t>(k.index)]));
  }
  vecLines.swap(sorted);
}

// The division truncates: for nVal2 = 25 the accepted range is 2 to 250, and below 10 the lower
// bound is 0.
bool IsBalancedValue(size_t nVal1, size_t nVal2) { return nVal1 >= nVal2 / 10 && nVal1 <= nVal2 * 10; }

int MergeSelect(const std::vector<size_t>& vecLength, int& nSize, bool bBalanced) {
  constexpr size_t kMaxTotal = 0x3FFFFFFF;
  constexpr size_t kSmallEnough = 0x1400000;  // 20 MB merge with anything
  const size_t count = vecLength.size();
  char buf[96];
  std::snprintf(buf, sizeof(buf), "size=%zd [", count);
  std::string log = std::string("Merge Select ") + buf;
  if (count < 2) {
    nSize = 0;
    return 0;
  }
  size_t bestStart = 0;
  size_t bestSize = 0;
  bool haveBest = false;
  for (size_t i = 0; i + bestSize < count; ++i) {
    std::snprintf(buf, sizeof(buf), "%zd ", vecLength[i]);
    log += buf;
    size_t total = 0;
    size_t smallest = vecLength[i];
    size_t j = i;
    for (; j < count; ++j) {
      const size_t len = vecLength[j];
      // Testing len first keeps both operands of the sum within the cap, so the addition cannot
      // wrap.
      if (len > kMaxTotal || total + len > kMaxTotal) {
        break;
      }
      // The first length is exempt because total is still 0. After a single length of 1,000,000,
      // one of 30,000,000 ends the run, being more than ten times both the smallest and the total.
      if (bBalanced && j > i && len >= kSmallEnough && !IsBalancedValue(len, smallest) &&
          !IsBalancedValue(len, total)) {
        break;
      }
      total += len;
      smallest = std::min(smallest, len);
    }
    const size_t size = j - i;
    // Only a longer run replaces the best, so the earliest wins a tie.
    if (!haveBest || size > bestSize) {
      haveBest = true;
      bestStart = i;
      bestSize = size;
    }
    if (bestStart + bestSize >= count) {
      break;
    }
  }
  std::snprintf(buf, sizeof(buf), "] result nStart=%d nSize=%d ", static_cast<int>(bestStart),
                static_cast<int>(bestSize));
  log += buf;
  WriteLog(log);
  nSize = static_cast<int>(bestSize);
  return static_cast<int>(bestStart);
}
