// Structure and content documents of the DOCX reader, in XML and JSON: the document's folder,
// name, format, page starts, formulas, character counts, headers, footers, table of contents,
// paragraphs, tables and figures; the content document lists the outline headings.
#include <cstdio>

#include <json/value.h>
#include <json/writer.h>

#include "DocText.h"
#include "DocxParser.h"
#include "StructureText.h"
#include "text/CharClass.h"

using namespace doctext;

namespace {

// GetXMLData starts its result with this line. GetContentXML leaves it out, and GetContentXMLFile
// puts it in front only when it writes the file, so the string returned by GetContentXML is a bare
// DocStructs element.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string StyledJson(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "\t";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

// The format must hold exactly one %lld, which is why callers cast their counts to long long. A
// result over 159 bytes is cut, so this serves fixed tags around a number; names and text are
// appended separately.
std::string Format(const char* sFormat, long long n) {
  char sBuf[160];
  snprintf(sBuf, sizeof(sBuf), sFormat, n);
  return sBuf;
}

}  // namespace

// Counts are set to zero first, so repeated calls give the same totals instead of adding up. Both
// full-document writers call this just before they write the three counts.
size_t CDocxParser::DocCharStat() {
  m_nSingleCharCount = m_nMultiCharCount = m_nCharCount = 0;
  // A table or figure placeholder shows its caption's text, which is counted where the caption
  // stands; wherever a placeholder level turns up (a header or table cell of a document read
  // back), its own text is never written, so it is not counted either.
  auto count = [this](const _tParagraph& para) {
    if (para.level == kLevelTable || para.level == kLevelFigure) return;
    size_t nSingle = 0, nMulti = 0;
    CharStat(para.text.c_str(), nSingle, nMulti, true);
    m_nSingleCharCount += nSingle;
    m_nMultiCharCount += nMulti;
  };
  // List 0 holds the headers and list 1 the footers, the same order the writers use.
  for (int k = 0; k < 2; ++k) {
    for (const _tParagraph& para : m_vecHeadFooter[k]) count(para);
  }
  for (const _tParagraph& para : m_vecParagraph) count(para);
  for (const _tTable& table : m_vecTable) {
    for (const auto& row : table.rows) {
      for (const auto& cell : row) {
        for (const _tParagraph& para : cell) count(para);
      }
    }
  }
  m_nCharCount = m_nSingleCharCount + m_nMultiCharCount;
  return m_nCharCount;
}

// The caption paragraph a table or figure placeholder shows; null when it has none.
static const _tParagraph* PlaceholderCaption(const CDocxParser& parser, const _tParagraph& para) {
  // This value stays when para is no placeholder or its id lies past the list. The range test in
  // the return then yields null for it, as it does for a caption index beyond the paragraphs.
  unsigned nCaption = kNoIndex;
  // For a placeholder, id is a position in m_vecTable or m_vecFigure, not a paragraph ID: id 2 at
  // table level means the third table.
  if (para.level == kLevelTable && para.id < parser.m_vecTable.size()) nCaption = parser.m_vecTable[para.id].caption_index;
  if (para.level == kLevelFigure && para.id < parser.m_vecFigure.size()) nCaption = parser.m_vecFigure[para.id].caption_index;
  return nCaption < parser.m_vecParagraph.size() ? &parser.m_vecParagraph[nCaption] : nullptr;
}

// Appends one para element. Page, font, sizes and level come from para itself, while a placeholder
// takes its two texts from its caption paragraph.
void CDocxParser::paraOutput(const _tParagraph& para, std::string& sResult) const {
  // The suffix keeps a placeholder's number apart from a real paragraph ID: table 2 is written as
  // "00000002 Table". The figure suffix also ends in a blank, here and in the JSON form, so a
  // reader comparing the whole string must allow for it.
  const char* sSuffix = para.level == kLevelTable ? " Table" : (para.level == kLevelFigure ? " Figure " : "");
  const _tParagraph* pTexts = &para;
  // Null here means a placeholder without a caption; its text and segment_text elements are still
  // written, but empty.
  if (para.level == kLevelTable || para.level == kLevelFigure) pTexts = PlaceholderCaption(*this, para);
  char sBuf[128];
  snprintf(sBuf, sizeof(sBuf), "<para>\r\n<page_num>%d</page_num>\r\n<paraId>%08X%s</paraId>\r\n<font>", para.page_num,
           para.id, sSuffix);
  sResult += sBuf;
  // Font and texts are appended to the string instead of being printed into sBuf, so their length
  // is not bound by the buffer. They are free text and have to be escaped, unlike the numbers.
  sResult += XmlEscape(para.font);
  snprintf(sBuf, sizeof(sBuf),
           "</font>\r\n<fontSize>%d</fontSize>\r\n<line_space>%d</line_space>\r\n<numPtr>%d</numPtr>\r\n<level>%d</level>"
           "\r\n<text>",
           para.font_size, para.line_space, para.numPtr, para.level);
  sResult += sBuf;
  if (pTexts != nullptr) sResult += XmlText(pTexts->text);
  sResult += "</text>\r\n<segment_text>";
  if (pTexts != nullptr) sResult += XmlText(pTexts->segment_txt);
  sResult += "</segment_text>\r\n</para>\r\n";
}

