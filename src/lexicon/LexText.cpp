/*
 * Cuts the text lines of the lexicon imports into fields, keys and numbers, and writes keys back
 * for the exports. ParseKeyAndNumber takes the key off the front itself, because a bracketed key
 * may hold blanks, and passes only the rest through SplitFields and ParseInt. The functions share
 * no state.
 */
#include "lexicon/LexText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>


void ConvertImportLine(std::string& sLine) { (void)sLine; }

std::vector<std::string> SplitFields(const std::string& sLine) {
  std::vector<std::string> vecFields;
  size_t i = 0;
  while (i < sLine.size()) {
    size_t nStart = sLine.find_first_not_of(" \t\r\n", i);
    if (nStart == std::string::npos) break;
    size_t nEnd = sLine.find_first_of(" \t\r\n", nStart);
    if (nEnd == std::string::npos) nEnd = sLine.size();
    vecFields.push_back(sLine.substr(nStart, nEnd - nStart));
    i = nEnd;
  }
  return vecFields;
}

bool ParseInt(const std::string& sField, int& nValue) {
  if (sField.empty()) return false;
  errno = 0;
  char* pEnd = nullptr;
  long n = strtol(sField.c_str(), &pEnd, 10);
  // A long may be wider than an int, so the range is checked again after strtol's own check:
  // 3000000000 fits a 64-bit long and is still refused. nValue is set only on success.
  if (errno != 0 || *pEnd != '\0' || n < INT_MIN || n > INT_MAX) return false;
  nValue = static_cast<int>(n);
  return true;
}

bool ParseKeyAndNumber(const std::string& sLine, std::string& sKey, int& nNumber) {
  sKey.clear();
  size_t nStart = sLine.find_first_not_of(" \t");
  if (nStart == std::string::npos) return false;
  size_t nRest;
  if (sLine[nStart] == '[') {
    size_t nClose = sLine.find(']', nStart);
    // For the line "[New York] 12" the key becomes "[New York" and the search for the number goes
    // on at " 12".
    sKey = sLine.substr(nStart, nClose == std::string::npos ? std::string::npos : nClose - nStart);
    nRest = nClose == std::string::npos ? sLine.size() : nClose + 1;
  } else {
    nRest = sLine.find_first_of(" \t", nStart);
    if (nRest == std::string::npos) nRest = sLine.size();
    sKey = sLine.substr(nStart, nRest - nStart);
  }
  if (!sKey.empty() && static_cast<unsigned char>(sKey[0]) < 0x80) {
    // Only one-byte '_' characters stand for blanks, never the trail byte of a GBK character.
    for (size_t i = 0; i < sKey.size(); i++) {
      if (static_cast<unsigned char>(sKey[i]) >= 0x80 && i + 1 < sKey.size()) {
        i++;
      } else if (sKey[i] == '_') {
        sKey[i] = ' ';
      }
    }
  }
  std::vector<std::string> vecRest = SplitFields(sLine.substr(nRest));
  return !sKey.empty() && !vecRest.empty() && ParseInt(vecRest[0], nNumber);
}

void WriteKeyForExport(FILE* fp, const std::string& sKey, const char* sAfter) {
  bool bAscii = !sKey.empty() && static_cast<unsigned char>(sKey[0]) < 0x80;
  if (bAscii && sKey.find_first_of(" \t") != std::string::npos) {
    fprintf(fp, "[%s]%s", sKey.c_str(), sAfter);
  } else {
    fprintf(fp, "%s%s", sKey.c_str(), sAfter);
  }
}
