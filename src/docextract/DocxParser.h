// The DOCX reader: the package's parts are read from the ZIP file into memory (nothing is unpacked
// to disk and the current directory is never changed), the body is scanned into the document
// model by forward substring searches, and the model flattens to text.
//
// Every scan works on offsets into the text of the part being read and stops at its end, so a
// truncated or damaged part cannot make it read outside the text. One reader serves one thread at
// a time; the text it returns stays valid until its next call.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DocxModel.h"
#include "ZipPackage.h"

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

  // The body scan. 1, or -1 when the document part cannot be read or has no body.
  int ParseStruct(int nDocType, const char* sURLPrefix, bool bHtmlNeeded);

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

  CZipPackage m_package;
  bool m_bPackageOpen = false;
  std::string m_sText;  // the part being scanned
  mutable SearchCache m_boxStart, m_boxEnd, m_mathRun, m_tableStart;
};