// The value passed in may be null; the first member assignment makes it an object. This lets
// callers hand over a member they have just created, such as item["tableCaption"].
void CDocxParser::paraOutputJson(const _tParagraph& para, Json::Value& result) const {
  const char* sSuffix = para.level == kLevelTable ? " Table" : (para.level == kLevelFigure ? " Figure " : "");
  char sBuf[32];
  snprintf(sBuf, sizeof(sBuf), "%08X%s", para.id, sSuffix);
  result["page_num"] = para.page_num;
  result["paraId"] = sBuf;
  // An empty font is left out here, whereas the XML form writes an empty element.
  if (!para.font.empty()) result["font"] = para.font;
  result["fontSize"] = para.font_size;
  result["line_space"] = para.line_space;
  result["numPtr"] = para.numPtr;
  result["level"] = para.level;
  if (para.level == kLevelTable || para.level == kLevelFigure) {
    const _tParagraph* pCaption = PlaceholderCaption(*this, para);
    // A placeholder with no caption, or with an empty one, gets neither text member. An ordinary
    // paragraph has both even when they are empty, so readers must test for them on placeholders.
    if (pCaption != nullptr && !pCaption->text.empty()) {
      result["text"] = pCaption->text;
      result["segment_txt"] = pCaption->segment_txt;
    }
  } else {
    result["text"] = para.text;
    // The key is segment_txt, while the XML element is called segment_text.
    result["segment_txt"] = para.segment_txt;
  }
}

// Appends to sResult without clearing it, so GetXMLData can build the whole document in one
// string.
void CDocxParser::tableOutput(std::string& sResult) const {
  sResult += Format("<Tables>\r\n<TableCount>%lld</TableCount>\r\n", static_cast<long long>(m_vecTable.size()));
  for (const _tTable& table : m_vecTable) {
    sResult += "<table>\r\n<tableCaption>\r\n";
    // The caption is written here in full although it also stands in the paragraph list. With an
    // index out of range the tableCaption element stays empty.
    if (table.caption_index < m_vecParagraph.size()) paraOutput(m_vecParagraph[table.caption_index], sResult);
    sResult += "</tableCaption>\r\n";
    // The step through int makes an index of 0xFFFFFFFF come out as -1 instead of 4294967295. The
    // JSON form does the same cast, so both agree.
    sResult += Format("<paraIndex>%lld</paraIndex>\r\n", static_cast<long long>(static_cast<int>(table.para_index)));
    sResult += Format("<tableRowCount>%lld</tableRowCount>\r\n", static_cast<long long>(table.rows.size()));
    for (size_t r = 0; r < table.rows.size(); ++r) {
      // Row and column numbers start at 1: the cell rows[0][2] is written as Row 1, Col 3.
      sResult += Format("<Row>\r\n<index>%lld</index>\r\n", static_cast<long long>(r + 1));
      // The column count is taken from each row, so rows may differ in length.
      for (size_t c = 0; c < table.rows[r].size(); ++c) {
        sResult += Format("<Col>\r\n<index>%lld</index>\r\n", static_cast<long long>(c + 1));
        for (const _tParagraph& para : table.rows[r][c]) paraOutput(para, sResult);
        sResult += "</Col>\r\n";
      }
      sResult += "</Row>\r\n";
    }
    sResult += "</table>\r\n";
  }
  sResult += "</Tables>\r\n";
}

