// Shared part of the fuzz targets of the file text extractor: the input is written to a file of a
// private folder and parsed, members and attachments included, with tight container limits and no
// converter programs. Nothing may crash, write outside the private work folders or leave them.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docextract/FileParser.h"

namespace fuzzextract {

inline std::string& Folder() {
  static std::string sDir;
  return sDir;
}

// Makes the private folder and silences the extractor's progress lines.
inline void Initialize(const char* sTag) {
  std::string tmpl = std::string("/tmp/") + sTag + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) abort();
  Folder() = tmpl;
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
}

inline void ParseBytes(const uint8_t* data, size_t size, const std::string& sExt) {
  const std::string path = Folder() + "/input." + sExt;
  FILE* fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return;
  fwrite(data, 1, size, fp);
  fclose(fp);
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(Folder() + "/no-converters/");
  CFileParser::Limits limits;
  limits.nMaxDepth = 4;
  limits.nMaxMembers = 64;
  limits.nMaxMemberSize = 1 << 20;
  limits.nMaxTotalSize = 4 << 20;
  parser.SetLimits(limits);
  _tFileInfo info;
  parser.Parse(path.c_str(), info, nullptr);
  std::string json;
  info.WriteJson(json);
  unlink(path.c_str());
}

}  // namespace fuzzextract
