// HTML paragraph anchors: the converter's HTML rendering and the model's body paragraphs are walked
// side by side, and every matched HTML paragraph, heading or table cell gets an anchor named by
// the model paragraph's id; fonts are taken from span styles on the way.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DocxParser.h"
#include "base/Log.h"
#include "text/TextFilter.h"
#include "text/TextMatch.h"

namespace {
constexpr size_t npos = std::string::npos;

// The HTML between two positions as plain text, trailing blanks and line ends dropped.
std::string PlainText(const std::string& sHtml, size_t nFrom, size_t nTo) {
  // An empty or reversed range gives "", and an end beyond the text is pulled back. The buffer
  // below holds the length of the markup plus one byte, so vHtmlToText must not write more than
  // that.
  if (nFrom >= sHtml.size() || nTo <= nFrom) return "";
  if (nTo > sHtml.size()) nTo = sHtml.size();
  std::vector<char> out(nTo - nFrom + 1);
  size_t nLen = 0;
  vHtmlToText(sHtml.data() + nFrom, nTo - nFrom, out.data(), nLen);
  std::string s(out.data(), nLen);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Inserts the name attribute after the first three bytes of the start tag at nLoc and the target
// after the first ">" from there; the bytes inserted.
size_t InsertAnchor(std::string& sHtml, size_t nLoc, const std::string& sName, const std::string& sTarget) {
  // Three bytes cover "<p " as well as "<h2", so the name lands inside the tag. The search for ">"
  // starts behind the inserted name, and the returned count lets callers shift the positions they
  // still hold.
  if (nLoc + 3 > sHtml.size()) return 0;
  sHtml.insert(nLoc + 3, sName);
  size_t nInserted = sName.size();
  const size_t nGt = sHtml.find('>', nLoc + 3 + sName.size());
  if (nGt != npos) {
    sHtml.insert(nGt + 1, sTarget);
    nInserted += sTarget.size();
  }
  return nInserted;
}

}  // namespace

// Finds the nearest paragraph, table or heading from nLoc on. nType becomes 0 for a paragraph, 1
// for a table and the level plus one for a heading, so "<h2" gives 3. As npos is the largest
// size_t, a missing tag loses each comparison; when nothing is found the result is npos with nType
// 0.
size_t CDocxParser::GetParaStart(const std::string& sText, size_t nLoc, int& nType) const {
  const size_t nPara = sText.find("<p ", nLoc);
  const size_t nTable = sText.find("<table", nLoc);
  size_t nCandidate = nPara;
  nType = 0;
  if (nTable < nPara) {
    nCandidate = nTable;
    nType = 1;
  }
  // The first heading start before the candidate: an "<hr" or "<head" does not hide a later "<h2".
  for (size_t nHead = sText.find("<h", nLoc); nHead != npos && nHead < nCandidate; nHead = sText.find("<h", nHead + 2)) {
    if (nHead + 2 < sText.size() && sText[nHead + 2] >= '1' && sText[nHead + 2] <= '9') {
      nType = atoi(sText.c_str() + nHead + 2) + 1;
      return nHead;
    }
  }
  return nCandidate;
}

// Gives the position where the end tag starts, not the one behind it. An npos start is passed on,
// so the result of GetParaStart can be handed over unchecked.
size_t CDocxParser::GetParaEnd(const std::string& sText, size_t nStart, int nType) const {
  if (nStart == npos) return npos;
  const char* sEnd = nType == 0 ? "</p>" : (nType == 1 ? "</table>" : "</h");
  return sText.find(sEnd, nStart);
}

// Returns the bytes inserted and moves nEnd by as many; 0 means a bad range or no match, -4 a
// range without plain text. For figures and table cells para is the paragraph to anchor; otherwise
// it is searched for in m_vecParagraph, starting at m_nParaIndex.
int CDocxParser::SetParaId(std::string& sLine, size_t nLoc, size_t& nEnd, _tParagraph& para, bool bTableCol) {
  char sBuf[64];
  if (nLoc >= sLine.size() || nEnd > sLine.size() || nEnd <= nLoc) return 0;
  if (para.level == kLevelFigure) {
    snprintf(sBuf, sizeof(sBuf), " name=\"Figure%u\" ", para.id);
    const std::string sName = sBuf;
    const size_t nImg = sLine.find("<img", nLoc);
    if (nImg == npos || nImg >= nEnd) {
      ReportError(sName + sLine.substr(nLoc, 599));
      return 0;
    }
    snprintf(sBuf, sizeof(sBuf), "<a name=\"Figure%u\"></a>", para.id);
    const size_t nInserted = InsertAnchor(sLine, nLoc, sName, sBuf);
    nEnd += nInserted;
    return static_cast<int>(nInserted);
  }
  const std::string sPlain = PlainText(sLine, nLoc, nEnd);
  if (sPlain.empty()) return -4;
  size_t nMatchStart = 0;
  _tParagraph* pMatched = nullptr;
  if (bTableCol) {
    // The cell's position has already chosen para, so the text only confirms it. An empty model
    // text passes when numPtr is above 0, and the rendered text then replaces it.
    if (StrMatch(para.text.c_str(), sPlain.c_str(), nMatchStart, 10) || (para.text.empty() && para.numPtr > 0)) {
      pMatched = &para;
      if (para.numPtr > 0) para.text = sPlain;
      GetHtmlFont(sLine, nLoc, nEnd, para);
    }
  } else {
    const size_t nFirst = m_nParaIndex < 0 ? 0 : static_cast<size_t>(m_nParaIndex);
    // At most 50 paragraphs are tried: with the index at 120, those from 120 to 169. A match moves
    // the index behind itself, which keeps both sides in the same order; without a match it stays,
    // so one unmatched HTML paragraph does not use up model paragraphs.
    for (size_t k = nFirst; k < nFirst + 50 && k < m_vecParagraph.size(); ++k) {
      _tParagraph& candidate = m_vecParagraph[k];
      if (!StrMatch(candidate.text.c_str(), sPlain.c_str(), nMatchStart, 10)) continue;
      GetHtmlFont(sLine, nLoc, nEnd, candidate);
      if (candidate.numPtr >= 1) candidate.text = sPlain;
      pMatched = &candidate;
      m_nParaIndex = static_cast<int>(k + 1);
      break;
    }
  }
  if (pMatched == nullptr) return 0;
  // The leading blanks separate the attribute from a tag such as "<h2". The id is written as eight
  // hexadecimal digits, 0x1A2B as 00001A2B, and must read the same in both strings.
  snprintf(sBuf, sizeof(sBuf), "   name=\"%08X\" ", pMatched->id);
  const std::string sName = sBuf;
  snprintf(sBuf, sizeof(sBuf), "<a name=\"%08X\"></a>", pMatched->id);
  const size_t nInserted = InsertAnchor(sLine, nLoc, sName, sBuf);
  nEnd += nInserted;
  return static_cast<int>(nInserted);
}

// Fills in the font name and size from the styles before the first "</span>". Returns 2 when that
// end tag is missing or lies behind nEnd, else 1. A name starting with a non-ASCII byte is
// preferred: it replaces an ASCII one and ends the search, while an ASCII name is only taken when
// there is none yet.
int CDocxParser::GetHtmlFont(const std::string& sLine, size_t nLoc, size_t& nEnd, _tParagraph& para) const {
  if (!para.font.empty() && static_cast<unsigned char>(para.font[0]) >= 0x80 && para.font_size > 0) return 1;
  const size_t nSpanEnd = sLine.find("</span>", nLoc);
  if (nSpanEnd == npos || nSpanEnd > nEnd) return 2;
  for (int nPass = 0; nPass < 2; ++nPass) {
    const bool bFamily = nPass == 0;
    if (!bFamily && para.font_size >= 1) break;
    const std::string sKey = bFamily ? "font-family:" : "font-size:";
    size_t nPos = sLine.find(sKey, nLoc);
    while (nPos != npos && nPos < nSpanEnd) {
      size_t nValue = nPos + sKey.size();
      // The value must be followed by an apostrophe no later than the span's end, otherwise it is
      // passed over. It ends at the earliest of apostrophe, semicolon, quote or blank, the last
      // two counting only from the sixth byte on.
      const size_t nApos = sLine.find('\'', nValue);
      size_t nNext = nValue;
      if (nApos != npos && nApos <= nSpanEnd) {
        while (nValue < nApos && (sLine[nValue] == '\r' || sLine[nValue] == '\n' || sLine[nValue] == '"' ||
                                  sLine[nValue] == ' ')) {
          ++nValue;
        }
        size_t nValueEnd = nApos;
        const size_t nSemi = sLine.find(';', nValue);
        if (nSemi < nValueEnd) nValueEnd = nSemi;
        const size_t nQuote = sLine.find('"', nValue + 5);
        if (nQuote < nValueEnd) nValueEnd = nQuote;
        const size_t nBlank = sLine.find(' ', nValue + 5);
        if (nBlank < nValueEnd) nValueEnd = nBlank;
        const std::string sValue = sLine.substr(nValue, nValueEnd - nValue);
        nNext = nValueEnd;
        if (bFamily) {
          // A value starting with "&" is an undecoded reference, not a name.
          if (!sValue.empty() && sValue[0] != '&') {
            if (para.font.empty()) {
              para.font = sValue;
            } else if (sValue != para.font && static_cast<unsigned char>(sValue[0]) >= 0x80 &&
                       static_cast<unsigned char>(para.font[0]) < 0x80) {
              para.font = sValue;
            }
          }
        } else if (!sValue.empty()) {
          // The size is stored doubled: "10.5pt" gives 21, since atof stops at the "p".
          para.font_size = static_cast<int>(atof(sValue.c_str()) * 2);
        }
      }
      if (!bFamily) break;
      if (!para.font.empty() && static_cast<unsigned char>(para.font[0]) >= 0x80) break;
      nPos = sLine.find(sKey, nNext > nPos ? nNext : nPos + 1);
    }
  }
  return 1;
}

// Anchors the cells of one rendered table against the model table at m_nTableIndex, pairing rows
// from the top by number. Returns where "</table>" stands after the insertions, or npos when there
// is none.
size_t CDocxParser::SetTable(std::string& sText, size_t nLoc) {
  size_t nTableEnd = sText.find("</table>", nLoc);
  if (nTableEnd == npos) return npos;
  // A rendering with more tables than the model (or a model read back from a damaged structure
  // document) has no model table here: nothing is anchored.
  if (m_nTableIndex < 0 || static_cast<size_t>(m_nTableIndex) >= m_vecTable.size()) return nTableEnd;
  _tTable& table = m_vecTable[m_nTableIndex];
  bool bUsed = false;
  size_t nRow = sText.find("<tr", nLoc);
  for (size_t r = 0; nRow != npos && nRow < nTableEnd && r < table.rows.size(); ++r) {
    size_t nRowEnd = sText.find("</tr>", nRow);
    if (nRowEnd == npos) break;
    auto& modelRow = table.rows[r];
    // Collected cells: the positions of their paragraphs.
    std::vector<std::vector<std::pair<size_t, size_t>>> cells;
    size_t nCell = sText.find("<td ", nRow);
    // Collecting no more cells than the model row has keeps the subtraction for nOffset from
    // wrapping around.
    while (nCell != npos && nCell < nRowEnd && cells.size() < modelRow.size()) {
      const size_t nCellEnd = sText.find("</td>", nCell);
      if (nCellEnd == npos) break;
      size_t nPara = sText.find("<p ", nCell);
      // A cell without a "<p " is reported and not collected, so it takes no part in the
      // alignment.
      if (nPara == npos || nPara >= nCellEnd) {
        ReportError(sText.substr(nCell, 599));
        nCell = sText.find("<td ", nCellEnd);
        continue;
      }
      std::vector<std::pair<size_t, size_t>> paras;
      while (nPara != npos && nPara < nCellEnd) {
        const size_t nParaEnd = sText.find("</p>", nPara);
        if (nParaEnd == npos || nParaEnd > nCellEnd) break;
        paras.emplace_back(nPara, nParaEnd);
        nPara = sText.find("<p ", nParaEnd);
      }
      cells.push_back(std::move(paras));
      nCell = sText.find("<td ", nCellEnd);
    }
    // Cells align from the right; anchoring runs backwards so that no insertion moves a position
    // still to be used.
    const size_t nOffset = modelRow.size() - cells.size();
    for (size_t i = cells.size(); i-- > 0;) {
      // With 4 model cells and 3 collected ones nOffset is 1, and collected cell 0 meets model
      // cell 1.
      auto& modelCell = modelRow[nOffset + i];
      const size_t nParas = std::min(cells[i].size(), modelCell.size());
      for (size_t j = nParas; j-- > 0;) {
        // SetParaId moves the end it is given, so it gets a copy.
        size_t nEnd = cells[i][j].second;
        const int nInserted = SetParaId(sText, cells[i][j].first, nEnd, modelCell[j], true);
        if (nInserted > 0) {
          bUsed = true;
          // The row's end moves with each insertion; otherwise the search for the next "<tr" would
          // start too early.
          nRowEnd += static_cast<size_t>(nInserted);
        }
      }
    }
    // The insertions have moved the table's end as well, so it is looked up again before the loop
    // tests it.
    nTableEnd = sText.find("</table>", nRow);
    if (nTableEnd == npos) return npos;
    nRow = sText.find("<tr", nRowEnd);
  }
  // The index advances only when something was anchored, so a rendered table without a match
  // leaves the model table to the next one.
  if (bUsed) ++m_nTableIndex;
  return nTableEnd;
}
