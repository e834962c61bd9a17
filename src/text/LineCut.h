// Taking a text line by line, and finding the sentence around a position.
#pragma once

#include <cstddef>
#include <string>

// Copies the line at sBuffer (up to the first CR, LF or NUL) into sLine, at most nLineSize - 1 bytes
// and always terminated (a longer line is cut), then skips the run of CR and LF that follows.
// Returns the start of the next line, or null when nothing follows or sBuffer is null.
const char* sgets(const char* sBuffer, char* sLine, size_t nLineSize);
// The same into a string, without a length limit.
const char* sgets(const char* sBuffer, std::string& sLine);

// The next line of a writable buffer. Leading blanks, tabs, CR and LF are skipped; the line ends at
// its first CR or LF, which is saved in *chSep, replaced by NUL, and *pNextRet points at it (null when
// the line runs to the end). The caller writes *chSep back at *pNextRet and goes on from there.
// With bInvalidCharConsidered a span between "^^" and "^^" comes back as a line of its own with
// *n_pStatus 1 (the first '^' of the closing pair stays NUL). Returns null when nothing is left.
char* StrLine(char* pCur, char** pNextRet, char* chSep, int* n_pStatus, bool bInvalidCharConsidered);

// Position just after the first sentence end mark ("。！？；" or one of ".!;?\r\n\t") found from
// nLocatePos within nLimited bytes; the text's length when there is none.
size_t FindSentenceEnd(const char* sLine, size_t nLocatePos, size_t nLimited);
// Position just after the last sentence end mark before nLocatePos within nLimited bytes; 0 when
// there is none. Walks backward pairing each high-bit byte with the byte before it.
size_t FindSentenceStart(const char* sLine, size_t nLocatePos, size_t nLimited);
// The same two on a text whose length (up to its first NUL) the caller knows: no walk over the
// whole text per call.
size_t FindSentenceEnd(const char* sLine, size_t nLen, size_t nLocatePos, size_t nLimited);
size_t FindSentenceStart(const char* sLine, size_t nLen, size_t nLocatePos, size_t nLimited);

// End-of-line tests on UTF-8 text: whether a line may be a title (it does not end like a sentence)
// and whether it ends like a sentence.
bool IsValidTitle(const char* sLine);
bool IsValidSentence(const char* sLine);

// Whether byte position nLoc lies between an opening marker range_start and the closing marker
// range_end that follows it.
bool IsInRange(const std::string& sText, const std::string& range_start, const std::string& range_end,
               size_t nLoc);
