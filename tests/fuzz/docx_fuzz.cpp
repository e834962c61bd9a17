// The DOCX reader on arbitrary input. Byte 0 even: the rest is the text of every XML part the
// reader looks at (document, relationships, styles, first header and footer) in a well-formed
// package; odd: the rest is the package file itself. Nothing may crash or read out of bounds.
#include <minizip/zip.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docextract/DocxParser.h"
#include "ExtractorFuzz.h"

namespace {

bool WritePackage(const std::string& path, const std::string& xml) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (z == nullptr) return false;
  for (const char* part : {"word/document.xml", "word/_rels/document.xml.rels", "word/styles.xml",
                           "word/header1.xml", "word/footer1.xml"}) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(z, part, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
    zipWriteInFileInZip(z, xml.data(), static_cast<unsigned>(xml.size()));
    zipCloseFileInZip(z);
  }
  return zipClose(z, nullptr) == ZIP_OK;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzextract::Initialize("docx_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = fuzzextract::Folder() + "/input.docx";
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  unlink(path.c_str());
  if (data[0] % 2 == 0) {
    if (!WritePackage(path, rest)) return 0;
  } else {
    FILE* fp = fopen(path.c_str(), "wb");
    if (fp == nullptr) return 0;
    fwrite(rest.data(), 1, rest.size(), fp);
    fclose(fp);
  }
  CDocxParser parser;
  parser.GetDocxText(path.c_str());
  if (parser.ReadDocx(path.c_str()) == 1) {
    parser.ParseStruct(0, nullptr, true);
    parser.GetText();
  }
  unlink(path.c_str());
  return 0;
}
