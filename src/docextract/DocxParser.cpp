/*
 * Opens a DOCX package and reads its XML parts by searching for text patterns, without building an
 * XML tree. The searches work on m_sText; a method that reads another part swaps it in with
 * SwapText and swaps the previous text back when done. ReadDocx has to succeed before any part can
 * be read. GetDocxText runs the whole path: it opens the package, lets ParseStruct build the
 * paragraph and table model, and has GetText flatten it into m_sResult. The pointers returned by
 * the text methods refer to that member and hold only until it changes.
 */
#include "DocxParser.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "DocText.h"
#include "base/Log.h"
#include "base/PathUtil.h"

// GetTypeId returns positions in this list, so changing the order changes the type numbers stored
// in m_mapId2Res.
CDocxParser::CDocxParser()
    : m_vecTypes{"comments", "endnotes", "fontTable", "footer", "footnotes", "header",
                 "image",    "numbering", "oleObject", "settings", "styles"} {}

// Finds a match that begins at or after nFrom and before nLimit; it may end beyond the limit. A
// start of npos gives npos, so a failed search can be passed on unchecked.
size_t CDocxParser::Find(const char* sPattern, size_t nFrom, size_t nLimit) const {
  if (nFrom == std::string::npos || nFrom > m_sText.size()) return std::string::npos;
  const size_t nLen = strlen(sPattern);
  // When the pattern no longer fits between the limit and the end of the text, no match can begin
  // at or after the limit, and the plain search gives the same answer.
  if (nLimit == std::string::npos || nLimit + nLen > m_sText.size()) return m_sText.find(sPattern, nFrom);
  if (nLimit <= nFrom) return std::string::npos;
  // Only matches that begin before the limit: the search ends with the last such match's end.
  const std::string_view range(m_sText.data(), nLimit - 1 + nLen);
  return range.find(sPattern, nFrom);
}

// The character after the name must be a space or a closing bracket, so a search for w:p does not
// stop at w:pPr.
size_t CDocxParser::NextTag(size_t nFrom, const char* sTag, size_t nLimit) const {
  const size_t nLen = strlen(sTag);
  for (size_t nPos = Find(sTag, nFrom, nLimit); nPos != std::string::npos; nPos = Find(sTag, nPos + 1, nLimit)) {
    const size_t nAfter = nPos + nLen;
    if (nAfter < m_sText.size() && (m_sText[nAfter] == ' ' || m_sText[nAfter] == '>')) return nPos;
  }
  return std::string::npos;
}

// Exchanges the buffers without copying, so a second call with the same string restores the former
// text. The caches hold offsets into the old text and have to be emptied with each swap.
void CDocxParser::SwapText(std::string& sText) {
  m_sText.swap(sText);
  m_boxStart = m_boxEnd = m_mathRun = m_tableStart = SearchCache();
}

// A search from 100 that found 500 proves that nothing lies between, so a start at 300 also gets
// 500, while 501 searches anew. The pattern and bTag are not stored, so each cache must serve one
// fixed pair of them.
size_t CDocxParser::FindCached(const char* sPattern, size_t nFrom, SearchCache& cache, bool bTag) const {
  if (nFrom == std::string::npos) return std::string::npos;
  if (cache.from != std::string::npos && nFrom >= cache.from && (cache.pos == std::string::npos || nFrom <= cache.pos)) {
    return cache.pos;
  }
  cache.from = nFrom;
  cache.pos = bTag ? NextTag(nFrom, sPattern) : Find(sPattern, nFrom);
  return cache.pos;
}

// Returns the position of the closing quote, or npos with sVal empty. sName may join element and
// attribute, as in w:name w:val, which then matches only if that attribute comes directly after
// the element name.
size_t CDocxParser::PropValue(size_t nFrom, size_t nLimit, const char* sName, std::string& sVal) const {
  sVal.clear();
  const std::string sKey = std::string(sName) + "=\"";
  const size_t nPos = Find(sKey.c_str(), nFrom, nLimit);
  if (nPos == std::string::npos || (nLimit != std::string::npos && nPos >= nLimit)) return std::string::npos;
  const size_t nValue = nPos + sKey.size();
  const size_t nQuote = m_sText.find('"', nValue);
  if (nQuote == std::string::npos) return std::string::npos;
  sVal = m_sText.substr(nValue, nQuote - nValue);
  return nQuote;
}

bool CDocxParser::ReadPartText(const std::string& sPart, std::string& sText, const char* sMessage) {
  if (m_bPackageOpen && m_package.ReadPart(sPart, sText)) return true;
  ReportError(std::string(sMessage) + m_sPath + "/" + sPart);
  return false;
}

void CDocxParser::Reset() {
  m_mapId2Res.clear();
  m_vecContentStruct.clear();
  m_vecDocStruct.clear();
  m_mapParaId2Index.clear();
  m_vecFigure.clear();
  m_vecParagraph.clear();
  m_vecTable.clear();
  m_nFigureCaptionFilled = 1;
}

