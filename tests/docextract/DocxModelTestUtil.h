// Models of the DOCX reader built by hand for the outline, HTML and structure-document tests.
#pragma once

#include <string>
#include <vector>

#include "docextract/DocxParser.h"

namespace doctest {

inline _tParagraph MakePara(unsigned id, const std::string& text, int level = 0, int fontSize = 0) {
  _tParagraph para;
  para.id = id;
  para.text = text;
  para.level = level;
  para.font_size = fontSize;
  return para;
}

// Body paragraphs with ids 16, 32, 48, ... and level 0.
inline void SetBody(CDocxParser& parser, const std::vector<std::string>& texts) {
  parser.m_vecParagraph.clear();
  unsigned id = 16;
  for (const std::string& text : texts) {
    parser.m_vecParagraph.push_back(MakePara(id, text));
    id += 16;
  }
}

// (text, level) of the body.
inline std::vector<std::pair<std::string, int>> Levels(const CDocxParser& parser) {
  std::vector<std::pair<std::string, int>> out;
  for (const _tParagraph& para : parser.m_vecParagraph) out.emplace_back(para.text, para.level);
  return out;
}

}  // namespace doctest
