/*
 * Converts between text and 8-byte typed cells, and compares values in either form. The type code
 * selects the C++ type in each function, so a cell must be read with the code it was written with;
 * nothing in the cell records it. Comparing two numeric texts goes through the same parser as
 * filling a cell, so both routes agree.
 */
#include "base/FilterData.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/TimeUtil.h"

namespace {

template <typename T>
T CellGet(const double* cell) {
  T v;
  std::memcpy(&v, cell, sizeof(T));
  return v;
}

// Only the first sizeof(T) bytes change, so the caller clears the cell first if the rest must be
// defined.
template <typename T>
void CellSet(double* cell, T v) {
  std::memcpy(cell, &v, sizeof(T));
}

// Uses comparisons instead of a subtraction, which could overflow for operands such as 2000000000
// and -2000000000.
template <typename T>
int Compare(T a, T b) {
  if (a < b) {
    return -1;
  }
  return a == b ? 0 : 1;  // also 1 for an unordered pair
}

}  // namespace

void* str2filter_data(const char* pValue, double* data, int type) {
  if (data == nullptr) {
    return data;
  }
  // Gives the early returns below their zero value and clears the four bytes that an int or float
  // leaves unused.
  std::memset(data, 0, sizeof(double));
  if (pValue == nullptr) {
    return data;
  }
  // A closing quote needs no step for the numeric types, since sscanf stops there: "12" in quotes
  // gives 12. Text without a number leaves v at 0.
  if (*pValue == '"') {
    ++pValue;
  }
  if (*pValue == '\0') {
    return data;
  }
  switch (type) {
    case 3: {
      long long v = 0;
      std::sscanf(pValue, "%lld", &v);
      CellSet<int64_t>(data, v);
      break;
    }
    case 4:
      CellSet<int64_t>(data, static_cast<int64_t>(str2time(pValue)));
      break;
    case 5: {
      float v = 0;
      std::sscanf(pValue, "%f", &v);
      CellSet(data, v);
      break;
    }
    case 7: {
      double v = 0;
      std::sscanf(pValue, "%lf", &v);
      CellSet(data, v);
      break;
    }
    default: {
      int v = 0;
      std::sscanf(pValue, "%d", &v);
      CellSet(data, v);
      break;
    }
  }
  return data;
}

char* filter_data2str(const double* data, char* sValue, size_t nValueSize, int type) {
  if (sValue == nullptr || nValueSize == 0) {
    return sValue;
  }
  *sValue = '\0';
  if (data == nullptr) {
    return sValue;
  }
  int n = 0;
  switch (type) {
    case 3:
      n = std::snprintf(sValue, nValueSize, "%lld", static_cast<long long>(CellGet<int64_t>(data)));
      break;
    case 4: {
      const time_t t = static_cast<time_t>(CellGet<int64_t>(data));
      time2str(t, sValue, nValueSize, false);
      return sValue;
    }
    case 5:
      n = std::snprintf(sValue, nValueSize, "%f", static_cast<double>(CellGet<float>(data)));
      break;
    case 7:
      n = std::snprintf(sValue, nValueSize, "%lf", CellGet<double>(data));
      break;
    default:
      n = std::snprintf(sValue, nValueSize, "%d", CellGet<int>(data));
      break;
  }
  // snprintf returns the length the full text needs. For 12345 in a 5-byte buffer that is 5, so
  // the cut-off "1234" is replaced by the empty text.
  if (n < 0 || static_cast<size_t>(n) >= nValueSize) {
    *sValue = '\0';
  }
  return sValue;
}

// Both pointers must be non-null, as the cells are copied without a check.
int filter_data_cmp(const double* data1, const double* data2, int type) {
  switch (type) {
    case 3:
    case 4:
      return Compare(CellGet<int64_t>(data1), CellGet<int64_t>(data2));
    case 5:
      return Compare(CellGet<float>(data1), CellGet<float>(data2));
    case 7:
      return Compare(CellGet<double>(data1), CellGet<double>(data2));
    default:
      return Compare(CellGet<int>(data1), CellGet<int>(data2));
  }
}

// As type 3, "10" is greater than "9"; under strcmp it would be smaller. In the strcmp branch a
// null text counts as empty and a leading quote takes part in the comparison.
int filter_data_cmp(const char* data1, const char* data2, int type) {
  if (type == 2 || type == 3 || type == 5 || type == 7) {
    double a;
    double b;
    str2filter_data(data1, &a, type);
    str2filter_data(data2, &b, type);
    return filter_data_cmp(&a, &b, type);
  }
  return std::strcmp(data1 != nullptr ? data1 : "", data2 != nullptr ? data2 : "");
}