// The package counts as closed until Open succeeds, so ReadPartText fails cleanly after an error.
// Returns 1, or -2 when the package cannot be opened.
int CDocxParser::ReadDocx(const char* sFilenameO) {
  Reset();
  m_bPackageOpen = false;
  m_sHtmlSource.clear();
  std::string sFolder, sExt;
  GetPathFile(sFilenameO, sFolder, m_sFilename, sExt);
  m_sPath = sFolder + "/" + m_sFilename + "_unzip";
  if (!m_package.Open(sFilenameO)) {
    ReportError(std::string("Error unzip ") + sFilenameO + " to path " + m_sPath);
    return -2;
  }
  m_bPackageOpen = true;
  return 1;
}

// A null name or a failed opening gives an empty string, not a null pointer.
const char* CDocxParser::GetDocxText(const char* sDocxFilename) {
  m_sResult.clear();
  if (sDocxFilename == nullptr || ReadDocx(sDocxFilename) != 1) return m_sResult.c_str();
  ParseStruct(0, nullptr, false);
  GetText();
  // The model keeps the XML's character references; the text of the scan holds the characters.
  m_sResult = doctext::DecodeXmlReferences(m_sResult);
  m_bPackageOpen = false;
  return m_sResult.c_str();
}

const char* CDocxParser::GetText() {
  m_sResult.clear();
  for (size_t i = 0; i < m_vecParagraph.size(); ++i) {
    const _tParagraph& para = m_vecParagraph[i];
    // A text box's figure placeholder carries the box's text, which its own paragraph follows with.
    if (para.level == kLevelFigure && i + 1 < m_vecParagraph.size() &&
        m_vecParagraph[i + 1].level == kLevelTextBox && m_vecParagraph[i + 1].text == para.text) {
      continue;
    }
    if (para.level == kLevelTable) {
      // For a table entry the id is the position in m_vecTable. Each cell paragraph is followed by
      // a space, each cell by a tab and each row by a line break, so cells A and B give "A \tB
      // \t\r\n".
      if (para.id >= m_vecTable.size()) continue;
      for (const auto& row : m_vecTable[para.id].rows) {
        for (const auto& cell : row) {
          for (const _tParagraph& cellPara : cell) {
            m_sResult += cellPara.text;
            m_sResult += ' ';
          }
          m_sResult += '\t';
        }
        m_sResult += "\r\n";
      }
    } else {
      m_sResult += para.text;
      m_sResult += "\r\n";
    }
  }
  return m_sResult.c_str();
}

int CDocxParser::GetTypeId(const char* sType) const {
  for (size_t i = 0; i < m_vecTypes.size(); ++i) {
    if (m_vecTypes[i] == sType) return static_cast<int>(i);
  }
  return -1;
}

// Returns 1 if the id is known; otherwise 0, with info left unchanged.
int CDocxParser::GetResInfo(const std::string& sId, _tRelationInfo& info) const {
  auto it = m_mapId2Res.find(sId);
  if (it == m_mapId2Res.end()) return 0;
  info = it->second;
  return 1;
}

int CDocxParser::ReadResInfo() {
  std::string sText;
  if (!ReadPartText("word/_rels/document.xml.rels", sText, "Failed Read File ")) return -1;
  SwapText(sText);
  // The length of the common prefix of the package relationship types, up to "relationships/".
  constexpr size_t kTypePrefix = 68;
  size_t nPos = Find("<Relationship Id=", 0);
  while (nPos != std::string::npos) {
    const size_t nEnd = Find("/>", nPos);
    if (nEnd == std::string::npos) break;
    std::string sId, sType, sTarget;
    if (PropValue(nPos, nEnd, "Id", sId) != std::string::npos) {
      PropValue(nPos, nEnd, "Type", sType);
      PropValue(nPos, nEnd, "Target", sTarget);
      if (sType.size() > kTypePrefix) {
        // What follows the prefix is the short type name: image gives 6, its position in
        // m_vecTypes. Relationships of types not listed there are left out of the map.
        const int nType = GetTypeId(sType.c_str() + kTypePrefix);
        if (nType >= 0) m_mapId2Res[sId] = _tRelationInfo{sTarget, nType};
      }
    }
    nPos = Find("<Relationship Id=", nEnd);
  }
  SwapText(sText);
  return 1;
}

int CDocxParser::StyleID2Level(const char* styleID) const {
  auto it = m_mapStyleId2Level.find(styleID);
  return it == m_mapStyleId2Level.end() ? 0 : it->second;
}

