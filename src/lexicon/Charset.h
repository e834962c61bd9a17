// Character classes: one class byte per character code (ASCII byte, or (lead << 8) | trail for a
// GBK double-byte character). The atom stage groups characters into atoms by these classes.
#pragma once

#include <memory>

class CCharset {
 public:
  // Class of blanks and line ends; the text import forces it for tab, LF, CR and blank.
  static constexpr int kBlankClass = 28;
  static constexpr int kCodeCount = 65536;

  CCharset();
  virtual ~CCharset();

  // Binary file: int32 line count, then the 65536 class bytes. Load accepts exactly that size.
  bool Load(const char* sFilename);
  bool Save(const char* sFilename);

  // Class of a code; -1 for a code below 0 or above 0xFFFF.
  int GetType(int nChar) const;
  // Class of the first character of a GBK string; -1 for a null string.
  int GetType(const char* sChar) const;

  // Text form "char class" per line (GBK); returns the number of lines read, 0 when the file
  // cannot be opened.
  int Import(const char* sFilename);
  // Inspection listing of the ASCII and GBK codes; returns the stored line count, 0 on failure.
  int Export(const char* sFilename);

 protected:
  std::unique_ptr<unsigned char[]> m_pData;
  int m_nSize = 0;
};
