// Character classes: one class byte per character code (ASCII byte, or (lead << 8) | trail for a
// GBK double-byte character). The atom stage groups characters into atoms by these classes.
#pragma once

#include <memory>

// The classes of charset.type that the atom stage and the output rules name (data/charset.txt
// assigns them to characters).
enum CharsetClass : int {
  C_PUNCT = 1,
  C_SENT_END = 2,
  C_JOINER = 3,
  C_DASH = 4,
  C_DIGIT = 5,
  C_ONE_NUMBER = 6,
  C_WIDE_DIGIT = 7,
  C_LETTER = 8,
  C_NUMERAL = 9,
  C_NUM_UNIT = 10,
  C_BIG_UNIT = 11,
  C_AFTER_BIG_UNIT = 12,
  C_APPROX = 13,
  C_ORDINARY = 14,  // hanzi, kana and bopomofo: ordinary characters
  C_GIVE_BACK = 15,
  C_HOUR = 16,
  C_PREFIX = 17,
  C_MONTH = 18,
  C_MONTH_NEXT = 19,
  C_PREFIX2 = 20,
  C_DAY = 21,
  C_MINUTE = 22,
  C_YEAR = 23,
  C_YEAR_BLOCK = 24,
  C_OCLOCK = 25,
  C_TIME_BLOCK1 = 26,
  C_TIME_BLOCK2 = 27,
  C_BLANK = 28,
  C_DIGIT2 = 29,
};

class CCharset {
 public:
  // Class of blanks and line ends; the text import forces it for tab, LF, CR and blank.
  static constexpr int kBlankClass = C_BLANK;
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
