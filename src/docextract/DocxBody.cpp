// The body scan of the DOCX reader: word/document.xml into paragraphs, tables and figures.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "DocText.h"
#include "DocxParser.h"
#include "base/Log.h"

using doctext::DropAlternateFallbacks;

namespace {
// Turns the body of a WordprocessingML document into a flat, ordered list of paragraphs, with
// tables and figures held in vectors of their own and marked in the list by placeholder entries.
// ParseStruct walks the text tag by tag, sending paragraphs through LocateParaEnding and
// AddParagraph and tables through ExtractTable; both routes read runs with ExtractParagrah.
// Positions are byte offsets into the shared m_sText, and a paragraph's start offset becomes its
// id, so the text must not change during the scan. Figures enter the list while their paragraph is
// still being read, and captions are matched afterwards by distance in the list.
constexpr size_t npos = std::string::npos;
const char* const kFigureMark = "\xE5\x9B\xBE";  // "图"
const char* const kTableMark = "\xE8\xA1\xA8";   // "表"
}  // namespace

// Returns 1 on success and -1 when the part cannot be read or holds no body tag. The loads under
// bHtmlNeeded come first because the scan looks up pictures through GetResInfo and styles in
// m_mapStyleId2Style.
int CDocxParser::ParseStruct(int nDocType, const char* sURLPrefix, bool bHtmlNeeded) {
  m_nReportType = nDocType;
  m_sURLPrefix = sURLPrefix != nullptr ? sURLPrefix : "";
  if (bHtmlNeeded) {
    ReadResInfo();
    ExtractStyles();
    ReadHeaderFooter();
  }
  std::string sDocument;
  if (!ReadPartText("word/document.xml", sDocument, "Failed Read File ")) {
    return -1;
  }
  // Has to happen before the scan: paragraph ids are offsets in the text as it stands after this
  // step, so a later edit would shift them all.
  DropAlternateFallbacks(sDocument);
  SwapText(sDocument);
  const size_t nBody = Find("<w:body>", 0);
  if (nBody == npos) {
    std::string sEmpty;
    SwapText(sEmpty);
    ReportError("Format error in " + m_sPath + "/word/document.xml");
    return -1;
  }
  const size_t nLength = m_sText.size();
  size_t nCursor = Find("<w:", nBody + 8);
  while (nCursor != npos) {
    const size_t N = nCursor + 3;
    size_t nElementEnd = npos;
    // The character after the p must be a space or a closing bracket, which keeps out longer names
    // such as w:pPr.
    if (N + 1 < nLength && m_sText[N] == 'p' && (m_sText[N + 1] == ' ' || m_sText[N + 1] == '>')) {
      std::vector<_tEmbedingPara> vecNested;
      nElementEnd = LocateParaEnding(N, vecNested);
      // With two or more nested paragraphs and a table starting before the outer end, the outer
      // paragraph is not added. The cursor moves to the table, which goes to ExtractTable on the
      // next pass, and the scan resumes behind it.
      if (vecNested.size() > 1) {
        const size_t nTable = FindCached("<w:tbl>", N, m_tableStart, false);
        if (nTable != npos && nTable < nElementEnd) {
          nCursor = nTable;
          continue;
        }
      }
      // An unclosed paragraph is read up to the end of the text; the npos kept in nElementEnd then
      // ends the loop below.
      const size_t nEnd = nElementEnd == npos ? nLength : nElementEnd;
      if (!vecNested.empty()) {
        // The part before the first nested paragraph keeps the outer start N as its id. Pieces are
        // added in rising offset order, as AddOnePara refuses an id smaller than that of the last
        // entry.
        AddParagraph(N, vecNested[0].start, kNoIndex, false);
        for (size_t i = 0; i < vecNested.size(); ++i) {
          AddParagraph(vecNested[i].start, vecNested[i].ending, kNoIndex, vecNested[i].is_txtbox);
          // The outer paragraph's pieces between and after nested ones keep their text: they are
          // read under ids of their own position, so they follow the nested paragraphs in order.
          if (i + 1 < vecNested.size() && vecNested[i + 1].start - vecNested[i].ending > 20) {
            AddParagraph(vecNested[i].ending, vecNested[i + 1].start, kNoIndex, false);
          }
        }
        AddParagraph(vecNested.back().ending, nEnd, kNoIndex, false);
      } else {
        AddParagraph(N, nEnd, kNoIndex, false);
      }
    } else if (m_sText.compare(N, 2, "tb") == 0) {
      nElementEnd = Find("</w:tbl>", N);
      ExtractTable(N, nElementEnd);
    } else {
      // Other tags are entered rather than skipped as a whole, so paragraphs and tables inside a
      // wrapper element are still found.
      nCursor = Find("<w:", N);
      continue;
    }
    if (nElementEnd == npos) break;
    nCursor = Find("<w:", nElementEnd + 2);
  }
  std::string().swap(sDocument);
  SwapText(sDocument);
  if (g_bOCR) RebuildParagraph();
  if (bHtmlNeeded) {
    GenerateDocHtm(m_sURLPrefix.c_str());
    BuildContent();
    if (m_vecDocStruct.empty() && (nDocType == 3 || nDocType == 4)) ParseSection();
  }
  return 1;
}

