// The document model of the DOCX reader: paragraphs (with placeholders for tables and figures),
// tables, figures, relationships and the export side's records. Text is the raw UTF-8 of the
// document's XML; character entities are not decoded.
#pragma once

#include <climits>
#include <string>
#include <vector>

// Level codes of a paragraph.
enum {
  kLevelBody = 0,
  kLevelToc = 13,
  kLevelTable = -100,
  kLevelTableCell = -101,
  kLevelTableCaption = -102,
  kLevelFigure = -200,
  kLevelFigureCaption = -201,
  kLevelTextBox = -202,
  kLevelHeader = -300,
  kLevelFooter = -400,
  kLevelFormula = -512,
};

constexpr unsigned kNoIndex = UINT_MAX;

struct _tParagraph {
  unsigned id = 0;        // body: offset where its scan began; placeholders: index of the table/figure
  std::string font;
  int font_size = 0;      // half-points
  std::string text;
  std::string segment_txt;
  int level = 0;
  int line_space = 0;
  int numPtr = -1;
  int page_num = 0;

  // Resets every field except the two texts.
  void reset() {
    id = 0;
    font_size = 0;
    level = 0;
    line_space = 0;
    page_num = 0;
    numPtr = -1;
    font.clear();
  }
  // Same level, and line spacing, size and font equal or unset on one side.
  bool IsSameFormat(const _tParagraph& second) const {
    return level == second.level && (line_space == second.line_space || line_space == 0 || second.line_space == 0) &&
           (font_size == second.font_size || font_size == 0 || second.font_size == 0) &&
           (font == second.font || font.empty() || second.font.empty());
  }
};

struct _tTable {
  unsigned para_index = 0;
  unsigned caption_index = kNoIndex;
  std::vector<std::vector<std::vector<_tParagraph>>> rows;  // rows -> cells -> paragraphs
};

struct _tFigure {
  unsigned para_index = 0;
  unsigned para_id = 0;
  unsigned caption_index = kNoIndex;
  std::string figure_id;
  std::string figure_file;
};

// One paragraph nested inside another, as offsets in the scanned text.
struct _tEmbedingPara {
  size_t start = std::string::npos;
  size_t ending = std::string::npos;
  bool is_txtbox = false;
};

struct _tRelationInfo {
  std::string file;
  int type = -1;
};

struct _tKeyVal {
  unsigned para_id = 0;
  unsigned offset = 0;
  int key_name_id = 0;
  std::string key_value;
  std::string org_para_text;
  std::string rule_used;
};
typedef _tKeyVal KEY_VAL;

struct _tParaIndex {
  int table_index = -1;
  int row_index = 0;
  int col_index = 0;
  unsigned para_index = 0;
};
typedef _tParaIndex PARA_INDEX;
