// Values of a parameter text that looks like XML but is read by literal tag search: a dotted path
// names nested elements ("rules.rulenum", "rule id=\"0\".classid"), each found as the literal
// opening tag "<segment>" and the closing tag "</word>", where word is the segment up to its first
// blank. There is no entity decoding, no check of nesting and no schema.
//
// Each element is sought only inside the element before it on the path (between its opening and
// its closing tag), so a child missing from one element is missing, and never taken from a later
// element that has one. The value is the text between the tags of the last element with every
// carriage return, line feed and tab turned into a blank and blanks trimmed at both ends.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class CXMLParamReader {
 public:
  // The whole file (up to a NUL byte, if it holds one). A file that cannot be read leaves the
  // reader without a text: every lookup fails.
  explicit CXMLParamReader(const char* sParamFile);
  // A copy of the first nBufLen bytes (up to a NUL byte); a null buffer or a length below 1 leaves
  // the reader without a text.
  CXMLParamReader(const char* sParamBuf, int nBufLen);
  virtual ~CXMLParamReader() = default;

  // True and the value when every element of the path was found; false and "" otherwise (a
  // failed search also writes "Can't find the tag: <tag>" into the error text).
  bool getParamString(const char* paramPath, std::string& value);
  // The string value read with atoi / atof. On failure the output is left as it was, so a value
  // placed there before the call serves as the default.
  bool getParamInt(const char* paramPath, int& value);
  bool getParamFloat(const char* paramPath, float& value);
  bool getParamDouble(const char* paramPath, double& value);

  bool HasText() const { return m_bHasText; }
  const std::string& Text() const { return m_sParamBuffer; }
  const char* GetErrMsg() const { return m_sErrMsg; }
  // Byte offset of the element the last lookup found, or, when it failed, of the innermost
  // element of the path that was found; npos when not even the first element was found.
  size_t GetLastOffset() const { return m_nLastOffset; }
  // Line (from 1) of a byte offset; 0 for npos.
  int LineOf(size_t nOffset);
  int GetLastLine() { return LineOf(m_nLastOffset); }

  // Longest path segment a lookup accepts, in bytes.
  static constexpr size_t kMaxSegment = 99;

 private:
  bool Lookup(const char* paramPath, std::string& value);
  void SetErrMsg(const std::string& sTag);
  // The first offset at or after lo of the literal tag "<sTag>" whose end is at most hi; npos when
  // there is none. Served from an index of every tag of the text, built at the first call, so a
  // file of n elements is read in time linear in n rather than by a search from its start for
  // each of them.
  size_t FindTag(const std::string& sTag, size_t lo, size_t hi);
  void IndexTags();

  // An element found along a path: its segment, its opening tag's offset and its content extent.
  struct Found {
    std::string sSegment;
    size_t nOffset, nLo, nHi;
  };

  std::string m_sParamBuffer;  // the whole parameter text
  std::vector<Found> m_vFound; // the elements of the last path, reused by the next one
  bool m_bHasText = false;
  char m_sErrMsg[1024];
  size_t m_nLastOffset = std::string::npos;  // opening tag behind GetLastLine
  // Offsets of each tag text ("rule id=\"3\"", "/rule") in ascending order; built once.
  std::unordered_map<std::string, std::vector<size_t>> m_tagOffsets;
  bool m_bIndexed = false;
  std::vector<size_t> m_vLineStarts;  // offsets after each line feed; built at the first LineOf
};
