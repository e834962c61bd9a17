// The text import of the DOCX reader on arbitrary text: lines become paragraphs, numbered headings
// are found for every document type (byte 0), and the page and content files are written to a
// private folder; then the outline steps and both structure documents run. Nothing may crash or
// read out of bounds; headings must name paragraphs of the model.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docextract/DocxParser.h"
#include "ExtractorFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzextract::Initialize("import_text_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string sFile = fuzzextract::Folder() + "/in.txt";
  FILE* fp = fopen(sFile.c_str(), "wb");
  if (fp == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, fp);
  fclose(fp);
  static const int kTypes[] = {0, 1, 3, 4};
  CDocxParser parser;
  g_bOCR = (data[0] & 4) != 0;
  parser.ImportText(sFile.c_str(), kTypes[data[0] % 4]);
  for (int nIndex : parser.m_vecDocStruct) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= parser.m_vecParagraph.size()) abort();
  }
  parser.RebuildParagraph();
  parser.BuildContent();
  parser.GetXMLData();
  parser.GetJsonData(true);
  parser.LocateChapterID(static_cast<unsigned>(size));
  g_bOCR = false;
  unlink(sFile.c_str());
  unlink((fuzzextract::Folder() + "/in_0.htm").c_str());
  unlink((fuzzextract::Folder() + "/in_Content.xml").c_str());
  return 0;
}
