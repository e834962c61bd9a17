// Tolerant text matching: similarity by shared characters, and matches that ignore layout.
#pragma once

#include <cstddef>
#include <string>

// Similarity in 0..1 of sStr1 to sStr2 (GBK): 1 for equal texts (letter case ignored), the length
// ratio when sStr1 occurs in sStr2, else a score from sStr1's characters found in sStr2 in order
// (adjacent: full, later: 0.9, earlier: 0.6) as score / len2 * score / len1.
double ComputeSim(const char* sStr1, const char* sStr2);

// The common prefix of the two texts, blanks, LF and CR skipped on both sides. Returns its length.
size_t prefixMatch(const char* sStr1, const char* sStr2, std::string& prefix);

// Finds sStrPattern in sStr from byte offset on (negative: 0), blanks, LF and CR ignored on both
// sides. nStart and nEnd receive the span in sStr. 0 when the whole pattern matched; -1 when it is not
// found; when the text ran out in the middle of a match, the number of pattern bytes consumed, with
// offset decreased by nEnd.
int StrLocate(const char* sStr, const char* sStrPattern, size_t& nStart, size_t& nEnd, int& offset);

// Whether the two texts say the same, tolerating blanks, short "<...>" tags in the first text and
// short "[...]" marks in the second; stops after nMaxMatchLen matched bytes unless it is -1. On a
// difference the first text is looked for inside the second (nStart receives where).
bool StrMatch(const char* sStr1, const char* sStr2, size_t& nStart, int nMaxMatchLen);
