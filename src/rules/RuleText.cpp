/*
 * Turns UTF-8 text into GBK, returning the input unchanged when conversion fails.
 */
#include "RuleText.h"

#include "CodeConvert.h"

std::string Gbk(const char* sUtf8) {
  std::string sGbk;
  if (UTF8ToANSI(sUtf8, sGbk) != 1) return sUtf8;
  return sGbk;
}
