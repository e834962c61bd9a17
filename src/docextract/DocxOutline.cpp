// The document outline of the DOCX reader: the paragraph-id index, title-page classes, the table
// of contents, outline headings (from styles or from their numbering) and joins of paragraphs
// broken inside a sentence.
#include <cstring>
#include <map>
#include <memory>

#include "DocxParser.h"
#include "segmenter/NumUtility.h"
#include "text/LineCut.h"

// While this is false, RebuildParagraph returns at once and no paragraphs are joined.
bool g_bOCR = false;

namespace {

constexpr const char* kChapterGbk = "\xD5\xC2";  // "章" in GBK, as the number reader keeps it
constexpr const char* kAppendixGbk = "\xB8\xBD";  // "附"

bool EndsWith(const std::string& s, const char* sTail) {
  const size_t n = strlen(sTail);
  return s.size() >= n && s.compare(s.size() - n, n, sTail) == 0;
}

// The first body paragraph with an id keeps the entry and a later duplicate is ignored. The table
// loop in BuildContent assigns directly, so there a cell paragraph replaces an earlier entry of
// the same id.
void AddIndexEntry(std::map<unsigned, _tParaIndex>& index, unsigned id, size_t i) {
  if (index.count(id) != 0) return;
  _tParaIndex entry;
  entry.para_index = static_cast<unsigned>(i);
  index[id] = entry;
}

// A paragraph that ends a sentence, or a numbered item (order 1..99, prefix of at most 3 bytes),
// is never joined with the next one.
bool StaysApart(const std::string& sText) {
  if (IsValidSentence(sText.c_str())) return true;
  // Longer texts skip the number reader and count as joinable, even when they begin with an item
  // number.
  if (sText.size() > 119) return false;
  CNumUtility numbers(true);
  SECTION_INFO info;
  numbers.ExtractOrder(sText.c_str(), info, -1);
  return info.num_format != -1 && info.order >= 1 && info.order <= 99 && info.prefix.size() <= 3;
}

// The cell rule: a last ASCII byte among ";:.)" or a last character among 。：！；） ends it.
bool CellParagraphEnds(const std::string& s) {
  if (s.empty()) return true;
  const unsigned char c = static_cast<unsigned char>(s.back());
  if (c < 0x80) return c == ';' || c == ':' || c == '.' || c == ')';
  // One three-byte character alone never ends the paragraph, so a cell text of just 。 is still
  // joined with what follows.
  if (s.size() <= 3) return false;
  for (const char* sMark : {"\xE3\x80\x82", "\xEF\xBC\x9A", "\xEF\xBC\x81", "\xEF\xBC\x9B", "\xEF\xBC\x89"}) {
    if (EndsWith(s, sMark)) return true;
  }
  return false;
}

}  // namespace

