/*
 * Reads values out of a tagged text by dotted path, working on one copy of the text taken at
 * construction. The typed getters go through Lookup, which walks the path a segment at a time and
 * narrows a byte range to the content of the element just found. Two caches carry over between
 * lookups: the elements of the last path, and an index of tag offsets built at the first search
 * that can use it. Both hold offsets into the text, so the text must stay unchanged once lookups
 * begin.
 */
#include "XMLParamReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/ReadFile.h"

namespace {

// atof's value as a float; values beyond the float range become infinities instead of an
// undefined conversion.
float ToFloat(double d) {
  // A NaN fails both comparisons and reaches the cast, which keeps it a NaN.
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

}  // namespace

CXMLParamReader::CXMLParamReader(const char* sParamFile) {
  // Emptied before the early returns, so GetErrMsg gives a terminated string even when no text was
  // loaded.
  m_sErrMsg[0] = '\0';
  char* pBuffer = nullptr;
  if (sParamFile == nullptr) return;
  ReadFile(sParamFile, &pBuffer, 0, 0, true);
  if (pBuffer == nullptr) return;
  m_sParamBuffer.assign(pBuffer);  // up to the first NUL byte, as every search would stop there
  delete[] pBuffer;
  m_bHasText = true;
}

CXMLParamReader::CXMLParamReader(const char* sParamBuf, int nBufLen) {
  m_sErrMsg[0] = '\0';
  if (sParamBuf == nullptr || nBufLen < 1) return;
  const size_t n = static_cast<size_t>(nBufLen);
  const void* nul = std::memchr(sParamBuf, '\0', n);
  m_sParamBuffer.assign(sParamBuf, nul ? static_cast<const char*>(nul) - sParamBuf : n);
  m_bHasText = true;
}

void CXMLParamReader::SetErrMsg(const std::string& sTag) {
  std::snprintf(m_sErrMsg, sizeof m_sErrMsg, "Can't find the tag: %s", sTag.c_str());
}

bool CXMLParamReader::Lookup(const char* paramPath, std::string& value) {
  value.clear();
  m_nLastOffset = std::string::npos;
  if (paramPath == nullptr || !m_bHasText) return false;
  const std::string_view text(m_sParamBuffer);
  size_t lo = 0;  // the current element's extent: [lo, hi)
  size_t hi = text.size();
  const std::string_view path(paramPath);
  size_t segStart = 0;
  size_t depth = 0;  // elements of the path found so far
  while (true) {
    const size_t dot = path.find('.', segStart);
    const std::string_view seg = path.substr(segStart, dot == std::string_view::npos ? std::string_view::npos : dot - segStart);
    // Entries count only while every segment so far has matched; the first mismatch cuts the cache
    // to this depth, so no deeper entry of another parent can match later. Reading "a.b" and then
    // "a.c" reuses a and searches only for c.
    if (depth < m_vFound.size() && m_vFound[depth].sSegment == seg) {
      // The same element as in the last lookup, found inside the same parent.
      lo = m_vFound[depth].nLo;
      hi = m_vFound[depth].nHi;
      m_nLastOffset = m_vFound[depth].nOffset;
    } else {
      m_vFound.resize(depth);
      const std::string open = "<" + std::string(seg) + ">";
      if (seg.size() > kMaxSegment) {
        SetErrMsg(open);
        return false;
      }
      const std::string close = "</" + std::string(seg.substr(0, seg.find(' '))) + ">";
      const size_t o = FindTag(open.substr(1, open.size() - 2), lo, hi);
      // The first closing tag after the opening one ends the element. Without an opening tag c
      // takes npos from o, so the one test below covers both failures.
      const size_t c = o == std::string::npos ? o : FindTag(close.substr(1, close.size() - 2), o + open.size(), hi);
      if (c == std::string::npos) {
        SetErrMsg(open);
        return false;
      }
      // Set only once both tags are found, so after a failure the offset still points at the
      // innermost element that was found.
      m_nLastOffset = o;
      lo = o + open.size();
      hi = c;
      m_vFound.push_back(Found{std::string(seg), o, lo, hi});
    }
    ++depth;
    if (dot == std::string_view::npos) break;
    segStart = dot + 1;
  }
  value.assign(text.substr(lo, hi - lo));
  for (char& ch : value)
    if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
  const size_t first = value.find_first_not_of(' ');
  // An element that is empty or all blanks is still found: the lookup returns true with "".
  if (first == std::string::npos) {
    value.clear();
  } else {
    value.erase(value.find_last_not_of(' ') + 1);
    value.erase(0, first);
  }
  return true;
}

bool CXMLParamReader::getParamString(const char* paramPath, std::string& value) {
  return Lookup(paramPath, value);
}

bool CXMLParamReader::getParamInt(const char* paramPath, int& value) {
  std::string s;
  if (!Lookup(paramPath, s)) return false;
  // Text without a leading number gives 0 and still counts as success, replacing the caller's
  // default; "12abc" gives 12.
  value = std::atoi(s.c_str());
  return true;
}

bool CXMLParamReader::getParamFloat(const char* paramPath, float& value) {
  std::string s;
  if (!Lookup(paramPath, s)) return false;
  value = ToFloat(std::atof(s.c_str()));
  return true;
}

bool CXMLParamReader::getParamDouble(const char* paramPath, double& value) {
  std::string s;
  if (!Lookup(paramPath, s)) return false;
  value = std::atof(s.c_str());
  return true;
}

void CXMLParamReader::IndexTags() {
  m_bIndexed = true;
  const std::string& text = m_sParamBuffer;
  // A tag longer than any segment a lookup accepts ("/" and the segment) is never sought.
  constexpr size_t kLongest = kMaxSegment + 1;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    // Another '<' before the '>' means this one opens no tag, and the loop moves on to the next:
    // in "a < b <c>" only "c" is indexed.
    const size_t end = text.find_first_of("<>", at + 1);
    if (end == std::string::npos || text[end] != '>') continue;
    if (end - at - 1 > kLongest) continue;
    m_tagOffsets[text.substr(at + 1, end - at - 1)].push_back(at);
  }
}

