// Structure documents read back into the document model, and lookups of paragraphs by id.
//
// Reading is by bounded substring search on the elements the writer makes: every value is looked
// for only inside the element it belongs to, every number is range-checked, and every id and
// index taken from the document is checked against the model before it is used.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "DocText.h"
#include "DocxParser.h"
#include "StructureText.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"

using namespace doctext;

namespace {
constexpr size_t npos = std::string::npos;

// A view on the document with searches bounded by a limit.
class CXmlScan {
 public:
  // The view holds no copy, so the text handed in has to outlive the scan object and stay
  // unchanged while it is used.
  explicit CXmlScan(std::string_view text) : m_text(text) {}

  // The next occurrence of s at or after nFrom that ends at or before nLimit; npos when none.
  size_t Find(const char* s, size_t nFrom, size_t nLimit = npos) const {
    // A start of npos is answered with npos, so a search may begin at the result of an earlier one
    // without a check in between: when "<Figures>" is absent, the search for "</Figures>" fails as
    // well.
    if (nFrom == npos || nFrom > m_text.size()) return npos;
    const size_t nPos = m_text.find(s, nFrom);
    // Testing the first match is enough, because a later one would end even further beyond the
    // limit.
    if (nPos == npos || (nLimit != npos && nPos + std::char_traits<char>::length(s) > nLimit)) return npos;
    return nPos;
  }
  // The value of the element <sName> that begins in [nFrom, nLimit) and whose closing tag ends
  // at or before nLimit. False when there is none inside.
  bool Item(const char* sName, size_t nFrom, size_t nLimit, std::string& sValue) const {
    // Clearing first means a missing element leaves "" behind; callers that ignore the result rely
    // on that to empty a field.
    sValue.clear();
    // The opening tag must match to the letter, so an element written with attributes is not
    // found. In "<text>ab</text>" the opening tag is at 0, the value at 6 and the closing tag at
    // 8, which gives "ab".
    const std::string sOpen = std::string("<") + sName + ">";
    const std::string sClose = std::string("</") + sName + ">";
    const size_t nOpen = Find(sOpen.c_str(), nFrom, nLimit);
    if (nOpen == npos) return false;
    const size_t nValue = nOpen + sOpen.size();
    const size_t nClose = Find(sClose.c_str(), nValue, nLimit);
    if (nClose == npos) return false;
    sValue.assign(m_text.substr(nValue, nClose - nValue));
    return true;
  }
  size_t Size() const { return m_text.size(); }

 private:
  std::string_view m_text;
};

// A decimal int; false for an empty, malformed or out-of-range value.
bool ReadInt(const std::string& s, int& n) {
  // On every false return n stays as it was, which lets callers keep a value they already have.
  if (s.empty()) return false;
  errno = 0;
  char* pEnd = nullptr;
  const long v = strtol(s.c_str(), &pEnd, 10);
  // The explicit bounds matter where long is wider than int: 3000000000 passes strtol there
  // without an error, and the cast would change it. Where long has 32 bits, errno reports the
  // overflow instead.
  if (pEnd == s.c_str() || errno != 0 || v < -2147483648L || v > 2147483647L) return false;
  n = static_cast<int>(v);
  return true;
}

// A hexadecimal id of at most 32 bits (what follows the digits, " Table" or " Figure ", is ignored).
bool ReadHex(const std::string& s, unsigned& n) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // Asking for a hex digit up front keeps out a sign, which strtoull would accept: "-1" would
  // otherwise come back wrapped around to a huge number.
  if (i >= s.size() || !isxdigit(static_cast<unsigned char>(s[i]))) return false;
  errno = 0;
  char* pEnd = nullptr;
  // Conversion stops at the first character that is no hex digit, so "0000002A Table" gives 0x2A,
  // which is 42.
  const unsigned long long v = strtoull(s.c_str() + i, &pEnd, 16);
  if (errno != 0 || v > 0xFFFFFFFFull) return false;
  n = static_cast<unsigned>(v);
  return true;
}

// The tokens of a blank-separated list.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    const size_t nStart = i;
    while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    // Trailing separators leave i equal to nStart, so no empty token is stored: " 1A  2B " gives
    // just "1A" and "2B".
    if (i > nStart) out.push_back(s.substr(nStart, i - nStart));
  }
  return out;
}

