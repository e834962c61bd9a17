/*
 * GetToken skips separators, scans to the next delimiter and cuts there with a NUL, keeping the
 * overwritten byte in m_cSep. m_pTokenEnd stays on the cut, so the next call first restores that
 * byte and then skips it as a separator. The buffer must therefore stay alive and unmoved for the
 * whole walk.
 */
#include "base/StrToken.h"

#include <cstring>

namespace {

// Byte set for one call: a 256-bit table is cheaper than strchr per byte on long lines.
struct ByteSet {
  unsigned char bits[32] = {};
  void Add(unsigned char c) { bits[c >> 3] |= static_cast<unsigned char>(1u << (c & 7)); }
  bool Has(unsigned char c) const { return (bits[c >> 3] >> (c & 7)) & 1u; }
};

}  // namespace

CStrToken::CStrToken(bool bEnglish) : m_bEnglish(bEnglish) {}

char* CStrToken::GetToken(char* pStart, char* pEnd, const char* sDelimiter) {
  if (pStart != nullptr) {
    m_pTokenEnd = pStart;
    m_cSep = 0;
  }
  if (pEnd != nullptr) {
    m_pLineEnd = pEnd;
  } else if (pStart != nullptr) {
    m_pLineEnd = pStart + std::strlen(pStart);
  }
  m_vecSep.clear();
  if (m_pTokenEnd == nullptr || m_pLineEnd == nullptr || m_pTokenEnd >= m_pLineEnd) {
    return nullptr;
  }
  if (m_cSep != 0) {
    *m_pTokenEnd = m_cSep;
    m_cSep = 0;
  }

  ByteSet delim;
  if (sDelimiter != nullptr) {
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(sDelimiter); *d; ++d) {
      delim.Add(*d);
    }
  }
  ByteSet sep = delim;
  sep.Add(' ');
  sep.Add('\t');
  sep.Add('\r');

  char* const end = m_pLineEnd;
  char* p = m_pTokenEnd;
  while (p < end && *p != '\0' && sep.Has(static_cast<unsigned char>(*p))) {
    ++p;
  }
  char* q = p;
  while (q < end && *q != '\0') {
    const unsigned char c = static_cast<unsigned char>(*q);
    if (delim.Has(c)) {
      if (!m_bEnglish || q + 1 >= end) {
        break;
      }
      const unsigned char next = static_cast<unsigned char>(q[1]);
      // With '.' as a delimiter, "a.b" stays whole, while "a..b" is cut at the first dot.
      const bool keep = !delim.Has(next) && ((c == '.' && next != '.') ||
                                             (c == ',' && next >= '0' && next <= '9'));
      if (!keep) {
        break;
      }
    }
    ++q;
  }

  m_pTokenEnd = q;
  if (q > p && q < end) {
    m_cSep = *q;
    *q = '\0';
    m_bOutputSep = false;
  } else {
    m_bOutputSep = true;
  }
  m_vecSep.push_back(m_cSep);
  if (q < end) {
    for (char* s = q + 1; s < end && sep.Has(static_cast<unsigned char>(*s)); ++s) {
      m_vecSep.push_back(*s);
    }
  }
  // The skip loop has passed every leading delimiter, so q equals p only at the line end or a NUL;
  // two delimiters side by side never give an empty token.
  return q > p ? p : nullptr;
}