size_t CXMLParamReader::FindTag(const std::string& sTag, size_t lo, size_t hi) {
  const size_t nLen = sTag.size() + 2;
  if (sTag.find_first_of("<>") != std::string::npos) {
    // Not a tag the index can hold: a plain search.
    const size_t o = std::string_view(m_sParamBuffer).substr(0, hi).find("<" + sTag + ">", lo);
    return o;
  }
  if (!m_bIndexed) IndexTags();
  const auto it = m_tagOffsets.find(sTag);
  if (it == m_tagOffsets.end()) return std::string::npos;
  const std::vector<size_t>& offsets = it->second;
  const auto at = std::lower_bound(offsets.begin(), offsets.end(), lo);
  // The length includes both brackets: "rule" at offset 10 ends at 16, so hi must be at least 16.
  // If the first candidate does not fit, the later ones, at higher offsets, cannot either.
  if (at == offsets.end() || *at + nLen > hi) return std::string::npos;
  return *at;
}

int CXMLParamReader::LineOf(size_t nOffset) {
  if (nOffset == std::string::npos) return 0;
  // A built table holds at least the 0 of the first line, so empty means not yet built, even for
  // an empty text.
  if (m_vLineStarts.empty()) {
    m_vLineStarts.push_back(0);
    for (size_t i = 0; i < m_sParamBuffer.size(); ++i)
      if (m_sParamBuffer[i] == '\n') m_vLineStarts.push_back(i + 1);
  }
  const size_t n = std::min(nOffset, m_sParamBuffer.size());
  // Lines that start at or before n, a line feed at n itself not yet counted.
  return static_cast<int>(std::upper_bound(m_vLineStarts.begin(), m_vLineStarts.end(), n) - m_vLineStarts.begin());
}