// Walks the body once, then the tables. The id index, m_vecContentStruct and m_vecDocStruct are
// only added to, so they have to be empty on entry, as Reset leaves them.
void CDocxParser::BuildContent() {
  m_vecFormulaIndex.clear();
  std::vector<_tParagraph> vecClasses;
  bool bTitlePage = true;
  int nMinLevel = 1000;
  const size_t n = m_vecParagraph.size();
  for (size_t i = 0; i < n; ++i) {
    _tParagraph& para = m_vecParagraph[i];
    AddIndexEntry(m_mapParaId2Index, para.id, i);
    if (para.level > 0) bTitlePage = false;
    if (bTitlePage && para.level == 0) {
      // Each new format among the level-0 paragraphs before the first positive level opens a
      // class: formats A, B, A get the levels -1, -2, -1. Once a third class exists, further
      // paragraphs keep level 0.
      if (vecClasses.size() <= 2) {
        size_t k = 0;
        while (k < vecClasses.size() && !vecClasses[k].IsSameFormat(para)) ++k;
        if (k == vecClasses.size()) vecClasses.push_back(para);
        para.level = -static_cast<int>(k + 1);
      }
      continue;
    }
    if (para.level >= 1 && !para.text.empty()) {
      // The contents list is the first run of at least two neighbouring non-empty paragraphs of
      // level 5 or more. Once m_vecContentStruct is filled, no second run is taken.
      if (m_vecContentStruct.empty() && i + 1 < n && para.level >= 5 && m_vecParagraph[i + 1].level >= 5 &&
          !m_vecParagraph[i + 1].text.empty()) {
        size_t j = i;
        for (; j < n && m_vecParagraph[j].level >= 5 && !m_vecParagraph[j].text.empty(); ++j) {
          // The outer loop jumps over the rest of the run, so its ids have to be indexed here.
          AddIndexEntry(m_mapParaId2Index, m_vecParagraph[j].id, j);
          m_vecParagraph[j].level = kLevelToc;
          m_vecContentStruct.push_back(static_cast<int>(j));
        }
        // For a run at 4 to 6, j stops at 7; the loop's own increment then leads from 6 to 7.
        i = j - 1;
      } else if (para.level <= 4) {
        m_vecDocStruct.push_back(static_cast<int>(i));
        if (para.level < nMinLevel) nMinLevel = para.level;
      } else {
        para.level = 0;
      }
    } else if (para.level == kLevelFormula) {
      m_vecFormulaIndex.push_back(static_cast<int>(i));
    }
  }
  for (size_t t = 0; t < m_vecTable.size(); ++t) {
    const auto& rows = m_vecTable[t].rows;
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        for (size_t p = 0; p < rows[r][c].size(); ++p) {
          _tParaIndex entry;
          entry.table_index = static_cast<int>(t);
          entry.row_index = static_cast<int>(r);
          entry.col_index = static_cast<int>(c);
          entry.para_index = static_cast<unsigned>(p);
          m_mapParaId2Index[rows[r][c][p].id] = entry;
        }
      }
    }
  }
  // Moves the headings up so that the highest one found is level 1: levels 3, 4, 3 have the
  // minimum 3, lose 2 each and become 1, 2, 1. The start value 1000 means that no heading was
  // found.
  if (nMinLevel >= 2 && nMinLevel <= 999 && !m_vecDocStruct.empty()) {
    for (int nIndex : m_vecDocStruct) m_vecParagraph[nIndex].level -= nMinLevel - 1;
  }
}

// Joining shifts positions, and only the table and figure indexes are remapped. Lists of paragraph
// positions such as m_vecDocStruct, and the id index, must therefore be built after this call.
void CDocxParser::RebuildParagraph() {
  if (!g_bOCR) return;
  const size_t n = m_vecParagraph.size();
  // The body is compacted in one pass; newIndex maps every old position to the paragraph that
  // now holds it, so captions and placeholders follow their paragraphs.
  std::vector<unsigned> newIndex(n);
  std::vector<_tParagraph> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    _tParagraph& para = m_vecParagraph[i];
    if (!out.empty()) {
      const _tParagraph& cur = out.back();
      const bool bCandidate = (cur.level == 0 || cur.level == kLevelTableCell || cur.level == kLevelTextBox) &&
                              cur.level == para.level;
      if (bCandidate && !StaysApart(cur.text)) {
        // The joined paragraph keeps the id and format of its first part. The next round tests the
        // grown text, so joining goes on until StaysApart holds or the level changes.
        out.back().text += para.text;
        newIndex[i] = static_cast<unsigned>(out.size() - 1);
        continue;
      }
    }
    newIndex[i] = static_cast<unsigned>(out.size());
    out.push_back(std::move(para));
  }
  m_vecParagraph.swap(out);
  auto remap = [&](unsigned& nIndex) {
    // If paragraph 1 of four was joined to 0, newIndex is 0, 0, 1, 2 and a caption at 3 moves to
    // 2. kNoIndex stays as it is.
    if (nIndex != kNoIndex && nIndex < n) nIndex = newIndex[nIndex];
  };
  for (_tTable& table : m_vecTable) {
    remap(table.caption_index);
    remap(table.para_index);
  }
  for (_tFigure& figure : m_vecFigure) {
    remap(figure.caption_index);
    remap(figure.para_index);
  }
  for (_tTable& table : m_vecTable) {
    for (auto& row : table.rows) {
      for (auto& cell : row) {
        std::vector<_tParagraph> joined;
        for (_tParagraph& para : cell) {
          if (!joined.empty() && !joined.back().text.empty() && !CellParagraphEnds(joined.back().text)) {
            joined.back().text += para.text;
          } else {
            joined.push_back(std::move(para));
          }
        }
        cell.swap(joined);
      }
    }
  }
}

