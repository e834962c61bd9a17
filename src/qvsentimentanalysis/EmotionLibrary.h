// The emotion-count library's calls: start, the counts of a paragraph or a file, and the kept
// answer of the calls that return a string. The exports (api/QVSentimentAnalysis.cpp) forward to
// these through the library edge, which guards them.
#pragma once

#include <cstddef>

namespace emotion {

// Starts the core for the library and selects the tag map the emotion tags are read from.
int Init(const char* sInitDirPath, int encode);

// The counts of a paragraph or of a file into szRes (nCapacity bytes); false, with the reason in
// the last-error text, when none is given, the library is not started or the file cannot be read.
bool ParagraphSent(const char* lpszParagraph, char* szRes, size_t nCapacity);
bool FileSent(const char* lpszFilename, char* szRes, size_t nCapacity);

// The counts that count(sArg, buffer of nCapacity bytes) gives, kept as a string until the next
// such call ("" when it failed).
const char* KeptCounts(bool (*count)(const char*, char*), const char* sArg, size_t nCapacity);
// Whether a kept answer is that of a failed call.
bool NoCounts(const char* sKept);
// Drops the kept answer.
void ClearKept();

}  // namespace emotion
