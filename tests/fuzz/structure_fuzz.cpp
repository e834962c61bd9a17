// The reader of structure documents on arbitrary input: the text is read as a structure XML and as
// a content XML, every lookup is asked for every id and index it holds, and the model is written
// out again in XML and JSON. A document the reader wrote itself must read back to the same
// document. Nothing may crash or read out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "docextract/DocxParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CDocxParser parser;
  parser.m_sPath = "/nonexistent-folder/doc_unzip";
  parser.InputXMLData(text.c_str());
  parser.InputContentXML(text.c_str());
  for (const auto& entry : parser.m_mapParaId2Index) {
    PARA_INDEX* pIndex = nullptr;
    parser.GetParaIndex(entry.first, &pIndex);
    parser.GetLevel(entry.first);
    parser.GetText(entry.first);
  }
  parser.GetText(0xFFFFFFFFu);
  parser.GetLastParaID();
  std::vector<_tParagraph> all;
  parser.GetAllParagraph(all);
  parser.GetText();
  parser.GetJsonData(true);
  parser.GetContentJson();
  parser.GetContentXML();
  parser.BuildContent();
  parser.PageSegment();

  // A document the writer made reads back to the same document.
  const std::string first = parser.GetXMLData();
  CDocxParser again;
  again.m_sPath = parser.m_sPath;
  again.InputXMLData(first.c_str());
  const std::string second = again.GetXMLData();
  CDocxParser third;
  third.m_sPath = parser.m_sPath;
  third.InputXMLData(second.c_str());
  if (third.GetXMLData() != second) abort();
  return 0;
}
