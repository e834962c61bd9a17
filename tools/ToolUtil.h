// Helpers shared by the data builders: UTF-8 sources to GBK, word texts by handle, messages.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/TableIO.h"
#include "dict/PDAT.h"
#include "lexicon/LexText.h"

namespace tool {

inline int Fail(const std::string& sText) {
  fprintf(stderr, "error: %s\n", sText.c_str());
  return 1;
}

// Reads a text file's lines (line ends removed).
inline bool ReadLines(const std::string& sFile, std::vector<std::string>& vecLines) {
  CTextLineReader reader;
  if (!reader.Open(sFile.c_str())) return false;
  vecLines.clear();
  std::string sLine;
  while (reader.Next(sLine)) vecLines.push_back(sLine);
  return true;
}

// UTF-8 text to GBK; false (with a message naming the line) when a character has no GBK form.
inline bool ToGbk(const std::string& sUtf8, std::string& sGbk, const std::string& sWhere) {
  if (ConvertCodeSet(sUtf8, "UTF-8", "CP936", sGbk)) return true;
  fprintf(stderr, "error: %s: not convertible to GBK: %s\n", sWhere.c_str(), sUtf8.c_str());
  return false;
}

// Writes a GBK copy of a UTF-8 text file; comment lines ("#" first) are left out.
inline bool Utf8FileToGbk(const std::string& sIn, const std::string& sOut) {
  std::vector<std::string> vecLines;
  if (!ReadLines(sIn, vecLines)) {
    fprintf(stderr, "error: cannot read %s\n", sIn.c_str());
    return false;
  }
  std::string sAll, sGbk;
  for (size_t i = 0; i < vecLines.size(); i++) {
    if (!vecLines[i].empty() && vecLines[i][0] == '#') continue;
    if (!ToGbk(vecLines[i], sGbk, sIn + ":" + std::to_string(i + 1))) return false;
    sAll += sGbk + "\n";
  }
  CTableWriter writer;
  return writer.Open(sOut.c_str()) && writer.WriteBytes(sAll.data(), sAll.size()) && writer.Commit();
}

// Word text by handle, from the word list a dictionary was built from: each key (first field, or
// bracketed, '_' as blank in ASCII keys) is looked up and placed at its handle.
inline std::vector<std::string> WordsByHandle(const CPDAT& dict, const std::string& sWordList) {
  std::vector<std::string> vecWords(static_cast<size_t>(dict.GetItemCount()));
  std::vector<std::string> vecLines;
  ReadLines(sWordList, vecLines);
  for (const std::string& sLine : vecLines) {
    std::string sKey;
    int nIgnored = 0;
    ParseKeyAndNumber(sLine + " 0", sKey, nIgnored);
    int handle = sKey.empty() ? -1 : dict.Find(sKey.c_str());
    if (handle < 0) continue;
    if (static_cast<size_t>(handle) >= vecWords.size()) vecWords.resize(static_cast<size_t>(handle) + 1);
    if (vecWords[static_cast<size_t>(handle)].empty()) vecWords[static_cast<size_t>(handle)] = sKey;
  }
  return vecWords;
}

}  // namespace tool