// Follows the pattern of tableOutput, with the figure's file and ID in place of the rows. Both are
// free text and are escaped.
void CDocxParser::figureOutput(std::string& sResult) const {
  sResult += Format("<Figures>\r\n<FigureCount>%lld</FigureCount>\r\n", static_cast<long long>(m_vecFigure.size()));
  for (const _tFigure& figure : m_vecFigure) {
    sResult += "<figure>\r\n<figureCaption>\r\n";
    if (figure.caption_index < m_vecParagraph.size()) paraOutput(m_vecParagraph[figure.caption_index], sResult);
    sResult += "</figureCaption>\r\n";
    sResult += Format("<paraIndex>%lld</paraIndex>\r\n", static_cast<long long>(static_cast<int>(figure.para_index)));
    sResult += "<figureFile>" + XmlEscape(figure.figure_file) + "</figureFile>\r\n";
    sResult += "<figureID>" + XmlEscape(figure.figure_id) + "</figureID>\r\n</figure>\r\n";
  }
  sResult += "</Figures>\r\n";
}

// Sets the count and the list inside result. GetJsonData passes root["Tables"], so the list itself
// ends up one level deeper, at Tables.Tables.
void CDocxParser::tableOutputJson(Json::Value& result) {
  result["TableCount"] = static_cast<Json::UInt64>(m_vecTable.size());
  // A default value is null and becomes an array at the first append. Without tables the member is
  // therefore null, not []; the same holds for Rows, Cols and the Paras of an empty cell.
  Json::Value tables;
  for (const _tTable& table : m_vecTable) {
    Json::Value item;
    if (table.caption_index < m_vecParagraph.size()) {
      paraOutputJson(m_vecParagraph[table.caption_index], item["tableCaption"]);
    } else {
      // The key is present with or without a caption, here as an explicit null.
      item["tableCaption"] = Json::Value();
    }
    item["paraIndex"] = static_cast<int>(table.para_index);
    item["tableRowCount"] = static_cast<Json::UInt64>(table.rows.size());
    Json::Value rows;
    for (size_t r = 0; r < table.rows.size(); ++r) {
      Json::Value row;
      row["index"] = static_cast<Json::UInt64>(r + 1);
      Json::Value cols;
      for (size_t c = 0; c < table.rows[r].size(); ++c) {
        Json::Value col;
        col["index"] = static_cast<Json::UInt64>(c + 1);
        Json::Value paras;
        for (const _tParagraph& para : table.rows[r][c]) {
          Json::Value item2;
          paraOutputJson(para, item2);
          paras.append(item2);
        }
        col["Paras"] = paras;
        cols.append(col);
      }
      row["Cols"] = cols;
      rows.append(row);
    }
    item["Rows"] = rows;
    tables.append(item);
  }
  result["Tables"] = tables;
}

// Works like tableOutputJson: the list lands at Figures.Figures of the full document and is null
// when there is no figure. File and ID go in unescaped because the JSON writer does the escaping.
void CDocxParser::figureOutputJson(Json::Value& result) {
  result["FigureCount"] = static_cast<Json::UInt64>(m_vecFigure.size());
  Json::Value figures;
  for (const _tFigure& figure : m_vecFigure) {
    Json::Value item;
    if (figure.caption_index < m_vecParagraph.size()) {
      paraOutputJson(m_vecParagraph[figure.caption_index], item["figureCaption"]);
    } else {
      item["figureCaption"] = Json::Value();
    }
    item["paraIndex"] = static_cast<int>(figure.para_index);
    item["figureFile"] = figure.figure_file;
    item["figureID"] = figure.figure_id;
    figures.append(item);
  }
  result["Figures"] = figures;
}

