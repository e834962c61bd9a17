// The archive reader of the file text extractor on arbitrary input: the bytes are an archive
// (byte 0 picks the extension, so that lone gzip and bzip2 streams are tried too) whose members
// are parsed in their turn. Nothing may crash, write outside the private work folders or leave
// them behind.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FileParser.h"

namespace {
std::string g_sDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/archive_fuzz-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_sDir = tmpl;
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExt[] = {"zip", "tar", "7z", "gz", "bz2", "rar"};
  const std::string path = g_sDir + "/input." + kExt[data[0] % 6];
  FILE* fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, fp);
  fclose(fp);
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(g_sDir + "/no-converters/");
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
  return 0;
}
