// The DOCX reader: the package's parts are read from the ZIP file into memory (nothing is unpacked
// to disk and the current directory is never changed), the body is scanned into the document
// model by forward substring searches, and the model flattens to text.
//
// Every scan works on offsets into the text of the part being read and stops at its end, so a
// truncated or damaged part cannot make it read outside the text. One reader serves one thread at
// a time; the text it returns stays valid until its next call.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocxModel.h"
#include "ZipPackage.h"

class CWorkFolder;

namespace Json {
class Value;
}

// Rejoin paragraphs broken in the middle of a sentence (text recognition output) after a body
// scan. Process-wide, false at load.
extern bool g_bOCR;

class CDocxParser {
 public:
  CDocxParser();

  // The text road: read the package, scan the body, flatten. "" when the file is no DOCX package.
  const char* GetDocxText(const char* sDocxFilename);
  // Resets the model and opens the package. 1, or -2 when it is no ZIP package or holds no entries.
  int ReadDocx(const char* sFilenameO);
  void Reset();
  // The model as text: each paragraph followed by CR LF; a table row by row, each cell's
  // paragraphs followed by a blank, a tab after each cell and CR LF after each row.
  const char* GetText();
  // The document part's relationships by id. 1, or -1 when the relationship part cannot be read.
  int ReadResInfo();
  int GetResInfo(const std::string& sId, _tRelationInfo& info) const;
  int GetTypeId(const char* sType) const;
  // The paragraph styles of word/styles.xml.
  void ExtractStyles();
  int StyleID2Level(const char* styleID) const;
  // Headers and footers (word/headerN.xml, word/footerN.xml, N = 1, 2, ... until one is missing).
  int ReadHeaderFooter();

  // The body scan. 1, or -1 when the document part cannot be read or has no body. With
  // bHtmlNeeded the relationships, styles, headers and footers are read first, and afterwards
  // the HTML rendering is anchored and paged and the outline built.
  int ParseStruct(int nDocType, const char* sURLPrefix, bool bHtmlNeeded);

  // ---- Outline (DocxOutline.cpp) ----
  // Id index, title-page classes, table of contents, headings, formulas; top heading level 1.
  void BuildContent();
  // Joins paragraphs broken inside a sentence (only with g_bOCR).
  void RebuildParagraph();
  // Headings found by their numbering; the number of outline headings.
  size_t ParseSection();
  // Leading chapter starts not above nIndex; the start of the chapter holding nID (0 when none).
  int LocateChapter(unsigned nIndex) const;
  int LocateChapterID(unsigned nID) const;

  // ---- HTML anchors (DocxAnchor.cpp): positions are byte offsets in sText ----
  size_t GetParaStart(const std::string& sText, size_t nLoc, int& nType) const;
  size_t GetParaEnd(const std::string& sText, size_t nStart, int nType) const;
  int SetParaId(std::string& sLine, size_t nLoc, size_t& nEnd, _tParagraph& para, bool bTableCol);
  int GetHtmlFont(const std::string& sLine, size_t nLoc, size_t& nEnd, _tParagraph& para) const;
  size_t SetTable(std::string& sText, size_t nLoc);

  // ---- HTML pages (DocxPages.cpp) ----
  // Reruns the converter on the document's DOCX and pages its rendering again. 1, or -1 when the
  // converter or the paging failed (last-error text).
  int ReuildHtml(const char* sURLPrefix);
  const char* OutputHtmlPages();
  const char* OutputHtmlOnePage(int page_num);
  const char* OutputHtmlFile();
  int GetPageNum(unsigned nParaID) const;
  // 1, or -1 when the converter's rendering cannot be read.
  int GenerateDocHtm(const char* sURLPrefix);
  int PageSegment();
  int PageFurtherSegment(const std::string& page_text);
  size_t InputHtmlFile();

  // ---- Structure documents (DocxStructure.cpp) ----
  size_t DocCharStat();
  const char* GetXMLData();
  const char* GetJsonData(bool bTableFigureInculded);
  const char* GetContentXML();
  const char* GetContentJson();
  const char* GetContentXMLFile();
  const char* GetContentJsonFile();
  const char* GetXMLFile(int nResultFormat);
  void tableOutputJson(Json::Value& result);
  void figureOutputJson(Json::Value& result);
  void paraOutput(const _tParagraph& para, std::string& sResult) const;
  void paraOutputJson(const _tParagraph& para, Json::Value& result) const;
  void tableOutput(std::string& sResult) const;
  void figureOutput(std::string& sResult) const;