// Rebuilds m_vecDocStruct from the numbering of the paragraphs and returns the number of entries.
// mapFormats remembers which number format stands for which level.
size_t CDocxParser::ParseSection() {
  m_vecDocStruct.clear();
  std::unique_ptr<CNumUtility> numbers(new CNumUtility(true));
  int nPrevLevel = 0;
  std::map<int, SECTION_INFO> mapFormats;
  bool bTitleFound = false;
  bool bAppendix = false;
  const int nType = m_nReportType;
  for (size_t i = 0; i < m_vecParagraph.size(); ++i) {
    _tParagraph& para = m_vecParagraph[i];
    if (para.level == kLevelTable || para.level == kLevelFigure || para.level == kLevelFigureCaption ||
        (para.level >= 13 && para.level <= 39) || para.text.empty()) {
      continue;
    }
    SECTION_INFO info;
    numbers->ExtractOrder(para.text.c_str(), info, -1);
    if (info.order < 1 || info.order > 100 || info.num_format == -1) continue;
    const size_t nLen = para.text.size();
    // Lengths are in bytes, so 60 allows about 20 Chinese characters of three bytes each. Report
    // types 3 and 4 are exempt.
    if (nType != 4 && nType != 3 && (nLen < 12 || nLen > 60)) continue;
    if (nType == 4 && !bTitleFound) {
      // In report type 4 nothing counts as a heading until an item with order 1 and the unit 章
      // turns up.
      if (info.order != 1 || info.post != kChapterGbk) continue;
      // The title of a legal text: the nearest paragraph before of 13 to 119 bytes, passing over
      // very long and very short ones.
      for (size_t j = i; j-- > 0;) {
        const size_t nTitle = m_vecParagraph[j].text.size();
        if (nTitle > 120 || nTitle <= 11) continue;
        if (nTitle >= 13 && nTitle <= 119) {
          // The title takes level 1 and is listed ahead of its chapter. With nPrevLevel at 1 and
          // no format stored yet, the first chapter then gets level 2.
          m_vecParagraph[j].level = 1;
          m_vecDocStruct.push_back(static_cast<int>(j));
          nPrevLevel = 1;
          bTitleFound = true;
        }
        break;
      }
    }
    // The flag is set before the tests of the ending, so even a paragraph they drop starts the
    // appendix. It stays set to the end of the document.
    if (!bAppendix && info.prefix.compare(0, 2, kAppendixGbk) == 0) bAppendix = true;
    const unsigned char cLast = static_cast<unsigned char>(para.text.back());
    if (cLast < 0x80) {
      if (nType != 4 && (cLast == ',' || cLast == ';' || cLast == '.' || cLast == ')')) continue;
    } else if (nLen > 3 && nType != 4 && nType != 3) {
      bool bSentence = false;
      for (const char* sMark : {"\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9B", "\xEF\xBC\x8C"}) {
        if (EndsWith(para.text, sMark)) bSentence = true;
      }
      if (bSentence) continue;
    }
    int nLevel = 1;
    if (nPrevLevel > 0) {
      nLevel = 0;
      for (const auto& entry : mapFormats) {
        // A known format returns to its level and a new one goes one below the previous heading.
        // Formats A, B, C, A, D give 1, 2, 3, 1, 2, and D then replaces B as the format of level
        // 2.
        if (CNumUtility::IsSameFormat(entry.second, info)) {
          nLevel = entry.first;
          break;
        }
      }
      if (nLevel == 0) {
        nLevel = nPrevLevel + 1;
        mapFormats[nLevel] = info;
      }
    } else {
      mapFormats[1] = info;
    }
    // Appendix headings share the level -500, while nPrevLevel goes on with the computed level.
    para.level = bAppendix ? -500 : nLevel;
    m_vecDocStruct.push_back(static_cast<int>(i));
    nPrevLevel = nLevel;
  }
  return m_vecDocStruct.size();
}

// Counts the chapter starts at or before nIndex and needs them in ascending order. With starts 4
// and 20, index 3 gives 0, index 4 gives 1 and index 25 gives 2.
int CDocxParser::LocateChapter(unsigned nIndex) const {
  int n = 0;
  for (unsigned nStart : m_vecChapterParaIndex) {
    if (nStart > nIndex) break;
    ++n;
  }
  return n;
}

// Returns the start of the chapter that holds nID, or 0 when nID lies before the first chapter. A
// chapter that starts at 0 gives the same value.
int CDocxParser::LocateChapterID(unsigned nID) const {
  const int n = LocateChapter(nID);
  return n < 1 ? 0 : static_cast<int>(m_vecChapterParaIndex[n - 1]);
}
