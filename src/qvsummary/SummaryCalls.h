// The summary library's calls (the exports in api/ forward to them).
#pragma once

#include <cstddef>

namespace qvsummary {

// Bytes of a summary answer, its end included (the library's public header says the same).
constexpr size_t kSummaryCapacity = 3000;

// The buffer that AB_SingleDoc and AB_FileProcess answer in, overwritten by every such call.
char* SummaryBuffer();
// The summary of a caller's text into sOut (kSummaryCapacity bytes), by the length rules: a
// length of 0 or below lets the rate decide, at most 1000 bytes; a text shorter than the limit
// is its own summary. sOut holds "" when the rules refuse the request (the last error says why).
const char* SingleDoc(char* sOut, const char* sText, float fSumRate, int iSumLenInput, int bHtmlTagRemove);
// The summary of a caller's file into SummaryBuffer(); null when the file cannot be read.
const char* FileProcess(const char* sTextFilename, float fSumRate, int iSumLen, int bHtmlTagRemove);

}  // namespace qvsummary
