// In-place tokenizer over a caller's writable buffer.
#pragma once

#include <vector>

// Cuts a line into tokens without copying: each token is a pointer into the caller's buffer, ended by
// a NUL written over the byte that followed it. The next call writes that byte back, so once a walk
// has answered null the buffer holds its former bytes again. Blank, tab and CR are skipped before a
// token; a token ends only at a delimiter byte, the line end or a NUL.
//
// In English mode a '.' followed by another byte that is neither '.' nor a delimiter, and a ',' followed
// by a digit, stay inside the token, so "3,900" and "e.g" come back whole.
//
// One tokenizer walks one line at a time and belongs to one thread.
class CStrToken {
 public:
  explicit CStrToken(bool bEnglish = false);

  // Starts a line when pStart is given (pEnd null: up to the end of pStart's text) or goes on with
  // the current line when both are null. Returns the next token, or null when the line is used up.
  // A token that reaches the line end is not cut (pEnd may be one past the buffer): with a pEnd
  // inside a longer text the caller bounds that last token by pEnd.
  char* GetToken(char* pStart, char* pEnd, const char* sDelimiter);

  // False when the last token was cut off at a separator, true when it ran to the end of the line.
  bool IsOutputSep() const { return m_bOutputSep; }
  // The byte cut off after the last token (0 when none), then the separator bytes following it.
  const std::vector<char>& GetSeparators() const { return m_vecSep; }

 private:
  bool m_bEnglish;
  bool m_bOutputSep = false;
  char* m_pLineEnd = nullptr;
  char m_cSep = 0;
  std::vector<char> m_vecSep;
  char* m_pTokenEnd = nullptr;
};