// A file name without folder parts: a document cannot direct the reader's outputs elsewhere.
bool IsPlainName(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == npos && s.find('\\') == npos && s.find('\0') == npos;
}

// One paragraph element from nStart: its end ("</para>"), npos when it has none. Numeric fields
// missing or empty keep the record's values; texts missing are emptied.
size_t ParaInput(const CXmlScan& xml, size_t nStart, _tParagraph& para) {
  if (nStart == npos) return npos;
  // This search has no upper limit, so a paragraph that lacks its closing tag picks up the next
  // one in the document. Callers must compare the returned offset with the end of the enclosing
  // list or cell.
  const size_t nEnd = xml.Find("</para>", nStart);
  if (nEnd == npos) return npos;
  std::string sValue;
  unsigned nId = 0;
  // The returned end is where "</para>" begins, and each field has to close before it, so a field
  // missing here is not taken from the following paragraph.
  if (xml.Item("paraId", nStart, nEnd, sValue) && ReadHex(sValue, nId)) para.id = nId;
  int n = 0;
  if (xml.Item("page_num", nStart, nEnd, sValue) && ReadInt(sValue, n)) para.page_num = n;
  xml.Item("font", nStart, nEnd, sValue);
  para.font = XmlValueBack(sValue);
  if (xml.Item("fontSize", nStart, nEnd, sValue) && ReadInt(sValue, n)) para.font_size = n;
  if (xml.Item("line_space", nStart, nEnd, sValue) && ReadInt(sValue, n)) para.line_space = n;
  if (xml.Item("numPtr", nStart, nEnd, sValue) && ReadInt(sValue, n)) para.numPtr = n;
  if (xml.Item("level", nStart, nEnd, sValue) && ReadInt(sValue, n)) para.level = n;
  xml.Item("text", nStart, nEnd, sValue);
  // The two texts are stored exactly as they stand in the document, whereas the font goes through
  // XmlValueBack.
  para.text = sValue;
  xml.Item("segment_text", nStart, nEnd, sValue);
  para.segment_txt = sValue;
  return nEnd;
}

}  // namespace

// The meaning of para_index depends on table_index: from 0 up it counts inside one table cell,
// below 0 it counts in m_vecParagraph. The pointer returned leads into the model's own vectors and
// is good only until they change.
_tParagraph* CDocxParser::IndexedParagraph(const _tParaIndex& index) {
  if (index.table_index >= 0) {
    if (static_cast<size_t>(index.table_index) >= m_vecTable.size()) return nullptr;
    auto& rows = m_vecTable[index.table_index].rows;
    if (index.row_index < 0 || static_cast<size_t>(index.row_index) >= rows.size()) return nullptr;
    auto& cells = rows[index.row_index];
    if (index.col_index < 0 || static_cast<size_t>(index.col_index) >= cells.size()) return nullptr;
    auto& paras = cells[index.col_index];
    return index.para_index < paras.size() ? &paras[index.para_index] : nullptr;
  }
  return index.para_index < m_vecParagraph.size() ? &m_vecParagraph[index.para_index] : nullptr;
}