// Builds the document directly in m_sResult. The returned pointer holds only until another method
// of this parser changes that string.
const char* CDocxParser::GetXMLData() {
  std::string& s = m_sResult;
  s = kDeclaration;
  s += "<Docx>\r\n";
  s += "<docxPath>" + XmlEscape(ToUtf8Name(m_sPath)) + "</docxPath>\r\n";
  s += "<docxFile>" + XmlEscape(ToUtf8Name(m_sFilename)) + "</docxFile>\r\n";
  s += "<format>" + XmlEscape(m_sDocFormatExt) + "</format>\r\n";
  s += "<url_prefix>" + XmlEscape(m_sURLPrefix) + "</url_prefix>\r\n";
  s += Format("<pages_count>%lld</pages_count>\r\n", static_cast<long long>(m_vecPageParaID.size()));
  s += "<pages_paraID>";
  char sBuf[32];
  for (unsigned nId : m_vecPageParaID) {
    // Each ID is eight hex digits and a blank, the last one too: 0x1A and 0x2B give "0000001A
    // 0000002B ".
    snprintf(sBuf, sizeof(sBuf), "%08X ", nId);
    s += sBuf;
  }
  s += "</pages_paraID>\r\n<formular_index>";
  for (int nIndex : m_vecFormulaIndex) s += std::to_string(nIndex) + " ";
  s += "</formular_index>\r\n";
  // Must run before the next three lines, which read the members it fills.
  DocCharStat();
  s += Format("<SingleByteCharCount>%lld</SingleByteCharCount>\r\n", static_cast<long long>(m_nSingleCharCount));
  s += Format("<MultiByteCharCount>%lld</MultiByteCharCount>\r\n", static_cast<long long>(m_nMultiCharCount));
  s += Format("<CharCount>%lld</CharCount>\r\n", static_cast<long long>(m_nCharCount));
  s += "<Headers>\r\n";
  for (const _tParagraph& para : m_vecHeadFooter[0]) paraOutput(para, s);
  s += "</Headers>\r\n<Footers>";
  for (const _tParagraph& para : m_vecHeadFooter[1]) paraOutput(para, s);
  s += "</Footers>\r\n";
  s += Format("<ContentStructs>\r\n<ContentCount>%lld</ContentCount>\r\n", static_cast<long long>(m_vecContentStruct.size()));
  for (int nIndex : m_vecContentStruct) {
    // Negative indexes are tested first, since the cast to size_t would turn them into huge
    // values. Entries outside the paragraph list are passed over.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecParagraph.size()) continue;
    s += "<content>\r\n";
    paraOutput(m_vecParagraph[nIndex], s);
    s += "</content>\r\n";
  }
  s += "</ContentStructs>\r\n";
  s += Format("<Paragraph>\r\n<ParaCount>%lld</ParaCount>\r\n", static_cast<long long>(m_vecParagraph.size()));
  for (const _tParagraph& para : m_vecParagraph) paraOutput(para, s);
  s += "</Paragraph>\r\n";
  tableOutput(s);
  figureOutput(s);
  s += "</Docx>\r\n";
  return s.c_str();
}

// With the flag false the Tables and Figures members are missing altogether; their placeholders
// still appear in Paras.
const char* CDocxParser::GetJsonData(bool bTableFigureInculded) {
  Json::Value root;
  root["docxPath"] = ToUtf8Name(m_sPath);
  root["docxFile"] = ToUtf8Name(m_sFilename);
  root["format"] = m_sDocFormatExt;
  root["url_prefix"] = m_sURLPrefix;
  root["pages_count"] = static_cast<Json::UInt64>(m_vecPageParaID.size());
  // Two arrays are reused across lists, emptied (but still arrays) after each: a list without
  // elements is [] once a list before it in its group had some, and null otherwise.
  Json::Value numbers;
  char sBuf[32];
  for (unsigned nId : m_vecPageParaID) {
    snprintf(sBuf, sizeof(sBuf), "%08X", nId);
    numbers.append(sBuf);
  }
  root["pages_paraID"] = numbers;
  // With one page start and no formula, the second list is []. With no page start either, both are
  // null, as clearing a null value leaves it null.
  numbers.clear();
  for (int nIndex : m_vecFormulaIndex) numbers.append(nIndex);
  root["formular_index"] = numbers;
  DocCharStat();
  root["SingleByteCharCount"] = static_cast<Json::UInt64>(m_nSingleCharCount);
  root["MultiByteCharCount"] = static_cast<Json::UInt64>(m_nMultiCharCount);
  root["CharCount"] = static_cast<Json::UInt64>(m_nCharCount);
  Json::Value paras;
  // Copies the shared array into root and then empties it, so no list carries over into the next.
  // One header and no footer give Footers as []; neither gives null for both. The order of the
  // calls below therefore affects the output.
  auto store = [&](const char* sName, const std::vector<_tParagraph>& list) {
    for (const _tParagraph& para : list) {
      Json::Value item;
      paraOutputJson(para, item);
      paras.append(item);
    }
    root[sName] = paras;
    paras.clear();
  };
  store("Headers", m_vecHeadFooter[0]);
  store("Footers", m_vecHeadFooter[1]);
  root["ContentCount"] = static_cast<Json::UInt64>(m_vecContentStruct.size());
  // Valid entries are copied into a list of their own because store takes paragraphs, not indexes.
  std::vector<_tParagraph> contents;
  for (int nIndex : m_vecContentStruct) {
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_vecParagraph.size()) contents.push_back(m_vecParagraph[nIndex]);
  }
  store("Contents", contents);
  root["ParaCount"] = static_cast<Json::UInt64>(m_vecParagraph.size());
  store("Paras", m_vecParagraph);
  if (bTableFigureInculded) {
    // Indexing creates the member and passes it by reference, so the callee fills it in place.
    tableOutputJson(root["Tables"]);
    figureOutputJson(root["Figures"]);
  }
  m_sResult = StyledJson(root);
  return m_sResult.c_str();
}

