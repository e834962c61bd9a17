// Searches over sorted tables and linear membership tests. Every search answers an index or -1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Binary searches over ascending tables; the middle is (start + end) / 2 and the first equal entry met
// is answered, so with duplicates any of them may come back.
int BinarySearch(int nVal, const int* nTable, int nTableLen);
int BinarySearch(double nVal, const std::vector<double>& vecTable);
// Letter case ignored (strcasecmp); the table is sorted by the same order.
int BinarySearch(const char* sVal, const char* const* sTable, int nTableLen);
int BinarySearch(const char* sVal, const std::vector<std::string>& vecTable);

// An entry of pWordList[nStartPos..nEndPos] (both included, sorted by strcmp) whose first nWordLen
// bytes equal those of sWord; of the run of such entries around the first one met, the shortest.
long BinaryPrefixSearch(const char* sWord, size_t nWordLen, const char* const* pWordList, size_t nStartPos,
                        size_t nEndPos);

// Length of the longest leading part of sLine that is itself an entry of the sorted list, with the
// entry's index in *pRuleId (0 and -1 when none).
size_t MaxMatching(const char* sLine, const char* const* pWordList, size_t nListSize, long* pRuleId);

// Linear membership tests (strcmp for texts; filter_data_cmp of the type for filter cells, each cell
// one double wide; nLength is not used).
bool IsExists(const char* sElement, const char* const* pList, int nSize);
bool IsExists(int id, const std::vector<int>& vecList);
bool IsExists(const double* nID, const double* pIDList, int nSize, int type, int nLength);

// The first index whose value is at least nDocID; -1 when all are smaller.
int LocateIndex(int nDocID, const std::vector<int>& vecMaxDocID);
// The index of the first largest value; -1 for an empty vector.
int GetMaxIndex(const std::vector<float>& vecFloat);