// Refills the model from a structure document in a fixed order: names and counts, headers and
// footers, body, figures, tables. The body loop builds the id index that the captions of figures
// and tables are looked up in, so it has to come before both. The result is null in every case;
// what was read is found in the members.
const char* CDocxParser::InputXMLData(const char* pText) {
  if (pText == nullptr) return nullptr;
  const CXmlScan xml(pText);
  std::string sValue;
  // Outputs stay in the folder the reader already names (the structure file's folder when
  // loading); the document's own path is not followed.
  const std::string sFolder = m_sPath.empty() ? "." : OutputFolder();
  xml.Item("docxFile", 0, npos, sValue);
  sValue = XmlValueBack(sValue);
  // A name that is empty or contains folder parts is passed over, and the file name set earlier
  // stays in force.
  if (IsPlainName(sValue)) m_sFilename = sValue;
  m_sPath = sFolder + "/" + m_sFilename + "_unzip";
  xml.Item("format", 0, npos, sValue);
  m_sDocFormatExt = XmlValueBack(sValue);
  xml.Item("url_prefix", 0, npos, sValue);
  m_sURLPrefix = XmlValueBack(sValue);

  m_vecPageParaID.clear();
  xml.Item("pages_paraID", 0, npos, sValue);
  for (const std::string& sToken : Tokens(sValue)) {
    unsigned nId = 0;
    if (ReadHex(sToken, nId)) m_vecPageParaID.push_back(nId);
  }
  m_mapParaId2Index.clear();
  m_vecFormulaIndex.clear();
  xml.Item("formular_index", 0, npos, sValue);
  for (const std::string& sToken : Tokens(sValue)) {
    int n = 0;
    if (ReadInt(sToken, n) && n >= 0) m_vecFormulaIndex.push_back(n);
  }
  // A missing element, or one without leading digits, counts as 0.
  auto readCount = [&](const char* sName) -> size_t {
    if (!xml.Item(sName, 0, npos, sValue)) return 0;
    const unsigned long long v = strtoull(sValue.c_str(), nullptr, 10);
    return static_cast<size_t>(v);
  };
  m_nSingleCharCount = readCount("SingleByteCharCount");
  m_nMultiCharCount = readCount("MultiByteCharCount");
  m_nCharCount = readCount("CharCount");

  // One record serves the headers, footers and body in turn, so a numeric field absent from a
  // paragraph carries on with the value the record already holds.
  _tParagraph record;
  static const struct {
    const char* open;
    const char* close;
  } kLists[2] = {{"<Headers>", "</Headers>"}, {"<Footers>", "</Footers>"}};
  for (int k = 0; k < 2; ++k) {
    const size_t nOpen = xml.Find(kLists[k].open, 0);
    if (nOpen == npos) continue;
    m_vecHeadFooter[k].clear();
    const size_t nClose = xml.Find(kLists[k].close, nOpen);
    if (nClose == npos) continue;
    for (size_t nPara = xml.Find("<para>", nOpen, nClose); nPara != npos; nPara = xml.Find("<para>", nPara, nClose)) {
      const size_t nEnd = ParaInput(xml, nPara, record);
      // Catches a closing tag found beyond the list's end; the unfinished paragraph is dropped and
      // those before it stay.
      if (nEnd == npos || (nClose != npos && nEnd > nClose)) break;
      // Header and footer paragraphs get no entry in the id index here.
      m_vecHeadFooter[k].push_back(record);
      // The next search resumes at "</para>", which cannot match "<para>", so the loop moves on to
      // the following paragraph.
      nPara = nEnd;
    }
  }

  m_vecContentStruct.clear();
  m_vecParagraph.clear();
  const size_t nBody = xml.Find("<Paragraph>", 0);
  if (nBody != npos) {
    const size_t nBodyEnd = xml.Find("</Paragraph>", nBody);
    // Without a closing "</Paragraph>" the body is not read, and the paragraph list stays empty.
    const size_t nFirst = nBodyEnd == npos ? npos : xml.Find("<para>", nBody, nBodyEnd);
    for (size_t nPara = nFirst; nPara != npos; nPara = xml.Find("<para>", nPara, nBodyEnd)) {
      const size_t nEnd = ParaInput(xml, nPara, record);
      if (nEnd == npos || (nBodyEnd != npos && nEnd > nBodyEnd)) break;
      // The id index names only paragraphs that are really in the list, where they are.
      const size_t nBefore = m_vecParagraph.size();
      const bool bHadLast = nBefore > 0;
      const unsigned nLastId = bHadLast ? m_vecParagraph.back().id : 0;
      AddOnePara(record);
      // What AddOnePara did is judged from the list afterwards: it grew, or its last entry now
      // equals the record in id, text and level with a level from 1 to 13. In any other case the
      // record is taken as not stored and gets no index entry.
      const bool bAppended = m_vecParagraph.size() > nBefore;
      const bool bReplaced = !bAppended && bHadLast && m_vecParagraph.back().id == record.id &&
                             m_vecParagraph.back().text == record.text && m_vecParagraph.back().level == record.level &&
                             record.level >= 1 && record.level <= 13;
      // The id that was overwritten must not go on naming this position. With five paragraphs, the
      // last being 0x10, a replacement by 0x11 removes the entry of 0x10 that points to 4, and
      // 0x11 is entered with 4. An entry of the old id for an earlier position is left alone.
      if (bReplaced && nLastId != record.id) {
        auto it = m_mapParaId2Index.find(nLastId);
        if (it != m_mapParaId2Index.end() && it->second.table_index < 0 && it->second.para_index == nBefore - 1) {
          m_mapParaId2Index.erase(it);
        }
      }
      // When an id occurs twice in the body, the first paragraph keeps it.
      if ((bAppended || bReplaced) && m_mapParaId2Index.count(record.id) == 0) {
        _tParaIndex entry;
        entry.para_index = static_cast<unsigned>(m_vecParagraph.size() - 1);
        m_mapParaId2Index[record.id] = entry;
      }
      nPara = nEnd;
    }
  }
  // Figures go before tables because tableInput adds cell paragraphs to the same index and may
  // take over an id that a figure caption refers to.
  figureInput(pText);
  tableInput(pText);
  return nullptr;
}

