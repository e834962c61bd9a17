// The mail reader of the file text extractor on arbitrary input: the bytes are an .eml file whose
// attachments are parsed in their turn. Nothing may crash, write outside the private work folders
// or leave them behind.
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
  char tmpl[] = "/tmp/mail_fuzz-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_sDir = tmpl;
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_sDir + "/input.eml";
  FILE* fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return 0;
  fwrite(data, 1, size, fp);
  fclose(fp);
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(g_sDir + "/no-converters/");
  CFileParser::Limits limits;
  limits.nMaxDepth = 4;
  limits.nMaxMembers = 64;
  parser.SetLimits(limits);
  _tFileInfo info;
  parser.Parse(path.c_str(), info, nullptr);
  std::string json;
  info.WriteJson(json);
  unlink(path.c_str());
  return 0;
}