// Returns the offset of the paragraph's closing tag, or of the slash when the opening tag closes
// itself, and lists nested paragraphs in vecPara. nStart must lie behind the opening bracket, or
// the paragraph would find itself as nested. An npos result means no end was found.
size_t CDocxParser::LocateParaEnding(size_t nStart, std::vector<_tEmbedingPara>& vecPara) const {
  vecPara.clear();
  size_t nEnd = Find("</w:p>", nStart);
  const size_t nNextTag = Find("<", nStart);
  // A self-closing mark before the next opening bracket belongs to the paragraph's own tag, so
  // there is no content to look into.
  const size_t nSelfClose = Find("/>", nStart + 5, std::min(nEnd, nNextTag));
  if (nSelfClose != npos && (nEnd == npos || nSelfClose < nEnd) && (nNextTag == npos || nSelfClose < nNextTag)) {
    return nSelfClose;
  }
  size_t nBoxStart = FindCached("<w:txbxContent>", nStart, m_boxStart, false);
  size_t nBoxEnd = FindCached("</w:txbxContent>", nStart, m_boxEnd, false);
  size_t s = NextTag(nStart, "<w:p");
  // nEnd is the nearest closing tag; while another paragraph starts before it, that tag belongs to
  // the nested one. With two nested paragraphs, the first two closing tags go to them and the
  // third is returned as the outer end.
  while (s != npos && nEnd != npos && s < nEnd) {
    const size_t nLt = Find("<", s + 5);
    const size_t nClose = Find("/>", s + 5, std::min(nEnd, nLt));
    if (nClose != npos && nClose < nEnd && (nLt == npos || nClose < nLt)) nEnd = nClose;
    const bool bInBox = nBoxStart != npos && nBoxStart < s && nBoxEnd != npos && nBoxEnd > nEnd;
    vecPara.push_back(_tEmbedingPara{s, nEnd, bInBox});
    const size_t nOld = nEnd;
    nEnd = Find("</w:p>", nOld + 6);
    s = NextTag(nOld + 6, "<w:p");
    // Once the next nested paragraph lies behind the current text box, the box bounds move on to
    // the following box; otherwise its paragraphs would not be marked as boxed.
    if (s != npos && nBoxEnd != npos && s > nBoxEnd) {
      nBoxStart = FindCached("<w:txbxContent>", nBoxEnd + 5, m_boxStart, false);
      nBoxEnd = nBoxStart == npos ? npos : FindCached("</w:txbxContent>", nBoxStart + 5, m_boxEnd, false);
    }
  }
  return nEnd;
}

