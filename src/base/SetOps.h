// Operations on ascending position lists, sorting lines by a number, and choosing runs of lengths.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Appends (without clearing) every p of vecPrevList for which vecNextList holds p + nDist; each
// element of vecNextList matches at most once. One merge walk. Returns the result's size.
size_t Intersection(const std::vector<int>& vecPrevList, const std::vector<int>& vecNextList, int nDist,
                    std::vector<int>& vecIntersectList);

// Removes from vecListA the elements vecListB holds, each element of B removing at most one equal
// element of A. One merge walk. True when anything was removed.
bool Not(std::vector<int>& vecListA, const std::vector<int>& vecListB);

// A line's position and the number it carries; ordered by the number.
struct _index_digit {
  int index;
  int digit;
  bool operator<(const _index_digit& other) const { return digit < other.digit; }
};

// Sorts lines ascending by the number (atoi) that follows the first strlen(sPrefix) bytes; a line
// no longer than the prefix counts 0. Lines with equal numbers end in no particular order.
void SortByNumber(std::vector<std::string>& vecLines, const char* sPrefix);

// True when nVal1 lies between nVal2 / 10 and nVal2 * 10.
bool IsBalancedValue(size_t nVal1, size_t nVal2);

// The start of the longest run of consecutive lengths that can be merged: each length and the run's
// total stay at most 0x3FFFFFFF, and with bBalanced a length of 20 MB or more must be balanced against
// the run's smallest length or its total. nSize receives the run's length; the choice is logged.
int MergeSelect(const std::vector<size_t>& vecLength, int& nSize, bool bBalanced);