  // ---- Reading structure documents back, lookups (DocxReadBack.cpp) ----
  // Loads a structure XML, its page HTML and its content XML, all from the XML's own folder.
  // The content file's size, 0 on failure (last-error text).
  size_t LoadDocResult(const char* sResultXMLFilename);
  const char* InputXMLData(const char* pText);
  const char* InputContentXML(const char* pText);
  int GetParaIndex(unsigned id, PARA_INDEX** pIndex);
  int GetLevel(unsigned id);
  const char* GetText(unsigned id);
  void GetAllParagraph(std::vector<_tParagraph>& vecParagraph) const;
  unsigned GetLastParaID() const;

  // ---- Import (DocxImport.cpp) ----
  // 1, -1 (a document import gave nothing), -2 (structure XML not loadable), -3 (HTML not
  // readable, or a converter missing or failed), -4 (text of an HTML file not writable).
  int ImportFile(const char* sFilenameO, const char* sURLPrefix, int nType, int nResultFormat);
  const char* ImportDocx(const char* sDocxFilename, const char* sURLPrefix, int nType, int nResultFormat);
  // Converts a doc or wps file to DOCX in a private work folder and has the HTML rendering made;
  // the DOCX to read (held in m_sResult), or null (last-error text).
  const char* Doc2Docx(const char* sFilenameO);
  int ImportText(const char* sFilename, int nDocType);
  void ResetCurTemplateInfo();
  const char* GetCurTemplateInfo();
  const char* GetCurTemplateInfo(int type);
  void GetOrgType(int type, std::string& sOrganization, std::string& sArea, std::string& sType) const;

  // The folder the document's output files go to: m_sPath without its last component.
  std::string OutputFolder() const;
  // Time limit of one converter run, in seconds.
  int m_nConverterTimeout = 300;
  // Folder of the converter programs ("Scrivel" and "pdf2docx" below the data directory).
  std::string m_sDataPath;

  // Offsets below are positions in m_sText, the text of the part being scanned.
  size_t LocateParaEnding(size_t nStart, std::vector<_tEmbedingPara>& vecPara) const;
  unsigned AddParagraph(size_t nTextStart, size_t nTextEnd, unsigned paraId, bool is_txtbox);
  void AddOnePara(_tParagraph& para);
  int ExtractParagrah(size_t nTextStart, size_t nTextEnd, _tParagraph& para, unsigned paraId, bool is_txtbox);
  // The next run from nCurStart: its start (also stored in nCurStart) and end; npos when none.
  size_t GetParaSectionStart(size_t& nCurStart, size_t& nEnd, bool& bMath) const;
  int ExtractFont(size_t nRowStart, size_t nRowEnd, _tParagraph& para, const std::string& styleID, bool bInStyle);
  void ParagraphPostProcess(_tParagraph& para) const;
  int ExtractTable(size_t nTextStart, size_t nTextEnd);

  // The model.
  std::string m_sFilename;
  std::string m_sPath;  // the package's notional folder (file's folder, "/", name, "_unzip"), for messages
  std::string m_sResult;
  std::vector<_tParagraph> m_vecParagraph;
  std::vector<_tTable> m_vecTable;
  std::vector<_tFigure> m_vecFigure;
  std::vector<_tParagraph> m_vecHeadFooter[2];
  std::map<std::string, _tRelationInfo> m_mapId2Res;
  std::vector<std::string> m_vecTypes;
  std::vector<_tParagraph> m_vecStyles;
  std::map<std::string, _tParagraph> m_mapStyleId2Style;
  std::map<std::string, int> m_mapStyleId2Level;
  int m_nFigureCaptionFilled = 1;
  int m_nReportType = 0;
  std::string m_sURLPrefix;