// Extracts one stretch of text, appends it unless the last entry already has its id, then tests it
// as caption of the latest figures. ExtractParagrah may append figure placeholders first, so a
// picture's entry precedes the paragraph that contains it.
unsigned CDocxParser::AddParagraph(size_t nTextStart, size_t nTextEnd, unsigned paraId, bool is_txtbox) {
  _tParagraph para;
  ExtractParagrah(nTextStart, nTextEnd, para, paraId, is_txtbox);
  if (m_vecParagraph.empty() || m_vecParagraph.back().id != para.id) AddOnePara(para);
  if (!m_vecFigure.empty() && m_nFigureCaptionFilled == 0 && !para.text.empty()) {
    const _tFigure& last = m_vecFigure.back();
    const size_t nMark = para.text.find(kFigureMark);
    const bool bCandidate = nMark != npos || (para.numPtr >= 1 && para.level == 0 && para.id < last.para_id);
    if (bCandidate) {
      const size_t n = m_vecParagraph.size();
      const size_t nLen = para.text.size();
      bool bCaption = false;
      // The mark must sit near either end of the text: at most 6 bytes before it, or at most 6
      // bytes from its start to the end. The mark takes 3 bytes in UTF-8, so a mention in
      // mid-sentence is rejected.
      if (!(nMark != npos && nMark > 6 && nLen - nMark > 6)) {
        // n counts the paragraph just added. With the placeholder at index 7 and the caption at 8,
        // n is 9 and the distance 2, so the caption has to follow the figure directly unless a
        // text box entry stands before it.
        bCaption = (n > 2 && m_vecParagraph[n - 2].level == kLevelTextBox) || n - last.para_index <= 2;
      }
      if (bCaption && n > 0) {
        para.level = kLevelFigureCaption;
        m_vecParagraph.back().level = kLevelFigureCaption;
        // Neighbouring figures share one caption. With placeholders at 5, 6 and 7 and the caption
        // at 8, the distances are 4, 3 and 2, so all three get caption_index 8; a figure at 4
        // would end the walk.
        for (auto it = m_vecFigure.rbegin(); it != m_vecFigure.rend(); ++it) {
          if (it->caption_index != kNoIndex) break;
          const bool bNear = (n >= 2 && m_vecParagraph[n - 2].level == kLevelTextBox) || n - it->para_index <= 4;
          if (!bNear) break;
          it->caption_index = static_cast<unsigned>(n - 1);
        }
      }
      // Set even when the candidate was turned down, so later paragraphs are not tried until
      // AddFigure clears it.
      m_nFigureCaptionFilled = 1;
    }
  }
  return para.id;
}

void CDocxParser::AddOnePara(_tParagraph& para) {
  // Empty text is dropped for levels from 0 up, while negative levels such as text boxes are kept
  // even when empty.
  if (para.text.empty() && para.level >= 0) return;
  if (!m_vecParagraph.empty() && para.level != kLevelFigure && para.level != kLevelTable &&
      para.id < m_vecParagraph.back().id) {
    ReportError("Critical problem while adding previous id in " + para.text);
    return;
  }
  if (para.level >= 1 && para.level <= 13 && !m_vecParagraph.empty() && m_vecParagraph.back().level == para.level &&
      m_vecParagraph.back().text.empty()) {
    m_vecParagraph.back() = para;
    return;
  }
  m_vecParagraph.push_back(para);
}

// Moves nCurStart to the next run and nEnd to its closing tag. A math run is chosen when it starts
// before the next text run; npos in nCurStart tells the caller to stop.
size_t CDocxParser::GetParaSectionStart(size_t& nCurStart, size_t& nEnd, bool& bMath) const {
  bMath = false;
  const size_t r = NextTag(nCurStart, "<w:r");
  const size_t m = FindCached("<m:r", nCurStart, m_mathRun, true);
  if (m != npos && r != npos && m < r) {
    nCurStart = m;
    nEnd = Find("</m:r>", m + 4);
    bMath = true;
  } else {
    nCurStart = r;
    nEnd = r == npos ? npos : Find("</w:r>", r + 4);
  }
  return nCurStart;
}