// Lists the paragraphs named by m_vecDocStruct, not those of m_vecContentStruct, which the full
// document writes as ContentStructs.
const char* CDocxParser::GetContentXML() {
  std::string s = Format("<DocStructs>\r\n<DocStruCount>%lld</DocStruCount>\r\n", static_cast<long long>(m_vecDocStruct.size()));
  for (int nIndex : m_vecDocStruct) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecParagraph.size()) continue;
    s += "<struct>\r\n";
    paraOutput(m_vecParagraph[nIndex], s);
    s += "</struct>\r\n";
  }
  s += "</DocStructs>\r\n";
  m_sResult.swap(s);
  return m_sResult.c_str();
}

// Same selection as GetContentXML; with no valid entry, struct is null.
const char* CDocxParser::GetContentJson() {
  Json::Value root;
  root["DocStruCount"] = static_cast<Json::UInt64>(m_vecDocStruct.size());
  Json::Value list;
  for (int nIndex : m_vecDocStruct) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecParagraph.size()) continue;
    Json::Value item;
    paraOutputJson(m_vecParagraph[nIndex], item);
    list.append(item);
  }
  root["struct"] = list;
  m_sResult = StyledJson(root);
  return m_sResult.c_str();
}

// On success the result is the file's path and no longer the document, which m_sResult holds only
// in between. On a failed write null is returned and the path is not stored.
const char* CDocxParser::GetContentXMLFile() {
  const std::string sFile = OutputFolder() + "/" + m_sFilename + "_Content.xml";
  GetContentXML();
  if (!WriteOutput(sFile, kDeclaration + m_sResult, "Fail write file ")) return nullptr;
  m_sResult = sFile;
  return m_sResult.c_str();
}

const char* CDocxParser::GetContentJsonFile() {
  const std::string sFile = OutputFolder() + "/" + m_sFilename + "_Content.json";
  GetContentJson();
  // JSON takes no declaration, so the text is written exactly as GetContentJson returns it.
  if (!WriteOutput(sFile, m_sResult, "Fail write file ")) return nullptr;
  m_sResult = sFile;
  return m_sResult.c_str();
}

// Writes two files, the content document first and then the full one. For an m_sFilename of x,
// format 0 gives x_Content.xml and x.xml, and any other value x_Content.json and x.json. The path
// returned is that of the second.
const char* CDocxParser::GetXMLFile(int nResultFormat) {
  m_nResultFormat = nResultFormat;
  if (nResultFormat != 0) {
    // Its return value is not used: the full document is written whatever became of the content
    // file, and decides the result alone.
    GetContentJsonFile();
  } else {
    GetContentXMLFile();
  }
  const std::string sFile = OutputFolder() + "/" + m_sFilename + (nResultFormat != 0 ? ".json" : ".xml");
  // Every format but XML gets the JSON document (never the content file's name).
  if (nResultFormat != 0) {
    // Has to come after the content file, as both use m_sResult. The flag true includes tables and
    // figures, which the XML form writes in every case.
    GetJsonData(true);
  } else {
    GetXMLData();
  }
  if (!WriteOutput(sFile, m_sResult, "Fail write file ")) return nullptr;
  m_sResult = sFile;
  return m_sResult.c_str();
}