// Depends on the id index, so the body must have been read. An id that belongs to a table cell is
// refused, since its para_index counts within the cell and would point to an unrelated body
// paragraph.
unsigned CDocxParser::CaptionIndexOf(const std::string& sText, size_t nOpen, size_t nClose) {
  const CXmlScan xml(sText);
  std::string sValue;
  unsigned nId = 0;
  if (!xml.Item("paraId", nOpen, nClose, sValue) || !ReadHex(sValue, nId)) return kNoIndex;
  auto it = m_mapParaId2Index.find(nId);
  // A caption is a body paragraph of the model.
  if (it == m_mapParaId2Index.end() || it->second.table_index >= 0 || it->second.para_index >= m_vecParagraph.size()) {
    return kNoIndex;
  }
  return it->second.para_index;
}

// Replaces the figure list. Scanning runs on a copy of the text, but offsets are the same in both,
// so the pointer returned leads into the caller's pText.
const char* CDocxParser::figureInput(const char* pText) {
  m_vecFigure.clear();
  const std::string sText = pText;
  const CXmlScan xml(sText);
  const size_t nList = xml.Find("<Figures>", 0);
  const size_t nListEnd = xml.Find("</Figures>", nList);
  if (nList == npos || nListEnd == npos) return nullptr;
  _tFigure figure;
  for (size_t nFig = xml.Find("<figure>", nList, nListEnd); nFig != npos; nFig = xml.Find("<figure>", nFig, nListEnd)) {
    const size_t nEnd = xml.Find("</figure>", nFig);
    const size_t nCap = xml.Find("<figureCaption>", nFig);
    const size_t nCapEnd = xml.Find("</figureCaption>", nFig);
    // An incomplete figure ends the reading; the figures already stored remain.
    if (nEnd == npos || nCap == npos || nCapEnd == npos) break;
    figure.caption_index = CaptionIndexOf(sText, nCap, nCapEnd);
    std::string sValue;
    int n = 0;
    // Searched for only after the caption, so that nothing inside the caption can be taken for the
    // figure's own paraIndex.
    if (xml.Item("paraIndex", nCapEnd, nEnd, sValue) && ReadInt(sValue, n)) figure.para_index = static_cast<unsigned>(n);
    // Negative numbers are caught here too: -1 becomes 4294967295 through the cast, lies beyond
    // the list and ends as kNoIndex.
    if (figure.para_index >= m_vecParagraph.size()) figure.para_index = kNoIndex;
    xml.Item("figureFile", nFig, nEnd, sValue);
    figure.figure_file = XmlValueBack(sValue);
    xml.Item("figureID", nFig, nEnd, sValue);
    figure.figure_id = XmlValueBack(sValue);
    m_vecFigure.push_back(figure);
    nFig = nEnd;
  }
  return pText + nListEnd;
}