  // The export and import side.
  std::map<unsigned, _tParaIndex> m_mapParaId2Index;
  std::vector<int> m_vecDocStruct;
  std::vector<int> m_vecContentStruct;
  std::vector<int> m_vecFormulaIndex;
  std::vector<int> m_vecChapterId;
  std::vector<unsigned> m_vecChapterParaIndex;
  std::vector<unsigned> m_vecPageParaID;
  std::vector<std::string> m_vecHtmlText;
  std::string m_sHtmlText;
  std::string m_sHtmlPrefix;
  std::string m_sDocFormatExt;
  // The file the last ImportFile read (absolute): no output is ever written over it.
  std::string m_sImportSource;
  // The converter's HTML rendering read by GenerateDocHtm; "" means the output folder's
  // m_sFilename + ".htm".
  std::string m_sHtmlSource;
  KEY_VAL m_keyValOrganization, m_keyValArgu, m_keyValArea;
  size_t m_nMultiCharCount = 0;
  size_t m_nSingleCharCount = 0;
  size_t m_nCharCount = 0;
  int m_nParaIndex = 0;
  int m_nTableIndex = 0;
  int m_nDocType = 0;
  int m_nResultFormat = 0;

 private:
  // Reads a part of the package whole into sText; false (with the last-error text sMessage and the
  // part's path) when it cannot be read.
  bool ReadPartText(const std::string& sPart, std::string& sText, const char* sMessage);
  // The value of attribute sName (text after sName="), whose match begins in [nFrom, nLimit);
  // returns the offset of its closing quote, npos when none.
  size_t PropValue(size_t nFrom, size_t nLimit, const char* sName, std::string& sVal) const;
  // The next "<tag" followed by a blank or ">" at or after nFrom (and beginning before nLimit).
  size_t NextTag(size_t nFrom, const char* sTag, size_t nLimit = std::string::npos) const;
  // The next occurrence at or after nFrom that begins before nLimit; npos when none.
  size_t Find(const char* sPattern, size_t nFrom, size_t nLimit = std::string::npos) const;
  // Find or NextTag whose answer is remembered: searches that move forward through the text reuse
  // it while it still lies ahead, so repeated searches for a rare element stay linear.
  struct SearchCache {
    size_t from = std::string::npos;
    size_t pos = std::string::npos;
  };
  size_t FindCached(const char* sPattern, size_t nFrom, SearchCache& cache, bool bTag) const;
  // Records the figure of the paragraph and puts its placeholder (a copy of the paragraph as it
  // stands) into the paragraph list.
  void AddFigure(_tFigure& figure, const _tParagraph& para);
  // Exchanges the scanned text (and forgets the remembered searches).
  void SwapText(std::string& sText);
  // Lists of a structure document; the position of their closing tag in pText, null when absent.
  const char* figureInput(const char* pText);
  const char* tableInput(const char* pText);
  // The body paragraph that the first paraId between nOpen and nClose names; kNoIndex for none.
  unsigned CaptionIndexOf(const std::string& sText, size_t nOpen, size_t nClose);
  // Empties what an import replaces besides the body: headers, footers, page texts and starts,
  // formulas, the HTML.
  void ClearExportState();
  // The import of a DOCX / text file whose outputs are named by sOutFolder and sOutName.
  const char* ImportDocxAs(const std::string& sDocx, const std::string& sOutFolder, const std::string& sOutName,
                           const char* sURLPrefix, int nType);
  int ImportTextAs(const std::string& sFile, const std::string& sOutFolder, const std::string& sOutName, int nDocType);
  // The folder of converter programs below the data directory.
  std::string ConverterFolder(const char* sSub) const;
  // The paragraph an index entry names; null when the entry points outside the model.
  _tParagraph* IndexedParagraph(const _tParaIndex& index);
  // Runs a converter of the data directory on a link to sFile inside sWork; 0, or -3 with a
  // last-error text naming the file when it is missing, fails or runs too long.
  int RunImportConverter(const std::vector<std::string>& argv, const std::string& sWork, const std::string& sFile);
  // Writes a whole output file (through a temporary file); false with "sMessage" + name.
  bool WriteOutput(const std::string& sFile, const std::string& sData, const char* sMessage);

  // Private work folder of the current document's intermediate files (converter outputs).
  std::shared_ptr<CWorkFolder> m_pWork;
  // The work folder of an import's first conversion (PDF, LaTeX to DOCX), kept with the document.
  std::shared_ptr<CWorkFolder> m_pImportWork;
  // The DOCX read last (absolute).
  std::string m_sDocxFile;
  CZipPackage m_package;
  bool m_bPackageOpen = false;
  std::string m_sText;  // the part being scanned
  mutable SearchCache m_boxStart, m_boxEnd, m_mathRun, m_tableStart;
};