int CDocxParser::ExtractParagrah(size_t nTextStart, size_t nTextEnd, _tParagraph& para, unsigned paraId,
                                 bool is_txtbox) {
  // Without a given id, the start offset serves as id, which makes ids rise with document order.
  para.id = paraId != kNoIndex ? paraId : static_cast<unsigned>(nTextStart);
  std::string sValue;
  if (PropValue(nTextStart, nTextEnd, "w:line", sValue) != npos) para.line_space = atoi(sValue.c_str());
  if (PropValue(nTextStart, nTextEnd, "w:numId w:val", sValue) != npos) para.numPtr = atoi(sValue.c_str());
  para.level = 0;
  std::string sStyleId;
  const size_t nStyleQuote = PropValue(nTextStart, nTextEnd, "w:pStyle w:val", sStyleId);
  // A hit behind nTextEnd belongs to later content, so the value is discarded.
  if (nStyleQuote == npos || nStyleQuote > nTextEnd) sStyleId.clear();
  if (!sStyleId.empty()) para.level = StyleID2Level(sStyleId.c_str());
  if (para.level == 0) {
    const size_t nQuote = PropValue(nTextStart, nTextEnd, "w:outlineLvl w:val", sValue);
    // Outline values count from 0 and levels from 1: value 0 gives level 1 and value 3 gives level
    // 4. Higher values leave the paragraph at body level.
    if (nQuote != npos && nQuote <= nTextEnd && !sValue.empty() && sValue[0] >= '0' && sValue[0] <= '3') {
      para.level = sValue[0] - '0' + 1;
    }
  }
  if (is_txtbox) para.level = kLevelTextBox;

  std::string sLastPicture;
  size_t nCur = nTextStart;
  for (;;) {
    size_t nRunEnd = npos;
    bool bMath = false;
    const size_t nRun = GetParaSectionStart(nCur, nRunEnd, bMath);
    if (nRun == npos || nRun >= nTextEnd || nRunEnd == npos || nRunEnd > nTextEnd) break;
    const size_t nInside = nRun + 4;
    const size_t nPageRef = Find("PAGEREF", nInside, nRunEnd);
    if (nPageRef != npos && nPageRef < nRunEnd) {
      para.text += " . ";
      if (para.level == 0) para.level = kLevelToc;
    }
    const size_t nTab = Find("<w:tab/>", nInside, nRunEnd);
    if (nTab != npos && nTab < nRunEnd) para.text += '\t';
    // A line break inside the paragraph keeps the words on both sides apart.
    for (size_t nBreak = Find("<w:br", nInside, nRunEnd); nBreak != npos && nBreak + 5 < nRunEnd;
         nBreak = Find("<w:br", nBreak + 5, nRunEnd)) {
      const char c = m_sText[nBreak + 5];
      if (c == ' ' || c == '/' || c == '>') {
        para.text += '\n';
        break;
      }
    }
    std::string sScript;
    const size_t nScriptQuote = PropValue(nInside, nRunEnd, "w:vertAlign w:val", sScript);
    if (nScriptQuote == npos || nScriptQuote > nRunEnd) sScript.clear();
    const size_t nText = NextTag(nInside, bMath ? "<m:t" : "<w:t", nRunEnd);
    if (nText != npos && nText < nRunEnd) {
      const size_t nGt = Find(">", nText);
      const size_t nClose = nGt == npos ? npos : Find(bMath ? "</m:t>" : "</w:t>", nGt);
      if (nGt != npos && nGt < nRunEnd && nClose != npos && nClose < nRunEnd) {
        ExtractFont(nInside, nRunEnd, para, sStyleId, false);
        const std::string sRunText = m_sText.substr(nGt + 1, nClose - nGt - 1);
        if (!sRunText.empty()) {
          if (!sScript.empty()) {
            // Raised or lowered text is wrapped in a tag pair named after the attribute value, so
            // a superscript 2 stays distinct from a plain digit in the text.
            para.text += "<" + sScript + ">" + sRunText + "</" + sScript + ">";
          } else {
            para.text += sRunText;
          }
        }
      }
    }
    static const struct {
      const char* pattern;
      const char* attribute;
    } kPictures[] = {{"<v:imagedata r:id", "r:id"}, {"<a:blip r:embed", "r:embed"}};
    for (const auto& picture : kPictures) {
      const size_t nPic = Find(picture.pattern, nInside, nRunEnd);
      if (nPic == npos || nPic >= nRunEnd) continue;
      if (!para.text.empty() || para.level < 0) {
        char sMark[64];
        // The number is the index that AddFigure is about to give this figure, which ties the mark
        // in the text to the entry in m_vecFigure.
        snprintf(sMark, sizeof(sMark), "(Figure %lld)", static_cast<long long>(m_vecFigure.size()));
        para.text += sMark;
      }
      _tFigure figure;
      const size_t nQuote = PropValue(nPic, npos, picture.attribute, figure.figure_id);
      // Scanning continues from the picture reference instead of the run's end, so runs nested
      // further on in the same run are still visited.
      if (nQuote != npos) nRunEnd = nQuote;
      _tRelationInfo info;
      if (GetResInfo(figure.figure_id, info) == 1) {
        figure.figure_file = info.file;
        sLastPicture = info.file;
      } else {
        // An unresolved reference takes the file of the last picture resolved in this paragraph,
        // or stays empty if there was none.
        figure.figure_file = sLastPicture;
      }
      AddFigure(figure, para);
      break;
    }
    nCur = nRunEnd + 5;
  }
  ParagraphPostProcess(para);
  // The first paragraph of a text box group gets a figure entry without a file. The paragraph
  // itself is then appended with the text box level, so the next one in the group sees that level
  // and adds no second figure.
  if (para.level == kLevelTextBox && !m_vecParagraph.empty() && m_vecParagraph.back().level != kLevelTextBox) {
    _tFigure figure;
    AddFigure(figure, para);
  }
  return 1;
}

