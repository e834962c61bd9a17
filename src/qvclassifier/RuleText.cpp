/*
 * Converts UTF-8 text to GBK through UTF8ToANSI and falls back to the input bytes when that does
 * not return 1.
 */
#include "RuleText.h"

#include <algorithm>

#include "base/IconvConvert.h"
#include "encoding/UnicodeCoders.h"

std::string Gbk(const char* sUtf8) {
  std::string sGbk;
  if (UTF8ToANSI(sUtf8, sGbk) != 1) return sUtf8;
  return sGbk;
}

std::string GbkName(const std::string& s) {
  const bool bHigh = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::string sGbk;
  // The validity check keeps names that are not UTF-8 out of the conversion.
  if (bHigh && IsValidUtf8(s.data(), s.size()) && UTF8ToANSI(s.c_str(), sGbk) == 1) return sGbk;
  return s;
}
