// Filter value cells: one typed value in 8 bytes, handed around as a double*. By type: 3 a 64-bit
// integer, 4 a time (64-bit seconds), 5 a float (first 4 bytes), 7 a double, any other a 32-bit int
// (first 4 bytes). The bytes are moved with memcpy, never read through a pointer of another type.
#pragma once

#include <cstddef>

// Clears the cell and reads the text by type (one leading double quote skipped; empty text: 0).
// Type 4 reads a date with str2time. Returns data.
void* str2filter_data(const char* pValue, double* data, int type);

// The cell as text into a buffer of nValueSize bytes (type 4 as the plain date of time2str); the
// empty text when it does not fit. Returns sValue.
char* filter_data2str(const double* data, char* sValue, size_t nValueSize, int type);

// -1, 0 or 1 by the typed values; for floats and doubles an unordered pair (NaN) gives 1.
int filter_data_cmp(const double* data1, const double* data2, int type);
// Types 2, 3, 5 and 7: both texts read as cells and compared as above; other types: strcmp.
int filter_data_cmp(const char* data1, const char* data2, int type);
