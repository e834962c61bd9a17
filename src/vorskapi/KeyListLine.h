// One line of a keyword list: "keyword class weight pinyinflag", separated by white space.
// Missing fields keep their defaults (class "filter", weight 1, pinyin flag 0); a field that is not
// a whole integer ends the reading there. A keyword with blanks is written in square brackets, and
// its class, weight and flag follow the "]". A UTF-8 byte-order mark at the start of the line is
// skipped. The keyword is put in its scan form (ScanStandardKeyword; the class is not), and kept
// with its letters' case as written (ScanWrittenKeyword) for the reports. A keyword
// holding "+", "-" or ";" is a complex rule.
#pragma once

#include <string>

struct _tKeyListLine {
  enum Kind {
    kEmpty,     // no keyword: the line is not imported
    kTooShort,  // shorter than 2 bytes, or one GBK character: not imported
    kRule,      // the keyword holds "+", "-" or ";": a complex rule
    kKeyword,
  };
  Kind kind = kEmpty;
  std::string keyword;  // the scan form, as matched and looked up
  std::string written;  // the scan form with its letters in the case written, as reported
  std::string sClass = "filter";
  int weight = 1;
  int pinyinFlag = 0;
};

// Reads one line (without its line end).
_tKeyListLine ReadKeyListLine(const std::string& sLine);

// The keyword of a line of a deletion list: the first token, or the bracketed text (white space
// normalised) when that token begins with "[" and a "]" follows; then its scan form. "" for a blank
// line.
std::string ReadDeleteListLine(const std::string& sLine);
