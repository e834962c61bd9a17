// The HTML anchoring and paging of the DOCX reader on arbitrary converter output. The input's
// first line gives the model's paragraph texts (separated by '|', one table placeholder where a
// '#' stands), the rest is the HTML rendering. Byte 0 odd: the rendering is repeated past 250 KB
// and cut into pages directly. Nothing may crash or read out of bounds, and the page starts
// must ascend.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "docextract/DocxParser.h"
#include "ExtractorFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzextract::Initialize("html_pages_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  CDocxParser parser;
  const size_t nLine = input.find('\n');
  const std::string sModel = input.substr(0, nLine);
  const std::string sHtml = nLine == std::string::npos ? "" : input.substr(nLine + 1);
  unsigned nId = 16;
  size_t nFrom = 0;
  while (nFrom <= sModel.size()) {
    size_t nBar = sModel.find('|', nFrom);
    if (nBar == std::string::npos) nBar = sModel.size();
    _tParagraph para;
    para.text = sModel.substr(nFrom, nBar - nFrom);
    if (para.text == "#") {
      para.level = kLevelTable;
      para.id = static_cast<unsigned>(parser.m_vecTable.size());
      _tTable table;
      table.rows.resize(2);
      for (auto& row : table.rows) {
        row.resize(2);
        for (auto& cell : row) {
          _tParagraph cellPara;
          cellPara.id = nId++;
          cellPara.text = "cell";
          cellPara.level = kLevelTableCell;
          cell.push_back(cellPara);
        }
      }
      table.para_index = static_cast<unsigned>(parser.m_vecParagraph.size());
      parser.m_vecTable.push_back(table);
    } else {
      para.id = nId;
      nId += 16;
      para.numPtr = para.text.size() % 3 == 0 ? 1 : -1;
    }
    parser.m_vecParagraph.push_back(para);
    nFrom = nBar + 1;
  }
  if (data[0] % 2 == 1) {
    std::string sBig;
    if (!sHtml.empty()) {
      while (sBig.size() < 260000) sBig += sHtml;
    }
    parser.PageFurtherSegment(sBig);
  } else {
    parser.m_sPath = fuzzextract::Folder() + "/doc_unzip";
    parser.m_sFilename = "doc";
    parser.m_sHtmlSource = fuzzextract::Folder() + "/in.htm";
    FILE* fp = fopen(parser.m_sHtmlSource.c_str(), "wb");
    if (fp == nullptr) return 0;
    fwrite(sHtml.data(), 1, sHtml.size(), fp);
    fclose(fp);
    parser.GenerateDocHtm(size % 5 == 0 ? "http://h/p" : "");
    unlink(parser.m_sHtmlSource.c_str());
    parser.BuildContent();
  }
  for (size_t i = 1; i < parser.m_vecPageParaID.size(); ++i) {
    if (parser.m_vecPageParaID[i] < parser.m_vecPageParaID[i - 1]) abort();
  }
  if (parser.m_vecHtmlText.size() != parser.m_vecPageParaID.size()) abort();
  for (const _tParagraph& para : parser.m_vecParagraph) parser.GetPageNum(para.id);
  return 0;
}
