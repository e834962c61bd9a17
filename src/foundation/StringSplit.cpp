/*
 * Replaces text inside a byte string in one forward pass, editing the caller's string in place.
 */
#include "StringSplit.h"

#include <cstring>

size_t gfn_vReplaceSubstr(std::string& sString, const char* sSubOld, const char* sSubNew) {
  if (sString.empty() || sSubOld == nullptr || *sSubOld == '\0') {
    return 0;
  }
  const size_t oldLen = std::strlen(sSubOld);
  const std::string replacement = sSubNew != nullptr ? sSubNew : "";
  size_t count = 0;
  size_t pos = sString.find(sSubOld, 0, oldLen);
  while (pos != std::string::npos) {
    sString.replace(pos, oldLen, replacement);
    ++count;
    // Turning "a" into "aa" makes "aabaa" of "aba" and returns 2.
    pos = sString.find(sSubOld, pos + replacement.size(), oldLen);
  }
  return count;
}
