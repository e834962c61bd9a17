// HTML pages: the converter's rendering of a document is anchored to the model, image sources get
// the URL prefix, the body is cut into pages of about 100 KB at section and paragraph starts, and
// every paragraph gets its page number. Pages are written as files of their own with a link row.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>

#include "DocText.h"
#include "DocxParser.h"
#include "WorkFolder.h"
#include "base/IconvConvert.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "text/LineCut.h"

using namespace doctext;

namespace {
constexpr size_t npos = std::string::npos;
// Counted in bytes of the UTF-8 HTML. It is both the size from which a section is split and the
// distance PageFurtherSegment moves ahead before it looks for a cut.
constexpr size_t kPageSize = 102400;
// The text every paragraph anchor of an id below 0x10000000 holds.
const char* const kAnchor = "  name=\"0";
const char* const kSection = "<div class=WordSection";

// The search resumes behind the inserted text, so an sTo that contains sFrom is not replaced
// again. sFrom must not be empty, since an empty string matches at every position.
void ReplaceAll(std::string& s, const std::string& sFrom, const std::string& sTo) {
  for (size_t nPos = s.find(sFrom); nPos != npos; nPos = s.find(sFrom, nPos + sTo.size())) s.replace(nPos, sFrom.size(), sTo);
}

// The id an anchor at nAnchor names; 0 when it does not read as hexadecimal.
unsigned AnchorId(const std::string& s, size_t nAnchor) {
  // The 0 that ends kAnchor is already the first digit of the value, so parsing starts on it: an
  // anchor value of 0000001A gives 26.
  const size_t nValue = nAnchor + 8;  // after `  name="`
  if (nValue >= s.size()) return 0;
  char* pEnd = nullptr;
  const unsigned long n = strtoul(s.c_str() + nValue, &pEnd, 16);
  // Text without hexadecimal digits and values beyond 32 bits both give 0, which the page code
  // treats as an unreadable id.
  if (pEnd == s.c_str() + nValue || n > 0xFFFFFFFFul) return 0;
  return static_cast<unsigned>(n);
}

// Text for a double-quoted HTML attribute.
std::string AttributeText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string CDocxParser::OutputFolder() const { return ParentFolder(m_sPath); }

// Walks the HTML blocks and m_vecParagraph side by side to set the anchors, then prefixes the
// image sources and cuts the pages. The model must be filled before. Returns -1 when the HTML is
// missing or empty, otherwise 1, even if the walk stopped early.
int CDocxParser::GenerateDocHtm(const char* sURLPrefix) {
  const std::string sFile = !m_sHtmlSource.empty() ? m_sHtmlSource : OutputFolder() + "/" + m_sFilename + ".htm";
  const std::string sBytes = ReadBytes(sFile);
  if (sBytes.empty()) {
    ReportError("Failed Read File " + sFile);
    return -1;
  }
  ANSIToUTF8(sBytes.c_str(), m_sHtmlText);
  // The bytes are UTF-8 from here on, so the charset the page declares has to change with them.
  ReplaceAll(m_sHtmlText, "charset=gb2312", "charset=utf-8");

  size_t nPos = m_sHtmlText.find("<body");
  m_nParaIndex = 0;
  m_nTableIndex = 0;
  const size_t nParas = m_vecParagraph.size();
  while (nPos != npos && static_cast<size_t>(m_nParaIndex) < nParas && nPos < m_sHtmlText.size()) {
    _tParagraph& cur = m_vecParagraph[m_nParaIndex];
    // A text box entry is passed over without using up an HTML block, so nPos stays where it is.
    if (cur.level == kLevelTextBox) {
      ++m_nParaIndex;
      continue;
    }
    int nType = 0;
    const size_t nStart = GetParaStart(m_sHtmlText, nPos, nType);
    size_t nEnd = GetParaEnd(m_sHtmlText, nStart, nType);
    if (nEnd == npos) break;
    // A figure entry and the entry after it belong to the same HTML block, so both ids are set on
    // it.
    if (cur.level == kLevelFigure) {
      SetParaId(m_sHtmlText, nStart, nEnd, cur, false);
      ++m_nParaIndex;
      if (static_cast<size_t>(m_nParaIndex) < nParas) {
        SetParaId(m_sHtmlText, nStart, nEnd, m_vecParagraph[m_nParaIndex], false);
      }
    } else if (nType == 1 && (cur.level == kLevelTable || cur.level == kLevelTableCaption)) {
      // Entries between a caption and its table are passed over, so that SetTable starts with
      // m_nParaIndex on the table entry.
      while (static_cast<size_t>(m_nParaIndex) < nParas && m_vecParagraph[m_nParaIndex].level != kLevelTable) {
        ++m_nParaIndex;
      }
      nEnd = SetTable(m_sHtmlText, nStart);
      if (nEnd == npos) break;
    } else if (nType != 1) {
      SetParaId(m_sHtmlText, nStart, nEnd, cur, false);
    }
    // A block of type 1 that meets neither a table nor a table caption entry is skipped: the HTML
    // moves on while the entry waits for the next block.
    nPos = nEnd;
    while (nPos < m_sHtmlText.size() && (m_sHtmlText[nPos] == '\r' || m_sHtmlText[nPos] == '\n')) ++nPos;
  }

  std::string sPrefix = sURLPrefix != nullptr ? sURLPrefix : "";
  if (!sPrefix.empty()) {
    if (sPrefix.size() >= 2 && sPrefix.back() != '/' && sPrefix.back() != '\\') sPrefix += '/';
    // The caller's prefix lands inside an attribute value: it is written as attribute text.
    sPrefix = AttributeText(sPrefix);
    // This has to happen before PageSegment, which copies the pages out of m_sHtmlText. The script
    // links it adds to the head come later and so keep their relative paths.
    for (size_t nSrc = m_sHtmlText.find("src=\""); nSrc != npos; nSrc = m_sHtmlText.find("src=\"", nSrc + 5)) {
      if (nSrc < 2) continue;
      const char c = m_sHtmlText[nSrc - 1];
      // White space must stand before src, so an attribute whose name merely ends in it, such as
      // data-src, is left alone.
      if (c != ' ' && c != '\n' && c != '\r') continue;
      m_sHtmlText.insert(nSrc + 5, sPrefix);
      // Moves past the inserted prefix, so that a src inside it could not match again.
      nSrc += sPrefix.size();
    }
  }
  PageSegment();
  return 1;
}

// Fills two parallel lists, the HTML of each page and the paragraph id it starts with. The ids
// never decrease, which GetPageNum relies on. Everything up to the end of the body tag goes to
// m_sHtmlPrefix, which OutputHtmlOnePage puts before each page.
int CDocxParser::PageSegment() {
  m_vecPageParaID.clear();
  m_vecHtmlText.clear();
  std::string& html = m_sHtmlText;
  const size_t nBody = html.find("<body");
  const size_t nBodyGt = nBody == npos ? npos : html.find('>', nBody);
  if (nBodyGt != npos) {
    m_sHtmlPrefix = html.substr(0, nBodyGt + 1);
    const size_t nHead = m_sHtmlPrefix.find("<head>");
    if (nHead != npos) {
      static const char* const kLinks[] = {
          "<link href=\"css/3.3.2bootatrap.min.css\" rel=\"stylesheet\">",
          "<link href=\"css/commen.css\" rel=\"stylesheet\">",
          "<link href=\"css/error correction result5.css\" rel=\"stylesheet\">",
          "<link href=\"css/left_nav4.css\" rel=\"stylesheet\">",
          "<script type=\"text/javascript\" src=\"js/left_nav3.js\" charset=\"UTF-8\"></script>",
          "<script type=\"text/javascript\" src=\"js/jquery-1.11.3.min.js\" charset=\"UTF-8\"></script>",
          "<script type=\"text/javascript\" src=\"js/3.3.2bootstrap.min.js\"></script>",
      };
      std::string sLinks;
      for (const char* sLink : kLinks) sLinks += std::string("\r\n") + sLink;
      m_sHtmlPrefix.insert(nHead + 6, sLinks);
    }
    const size_t nSpan = m_sHtmlPrefix.find("span.");
    if (nSpan != npos) {
      // The rules for tracked insertions and deletions go in front of the first span rule, which
      // places them inside the style block. A head without a span rule gets none.
      m_sHtmlPrefix.insert(nSpan,
                           "\r\nspan.msoIns\r\n\t\t\t\t\t{mso-style-name:\"\";\r\n\t\t\t\t\ttext-decoration:underline;\r\n\t"
                           "color:teal;}\r\n\t\t\t\t\r\nspan.msoDel\r\n\t\t\t\t\t{mso-style-name:\"\";\r\n\t\t\t\t\t"
                           "text-decoration:line-through;\r\n\tcolor:red;}\r\n");
    }
  }
  // Without a body there are no pages, and OutputHtmlOnePage then falls back to the whole file.
  if (nBody == npos) return 1;
  const size_t nComments = html.find("<hr class=msocomoff", nBody);
  if (nComments != npos) {
    // html refers to m_sHtmlText, so the comment list also disappears from what OutputHtmlFile
    // writes. The closing tags are put back because the cut removes them and the search below
    // needs the end of the body.
    html.resize(nComments);
    html += "\r\n</div>\r\n</body>\r\n</html>";
  }
  size_t nBodyEnd = html.find("</body>", nBody);
  if (nBodyEnd == npos) nBodyEnd = html.size();
  bool bException = false;
  unsigned nLastId = 0;
  size_t nFailedBegin = npos;
  size_t nSection = nBodyGt == npos ? npos : html.find(kSection, nBodyGt);
  while (nSection != npos && nSection < nBodyEnd) {
    const size_t nGt = html.find('>', nSection);
    if (nGt == npos || nGt >= nBodyEnd) break;
    // A section that starts within 1024 bytes of this one's tag opens no page of its own and stays
    // part of this page.
    size_t nNext = html.find(kSection, nGt + 10);
    while (nNext != npos && nNext < nBodyEnd && nNext - nGt <= 1024) nNext = html.find(kSection, nNext + 10);
    const size_t nEnd = (nNext != npos && nNext < nBodyEnd) ? nNext : nBodyEnd;
    const size_t nSize = nEnd - nGt - 1;
    if (nSize <= kPageSize - 1) {
      const size_t nAnchor = html.find(kAnchor, nGt);
      const unsigned nId = (nAnchor != npos && nAnchor < nEnd) ? AnchorId(html, nAnchor) : 0;
      if (nId != 0) nLastId = nId;
      // A page needs a readable first id that is not below the start of the page before. Otherwise
      // the cutting by sections ends here and the remaining body is kept together.
      if (nId == 0 || (!m_vecPageParaID.empty() && nId < m_vecPageParaID.back())) {
        bException = true;
        nFailedBegin = nGt + 1;
        break;
      }
      m_vecHtmlText.push_back(html.substr(nGt + 1, nSize));
      m_vecPageParaID.push_back(nId);
    } else {
      // Adds its pages to the same two lists, so the last id has to be read back from them.
      PageFurtherSegment(html.substr(nGt + 1, nSize));
      if (!m_vecPageParaID.empty()) nLastId = m_vecPageParaID.back();
    }
    if (nEnd == nBodyEnd) break;
    nSection = nEnd;
  }
  if (bException) {
    // The rest of the body becomes one last page; its start never goes below the page before.
    unsigned nId = nLastId;
    if (!m_vecPageParaID.empty() && nId < m_vecPageParaID.back()) nId = m_vecPageParaID.back();
    m_vecHtmlText.push_back(html.substr(nFailedBegin, nBodyEnd - nFailedBegin));
    m_vecPageParaID.push_back(nId);
  }

  size_t nCounter = 0;
  const size_t nPages = m_vecPageParaID.size();
  for (_tParagraph& para : m_vecParagraph) {
    if (para.level == kLevelTable) {
      // The id of a table entry is its position in m_vecTable, not a paragraph id, so it must not
      // be compared with the page starts. The cells take the page reached so far.
      if (para.id < m_vecTable.size()) {
        for (auto& row : m_vecTable[para.id].rows) {
          for (auto& cell : row) {
            for (_tParagraph& cellPara : cell) cellPara.page_num = static_cast<int>(nCounter);
          }
        }
      }
    } else if (para.level == kLevelFigure) {
      para.page_num = static_cast<int>(nCounter);
    } else {
      // With page starts 1, 40 and 90, paragraph 39 is on page 0, 40 and 89 on page 1, and 90 on
      // page 2. The first page also takes ids below its start, and the last one has no upper
      // bound.
      const bool bOnPage = nCounter < nPages && (nCounter == 0 || para.id >= m_vecPageParaID[nCounter]) &&
                           (nCounter + 1 == nPages || para.id < m_vecPageParaID[nCounter + 1]);
      if (!bOnPage) ++nCounter;
      para.page_num = static_cast<int>(nCounter);
    }
  }
  return 1;
}

// Splits one oversized section in two passes: the first collects cut positions, the second turns
// the pieces between them into pages. At least one page is added in each case.
int CDocxParser::PageFurtherSegment(const std::string& page_text) {
  const size_t nLen = page_text.size();
  std::vector<size_t> vecCuts;
  size_t nPos = 0;
  size_t nLastCut = 0;
  while (nPos < nLen) {
    // Plain case: from 0 the search begins at 102400. If the tag of the anchor found opens at
    // 102480, the cut goes there and the next search begins at 204880.
    const size_t nAnchor = page_text.find(kAnchor, nPos + kPageSize);
    if (nAnchor == npos) break;
    size_t nPoint = npos;
    bool bStop = false;
    static const struct {
      const char* open;
      const char* close;
    } kBlocks[] = {{"<div", "</div>"}, {"<table", "</table>"}};
    bool bBlock = false;
    for (const auto& block : kBlocks) {
      if (!IsInRange(page_text, block.open, block.close, nAnchor)) continue;
      bBlock = true;
      // An anchor inside a div or table must not split it. The cut goes back to the last paragraph
      // anchor before the block, so that paragraph moves to the new page together with the block.
      const size_t nOpen = page_text.rfind(block.open, nAnchor);
      const size_t nPrev = nOpen == npos || nOpen == 0 ? npos : page_text.rfind(kAnchor, nOpen - 1);
      if (nPrev == npos) {
        // With no anchor ahead of the block there is nowhere to cut. The search ends and the
        // remaining text becomes the last piece.
        bStop = true;
        break;
      }
      const size_t nLt = page_text.rfind('<', nPrev);
      nPoint = nLt == npos ? 0 : nLt;
      if (nLt != npos && nLt > nLastCut) {
        vecCuts.push_back(nLt);
        const size_t nClose = page_text.find(block.close, nLt);
        if (nClose != npos) {
          // A second cut right after the closing tag ends the page that holds the block.
          nPoint = nClose + strlen(block.close);
          vecCuts.push_back(nPoint);
          nLastCut = nPoint;
        } else {
          nLastCut = nLt;
        }
      }
      break;
    }
    if (bStop) break;
    if (!bBlock) {
      const size_t nLt = page_text.rfind('<', nAnchor);
      nPoint = nLt == npos ? 0 : nLt;
      if (nLt != npos && nLt > nLastCut) {
        vecCuts.push_back(nLt);
        nLastCut = nLt;
      }
    }
    const size_t nOldPos = nPos;
    if (nPoint < nLastCut) {
      nLastCut += kPageSize;
      nPos = nLastCut;
    } else {
      nPos = nPoint;
      nLastCut += 1;
    }
    // Every round moves on, whatever the markup: a point behind the search start jumps a page.
    if (nPos <= nOldPos) {
      nLastCut = std::max(nLastCut, nOldPos) + kPageSize;
      nPos = nLastCut;
    }
  }
  // The end of the text counts as a cut, so the last piece is handled like the others.
  vecCuts.push_back(nLen);

  const size_t nPagesBefore = m_vecPageParaID.size();
  unsigned nLastId = 0;
  nPos = 0;
  for (size_t nCut : vecCuts) {
    // nPos moves only when a page is made, so a refused piece runs into the next one. With cuts at
    // 100, 200 and 300 and no anchor between 100 and 200, the pages are 0 to 100 and 100 to 300.
    if (nCut <= nPos || nCut > nLen) continue;
    const size_t nAnchor = page_text.find(kAnchor, nPos);
    if (nAnchor == npos || nAnchor > nCut) continue;
    const unsigned nId = AnchorId(page_text, nAnchor);
    if (nId != 0) nLastId = nId;
    if (nId == 0 || (!m_vecPageParaID.empty() && nId < m_vecPageParaID.back())) continue;
    m_vecHtmlText.push_back(page_text.substr(nPos, nCut - nPos));
    m_vecPageParaID.push_back(nId);
    nPos = nCut;
  }
  if (m_vecPageParaID.size() == nPagesBefore) {
    // When no piece qualified, the whole section becomes one page. Its id is raised to the
    // previous page's start if necessary, to keep the list in order.
    if (!m_vecPageParaID.empty() && nLastId < m_vecPageParaID.back()) nLastId = m_vecPageParaID.back();
    m_vecHtmlText.push_back(page_text);
    m_vecPageParaID.push_back(nLastId);
  } else if (nPos < nLen) {
    // The tail after the last cut that made a page stays on that page.
    m_vecHtmlText.back() += page_text.substr(nPos);
  }
  return 1;
}

// An index outside the page list writes the whole document instead. The returned pointer refers to
// m_sResult and holds only until the next call that changes it; nullptr means that writing failed.
const char* CDocxParser::OutputHtmlOnePage(int page_num) {
  if (page_num < 0 || static_cast<size_t>(page_num) >= m_vecHtmlText.size()) return OutputHtmlFile();
  const std::string sFile = OutputFolder() + "/" + m_sFilename + "_" + std::to_string(page_num) + ".htm";
  std::string sData = "\xEF\xBB\xBF" + m_sHtmlPrefix + m_vecHtmlText[page_num];
  const int nCount = static_cast<int>(m_vecHtmlText.size());
  if (m_vecPageParaID.size() > 1) {
    const std::string sName = AttributeText(ToUtf8Name(m_sFilename));
    // Holds only the fixed text and the numbers, at most 47 characters even with ten-digit
    // numbers. The file name has no such bound and is appended outside the buffer.
    char sBuf[64];
    sData += "<div class=\"page_normal\">";
    if (page_num > 0) {
      snprintf(sBuf, sizeof(sBuf), "_%d.htm\" class=\"page_prev\">&lt;</a>", page_num - 1);
      sData += "<a href=\"" + sName + sBuf;
    }
    int nFirst = page_num - 5;
    // Of 30 pages, page index 12 shows the links 8 to 17, index 2 shows 1 to 10, and index 27
    // shows 21 to 30. File names count from 0 and the visible numbers from 1.
    if (nCount < page_num + 10) nFirst = nCount - 10;
    if (nFirst < 0) nFirst = 0;
    for (int i = nFirst; i < nCount && (i < page_num + 5 || (page_num <= 5 && i <= 9)); ++i) {
      if (i == page_num) {
        snprintf(sBuf, sizeof(sBuf), "<a href=\"#\" class=\"page_current\">%d</a>", page_num + 1);
        sData += sBuf;
      } else {
        snprintf(sBuf, sizeof(sBuf), "_%d.htm\">%d</a>", i, i + 1);
        sData += "<a href=\"" + sName + sBuf;
      }
    }
    if (page_num + 1 < nCount) {
      snprintf(sBuf, sizeof(sBuf), "_%d.htm\" class=\"page_next\">&gt;</a>", page_num + 1);
      sData += "<a href=\"" + sName + sBuf;
    }
    sData += "</div>\r\n";
  }
  sData += "</body>\r\n</html>\r\n";
  if (!WriteOutput(sFile, sData, "Failed writing file ")) return nullptr;
  m_sResult = sFile;
  return m_sResult.c_str();
}

const char* CDocxParser::OutputHtmlPages() {
  const char* sFirst = OutputHtmlOnePage(0);
  if (sFirst == nullptr) return nullptr;
  // sFirst points into m_sResult, which each further page overwrites, so the first path has to be
  // copied before the loop. A later page that cannot be written is reported but does not change
  // the result.
  const std::string sKept = sFirst;
  for (size_t i = 1; i < m_vecPageParaID.size(); ++i) OutputHtmlOnePage(static_cast<int>(i));
  m_sResult = sKept;
  return m_sResult.c_str();
}

const char* CDocxParser::OutputHtmlFile() {
  const std::string sFile = OutputFolder() + "/" + m_sFilename + ".htm";
  if (m_sHtmlText.empty()) {
    ReportError("No HTML rendering of the document to write to " + sFile);
    return nullptr;
  }
  // An imported page.htm is the user's file: its rendering never replaces it.
  struct stat stTarget, stSource;
  // Device and inode are compared instead of paths, so the same file reached through a link is
  // recognised too. If the target does not exist yet, stat fails and writing goes ahead.
  if (!m_sImportSource.empty() && stat(sFile.c_str(), &stTarget) == 0 && stat(m_sImportSource.c_str(), &stSource) == 0 &&
      stTarget.st_dev == stSource.st_dev && stTarget.st_ino == stSource.st_ino) {
    ReportError("Not written over the imported file " + sFile);
    return nullptr;
  }
  if (!WriteOutput(sFile, "\xEF\xBB\xBF" + m_sHtmlText, "Failed writing file ")) return nullptr;
  m_sResult = sFile;
  return m_sResult.c_str();
}

// Returns the number of bytes read, 0 on failure. The single file is preferred; the numbered pages
// are looked for only if it does not exist.
size_t CDocxParser::InputHtmlFile() {
  const std::string sFile = OutputFolder() + "/" + m_sFilename + ".htm";
  m_sHtmlText.clear();
  struct stat st;
  if (stat(sFile.c_str(), &st) != 0) {
    // The rendering as pages (OutputHtmlPages, a text import): "<name>_0.htm", "<name>_1.htm", ...
    // read back in order.
    for (int nPage = 0;; ++nPage) {
      const std::string sPage = OutputFolder() + "/" + m_sFilename + "_" + std::to_string(nPage) + ".htm";
      if (stat(sPage.c_str(), &st) != 0) break;
      std::string sText;
      // An empty or unreadable page ends the series, and the text collected so far is kept.
      if (ReadFile(sPage.c_str(), sText) == 0) break;
      m_sHtmlText += sText;
    }
    if (!m_sHtmlText.empty()) return m_sHtmlText.size();
  }
  if (ReadFile(sFile.c_str(), m_sHtmlText) == 0) ReportError("Failed reading file " + sFile);
  return m_sHtmlText.size();
}

// Finds the last page that starts at or before nParaID. With starts 1, 40, 40 and 90, id 40 gives
// page 2, the later of the equal ones. Ids before the first start give 0, as does an empty list.
int CDocxParser::GetPageNum(unsigned nParaID) const {
  int nPage = 0;
  for (size_t i = 0; i < m_vecPageParaID.size(); ++i) {
    if (m_vecPageParaID[i] > nParaID) break;
    nPage = static_cast<int>(i);
  }
  return nPage;
}

bool CDocxParser::WriteOutput(const std::string& sFile, const std::string& sData, const char* sMessage) {
  if (SaveFile(sFile, sData)) return true;
  ReportError(sMessage + sFile);
  return false;
}