void CDocxParser::AddFigure(_tFigure& figure, const _tParagraph& para) {
  // Taken before the placeholder is pushed, so it is the placeholder's own index; the caption
  // distances in AddParagraph depend on that.
  figure.para_index = static_cast<unsigned>(m_vecParagraph.size());
  figure.para_id = para.id;
  m_vecFigure.push_back(figure);
  _tParagraph placeholder = para;
  placeholder.level = kLevelFigure;
  placeholder.id = static_cast<unsigned>(m_vecFigure.size() - 1);
  m_vecParagraph.push_back(placeholder);
  m_nFigureCaptionFilled = 0;
}

// Fills font and size from a run, preferring a font name that starts with a non-ASCII byte. Once
// such a name and a size are both set, later runs change nothing; until then the size is set anew
// on each call, with the style as fallback.
int CDocxParser::ExtractFont(size_t nRowStart, size_t nRowEnd, _tParagraph& para, const std::string& styleID,
                             bool bInStyle) {
  if (!para.font.empty() && static_cast<unsigned char>(para.font[0]) >= 0x80 && para.font_size > 0) return 0;
  std::string sSize;
  size_t nQuote = PropValue(nRowStart, nRowEnd, "w:sz w:val", sSize);
  if ((nQuote == npos || nQuote > nRowEnd) && !bInStyle) nQuote = PropValue(nRowStart, nRowEnd, "w:szCs w:val", sSize);
  para.font_size = (nQuote != npos && nQuote <= nRowEnd) ? atoi(sSize.c_str()) : 0;
  for (const char* sName : {"w:eastAsia", "w:ascii", "w:hAnsi"}) {
    if (!para.font.empty() && static_cast<unsigned char>(para.font[0]) >= 0x80) break;
    std::string sFont;
    const size_t nFontQuote = PropValue(nRowStart, nRowEnd, sName, sFont);
    if (nFontQuote == npos || nFontQuote > nRowEnd || sFont.empty()) continue;
    if (para.font.empty()) {
      para.font = sFont;
    } else if (static_cast<unsigned char>(sFont[0]) >= 0x80) {
      para.font = sFont;
    }
  }
  if (para.font_size == 0) {
    auto it = m_mapStyleId2Style.find(styleID);
    if (it != m_mapStyleId2Style.end()) {
      const _tParagraph& style = it->second;
      para.font_size = style.font_size;
      if (para.font.empty()) para.font = style.font;
      if (para.level == 0 && style.level > 0) para.level = style.level;
      if (para.numPtr == 0 && style.numPtr > 0) para.numPtr = style.numPtr;
    }
  }
  return 0;
}

// Strips trailing blanks, then marks a body paragraph ending in a bracketed number as a formula.
// The strip comes first because the test looks at the very last byte.
void CDocxParser::ParagraphPostProcess(_tParagraph& para) const {
  std::string& s = para.text;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  const size_t n = s.size();
  if (para.level != 0 || n < 4 || s[n - 1] != ')' || !isdigit(static_cast<unsigned char>(s[n - 2]))) return;
  const size_t nOpen = s.rfind('(');
  // The bracket group may span 9 bytes at most and must begin with a digit. A text ending in a
  // space and (3-12) passes with 6 bytes, while f(10) fails on the next test because a letter
  // precedes the bracket.
  if (nOpen == npos || n - nOpen > 9 || nOpen + 1 >= n || !isdigit(static_cast<unsigned char>(s[nOpen + 1]))) return;
  if (nOpen == 0 || s[nOpen - 1] == ' ' || s[nOpen - 1] == '\t') para.level = kLevelFormula;
}