// The level of a style comes from the first source that yields one: a heading name, the number
// after a title alias, the outline level, then the base style.
void CDocxParser::ExtractStyles() {
  m_mapStyleId2Level.clear();
  std::string sText;
  if (!ReadPartText("word/styles.xml", sText, "Failed while reading file ")) return;
  m_vecStyles.clear();
  m_mapStyleId2Style.clear();
  SwapText(sText);
  const char* kStyleStart = "<w:style w:type=\"paragraph\"";
  const std::string kTitleAlias = "w:aliases w:val=\"\xE6\xA0\x87\xE9\xA2\x98";  // "标题"
  for (size_t nStart = Find(kStyleStart, 0); nStart != std::string::npos; nStart = Find(kStyleStart, nStart + 1)) {
    const size_t nEnd = Find("</w:style>", nStart);
    if (nEnd == std::string::npos) break;
    _tParagraph style;
    std::string sId, sName, sBase, sValue;
    PropValue(nStart, nEnd, "w:styleId", sId);
    PropValue(nStart, nEnd, "w:name w:val", sName);
    PropValue(nStart, nEnd, "w:basedOn w:val", sBase);
    if (PropValue(nStart, nEnd, "w:numId w:val", sValue) != std::string::npos) style.numPtr = atoi(sValue.c_str());
    ExtractFont(nStart, nEnd, style, "", true);
    if (PropValue(nStart, nEnd, "w:line", sValue) != std::string::npos) style.line_space = atoi(sValue.c_str());
    if (strncasecmp(sName.c_str(), "heading ", 8) == 0) {
      style.level = atoi(sName.c_str() + 8);
    } else if (strncasecmp(sName.c_str(), "Title", 5) == 0) {
      const size_t nAlias = Find(kTitleAlias.c_str(), nStart);
      if (nAlias != std::string::npos && nAlias < nEnd) style.level = atoi(m_sText.c_str() + nAlias + kTitleAlias.size());
    }
    if (style.level == 0) {
      const size_t nQuote = PropValue(nStart, nEnd, "w:outlineLvl w:val", sValue);
      // Outline levels count from 0 and style levels from 1, so 0 becomes 1 and 3 becomes 4.
      if (nQuote != std::string::npos && nQuote <= nEnd && !sValue.empty() && sValue[0] >= '0' && sValue[0] <= '3') {
        style.level = sValue[0] - '0' + 1;
      }
    }
    if (style.font_size == 0) {
      // The base is consulted only by a style without a font size, and it is found only if it
      // stands earlier in the file. Its own inherited values are already filled in, so one step
      // covers a whole chain.
      auto it = m_mapStyleId2Style.find(sBase);
      if (it != m_mapStyleId2Style.end()) {
        const _tParagraph& base = it->second;
        style.font_size = base.font_size;
        if (style.font.empty()) style.font = base.font;
        if (style.level == 0 && base.level > 0) style.level = base.level;
        if (style.numPtr == 0 && base.numPtr > 0) style.numPtr = base.numPtr;
      }
    }
    // Only levels 1 to 3 reach StyleID2Level; for other styles it returns 0.
    if (style.level >= 1 && style.level <= 3 && !sId.empty()) m_mapStyleId2Level[sId] = style.level;
    // Styles whose size is still unknown are not stored, so later styles cannot inherit from them.
    if (style.font_size > 0) {
      m_vecStyles.push_back(style);
      m_mapStyleId2Style[sId] = style;
    }
  }
  SwapText(sText);
}

int CDocxParser::ReadHeaderFooter() {
  static const struct {
    const char* part;
    int level;
  } kLists[2] = {{"word/header", kLevelHeader}, {"word/footer", kLevelFooter}};
  std::string sSaved;
  // Sets the current text aside, since ExtractParagrah reads from m_sText. The loops leave by
  // break, so the swap at the end is reached and restores it.
  SwapText(sSaved);
  for (int k = 0; k < 2; ++k) {
    std::vector<_tParagraph>& list = m_vecHeadFooter[k];
    list.clear();
    for (int j = 1;; ++j) {
      std::string sText;
      // Parts are numbered from 1, and the first number that cannot be read ends the list.
      if (!ReadPartText(std::string(kLists[k].part) + std::to_string(j) + ".xml", sText, "Failed Read File ")) break;
      SwapText(sText);
      const size_t nStart = Find("<w:p", 0);
      if (nStart != std::string::npos) {
        _tParagraph para;
        ExtractParagrah(nStart, m_sText.size(), para, kNoIndex, false);
        para.level = kLists[k].level;
        // Here page_num holds the number of the part, not a page.
        para.page_num = j;
        // Texts A, A, B in parts 1 to 3 leave two entries, A with number 1 and B with number 3.
        // Only the last kept entry is compared, so A, B, A stays three entries.
        if (!para.text.empty() && (list.empty() || list.back().text != para.text)) list.push_back(para);
      }
      SwapText(sText);
    }
  }
  SwapText(sSaved);
  return 1;
}