// Rebuilds the tables as rows of cells of paragraphs and enters each cell paragraph in the id
// index. Any earlier tables are dropped first, even when the document has no table list.
const char* CDocxParser::tableInput(const char* pText) {
  m_vecTable.clear();
  const std::string sText = pText;
  const CXmlScan xml(sText);
  const size_t nList = xml.Find("<Tables>", 0);
  const size_t nListEnd = xml.Find("</Tables>", nList);
  if (nList == npos || nListEnd == npos) return nullptr;
  for (size_t nTab = xml.Find("<table>", nList, nListEnd); nTab != npos; nTab = xml.Find("<table>", nTab, nListEnd)) {
    const size_t nEnd = xml.Find("</table>", nTab);
    const size_t nCap = xml.Find("<tableCaption>", nTab);
    const size_t nCapEnd = xml.Find("</tableCaption>", nTab);
    if (nEnd == npos || nCap == npos || nCapEnd == npos) break;
    _tTable table;
    table.caption_index = CaptionIndexOf(sText, nCap, nCapEnd);
    std::string sValue;
    int n = 0;
    // A number outside the body leaves para_index at the value a new _tTable starts with.
    if (xml.Item("paraIndex", nCapEnd, nEnd, sValue) && ReadInt(sValue, n) && n >= 0 &&
        static_cast<size_t>(n) < m_vecParagraph.size()) {
      table.para_index = static_cast<unsigned>(n);
    }
    // The table is appended only after its rows are read, so the present size is the position it
    // will get.
    const int nTable = static_cast<int>(m_vecTable.size());
    for (size_t nRow = xml.Find("<Row>", nTab, nEnd); nRow != npos; nRow = xml.Find("<Row>", nRow, nEnd)) {
      const size_t nRowEnd = xml.Find("</Row>", nRow, nEnd);
      if (nRowEnd == npos) break;
      std::vector<std::vector<_tParagraph>> row;
      for (size_t nCol = xml.Find("<Col>", nRow, nRowEnd); nCol != npos; nCol = xml.Find("<Col>", nCol, nRowEnd)) {
        const size_t nColEnd = xml.Find("</Col>", nCol, nRowEnd);
        if (nColEnd == npos) break;
        std::vector<_tParagraph> cell;
        for (size_t nPara = xml.Find("<para>", nCol, nColEnd); nPara != npos;
             nPara = xml.Find("<para>", nPara, nColEnd)) {
          _tParagraph para;
          const size_t nParaEnd = ParaInput(xml, nPara, para);
          if (nParaEnd == npos || nParaEnd > nColEnd) break;
          _tParaIndex entry;
          entry.table_index = nTable;
          // Row, cell and paragraph are likewise appended after use, so each size is the coming
          // position. The third paragraph in the first cell of the second row of the first table
          // gets table 0, row 1, column 0, paragraph 2.
          entry.row_index = static_cast<int>(table.rows.size());
          entry.col_index = static_cast<int>(row.size());
          entry.para_index = static_cast<unsigned>(cell.size());
          // Unlike in the body loop, the latest paragraph wins: an id already in the index now
          // leads to this cell.
          m_mapParaId2Index[para.id] = entry;
          cell.push_back(std::move(para));
          nPara = nParaEnd;
        }
        // A cell without paragraphs is stored as well, which keeps the column numbers of the cells
        // after it in step with the document.
        row.push_back(std::move(cell));
        nCol = nColEnd;
      }
      table.rows.push_back(std::move(row));
      nRow = nRowEnd;
    }
    m_vecTable.push_back(std::move(table));
    nTab = nEnd;
  }
  return pText + nListEnd;
}

// Translates the ids of the outline into positions in m_vecParagraph. The index and the paragraphs
// must already be loaded by InputXMLData, otherwise no id can be resolved.
const char* CDocxParser::InputContentXML(const char* pText) {
  m_vecDocStruct.clear();
  if (pText == nullptr) return nullptr;
  const CXmlScan xml(pText);
  for (size_t nStruct = xml.Find("<struct>", 0); nStruct != npos; nStruct = xml.Find("<struct>", nStruct)) {
    const size_t nEnd = xml.Find("</struct>", nStruct);
    if (nEnd == npos) break;
    std::string sValue;
    unsigned nId = kNoIndex;
    if (!xml.Item("paraId", nStruct, nEnd, sValue) || !ReadHex(sValue, nId)) nId = kNoIndex;
    auto it = m_mapParaId2Index.find(nId);
    // Only body paragraphs qualify, because m_vecDocStruct holds bare positions with no room for a
    // table, row and column.
    if (it != m_mapParaId2Index.end() && it->second.table_index < 0 && it->second.para_index < m_vecParagraph.size()) {
      m_vecDocStruct.push_back(static_cast<int>(it->second.para_index));
    } else {
      char sBuf[64];
      snprintf(sBuf, sizeof(sBuf), "Cannot find para_id %08X", nId);
      // An unresolved entry is logged and left out, and the rest of the outline is still read.
      WriteError(sBuf);
    }
    nStruct = nEnd;
  }
  const size_t nClose = xml.Find("</DocStructs>", 0);
  return nClose == npos ? nullptr : pText + nClose;
}