// Reads rows, cells and paragraphs into one table. A row or cell without its end inside the
// enclosing element returns -1 or -2 before the table or its placeholder is stored.
int CDocxParser::ExtractTable(size_t nTextStart, size_t nTextEnd) {
  _tTable table;
  size_t nRow = NextTag(nTextStart, "<w:tr", nTextEnd);
  while (nRow != npos && nTextEnd != npos && nRow < nTextEnd) {
    const size_t nRowEnd = Find("</w:tr>", nRow + 6);
    if (nRowEnd == npos || nRowEnd > nTextEnd) {
      ReportError(m_sText.substr(nRow, 599));
      return -1;
    }
    std::vector<std::vector<_tParagraph>> row;
    size_t nCell = Find("<w:tc>", nRow + 6, nRowEnd);
    while (nCell != npos && nCell < nRowEnd) {
      const size_t nCellEnd = Find("</w:tc>", nCell + 6);
      if (nCellEnd == npos || nCellEnd > nRowEnd) {
        ReportError(m_sText.substr(nCell, 599));
        return -2;
      }
      std::vector<_tParagraph> cell;
      size_t nPara = NextTag(nCell + 6, "<w:p", nCellEnd);
      while (nPara != npos && nPara < nCellEnd) {
        const size_t nParaEnd = Find("</w:p>", nPara + 6);
        if (nParaEnd == npos || nParaEnd > nCellEnd) break;
        _tParagraph para;
        ExtractParagrah(nPara, nParaEnd, para, kNoIndex, false);
        // Overrides whatever level the style or text gave. Cell paragraphs live in the table, not
        // in m_vecParagraph, though a picture in a cell still puts its placeholder there, ahead of
        // the table's.
        para.level = kLevelTableCell;
        cell.push_back(para);
        nPara = NextTag(nParaEnd + 6, "<w:p", nCellEnd);
      }
      row.push_back(std::move(cell));
      nCell = Find("<w:tc>", nCellEnd + 6, nRowEnd);
    }
    table.rows.push_back(std::move(row));
    nRow = NextTag(nRowEnd + 7, "<w:tr", nTextEnd);
  }
  const size_t n = m_vecParagraph.size();
  // A first row of one cell with one paragraph containing the mark is taken as a title, given at
  // least one more row. A copy goes into the list as caption, and the row also stays in the table.
  if (table.rows.size() >= 2 && table.rows[0].size() == 1 && table.rows[0][0].size() == 1 &&
      table.rows[0][0][0].text.find(kTableMark) != npos) {
    _tParagraph caption = table.rows[0][0][0];
    caption.level = kLevelTableCaption;
    m_vecParagraph.push_back(caption);
    table.caption_index = static_cast<unsigned>(n);
  } else if (n > 0) {
    _tParagraph& last = m_vecParagraph.back();
    size_t nMark = last.text.find(kTableMark);
    if (nMark == npos) nMark = last.text.find("Table");
    // Otherwise the entry before the table can become its caption. Levels 1 and 2 and negative
    // levels are left alone, and the mark must start within the first 7 bytes or lie at most 6
    // bytes from the end.
    if ((last.level == 0 || last.level >= 3) && nMark != npos && (nMark < 7 || last.text.size() - nMark <= 6)) {
      last.level = kLevelTableCaption;
      table.caption_index = static_cast<unsigned>(n - 1);
    }
  }
  // Read after a title copy may have been pushed, so it matches the index of the placeholder added
  // below.
  table.para_index = static_cast<unsigned>(m_vecParagraph.size());
  m_vecTable.push_back(std::move(table));
  _tParagraph placeholder;
  placeholder.level = kLevelTable;
  placeholder.id = static_cast<unsigned>(m_vecTable.size() - 1);
  m_vecParagraph.push_back(placeholder);
  return 1;
}