size_t CDocxParser::LoadDocResult(const char* sResultXMLFilename) {
  if (sResultXMLFilename == nullptr) return 0;
  const std::string sFile = sResultXMLFilename;
  const std::string sText = ReadBytes(sFile);
  // An empty file is treated like one that cannot be read.
  if (sText.empty()) {
    ReportError("Fail read file " + sFile);
    return 0;
  }
  // Every file of the document is looked for beside the structure file.
  std::string sFolder, sName, sExt;
  GetPathFile(sFile.c_str(), sFolder, sName, sExt);
  m_sFilename = sName;
  m_sPath = sFolder + "/" + m_sFilename + "_unzip";
  // May change m_sFilename to the docxFile named in the document, so the content file below is
  // sought under that name: loading "/data/a.xml" with docxFile "b" reads "/data/b_Content.xml".
  InputXMLData(sText.c_str());
  InputHtmlFile();
  const std::string sContent = OutputFolder() + "/" + m_sFilename + "_Content.xml";
  const std::string sContentText = ReadBytes(sContent);
  if (sContentText.empty()) {
    ReportError("Fail read file " + sContent);
    // By now the structure has already replaced the model, so a result of 0 does not mean that the
    // previous document is still loaded.
    return 0;
  }
  InputContentXML(sContentText.c_str());
  return sContentText.size();
}

// The number returned is a position in the body or in a cell; only the entry's table_index tells
// which. The pointer handed out leads into the map itself and holds until that entry is erased.
// For an unknown id the result is -1 and *pIndex is not touched.
int CDocxParser::GetParaIndex(unsigned id, PARA_INDEX** pIndex) {
  auto it = m_mapParaId2Index.find(id);
  if (it == m_mapParaId2Index.end()) return -1;
  if (pIndex != nullptr) *pIndex = &it->second;
  return static_cast<int>(it->second.para_index);
}

int CDocxParser::GetLevel(unsigned id) {
  auto it = m_mapParaId2Index.find(id);
  const _tParagraph* pPara = it == m_mapParaId2Index.end() ? nullptr : IndexedParagraph(it->second);
  // 1000 is the answer for an id that is not indexed or whose entry points outside the model.
  return pPara == nullptr ? 1000 : pPara->level;
}

const char* CDocxParser::GetText(unsigned id) {
  auto it = m_mapParaId2Index.find(id);
  const _tParagraph* pPara = it == m_mapParaId2Index.end() ? nullptr : IndexedParagraph(it->second);
  // Points straight at the paragraph's own text, so it lasts only as long as that paragraph is
  // unchanged.
  if (pPara != nullptr) return pPara->text.c_str();
  char sBuf[64];
  snprintf(sBuf, sizeof(sBuf), "Cannot locate para index %08X", id);
  SetLastErrorMessage(sBuf);
  // The message itself is returned as the text, so a caller cannot recognise a failed lookup by a
  // null pointer.
  m_sResult = sBuf;
  return m_sResult.c_str();
}

// Overwrites the caller's vector with copies: body first, then headers, footers and finally the
// cells table by table. Cell paragraphs therefore come at the end, not where their table stands in
// the body.
void CDocxParser::GetAllParagraph(std::vector<_tParagraph>& vecParagraph) const {
  vecParagraph = m_vecParagraph;
  for (int k = 0; k < 2; ++k) vecParagraph.insert(vecParagraph.end(), m_vecHeadFooter[k].begin(), m_vecHeadFooter[k].end());
  for (const _tTable& table : m_vecTable) {
    for (const auto& row : table.rows) {
      for (const auto& cell : row) vecParagraph.insert(vecParagraph.end(), cell.begin(), cell.end());
    }
  }
}

unsigned CDocxParser::GetLastParaID() const {
  // Comparing before decrementing lets an unsigned index count down to 0: a size of 3 visits 2, 1
  // and 0, and an empty list visits nothing.
  for (size_t i = m_vecParagraph.size(); i-- > 0;) {
    const int nLevel = m_vecParagraph[i].level;
    // Entries at the table and figure levels are skipped, so a document ending in a table yields
    // the id of the last other paragraph before it.
    if (nLevel != kLevelTable && nLevel != kLevelFigure) return m_vecParagraph[i].id;
  }
  return kNoIndex;
}
