// Import of documents into the DOCX reader's model: PDF and images, LaTeX, Word and WPS files go
// through converter programs to DOCX, spreadsheets and slides to text, HTML is turned into text
// here, text is imported line by line, and structure XML is loaded back. The structure and
// content documents (and the page HTML of a text import) are written beside the input.
//
// Converters run with an argument vector on a link inside a private work folder, with a time
// limit; their outputs (DOCX, HTML rendering, text) stay in that folder, never beside the user's
// files, and the current directory is never changed.
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <json/value.h>
#include <json/writer.h>

#include "HtmlText.h"
#include "DocText.h"
#include "DocxParser.h"
#include "StructureText.h"
#include "WorkFolder.h"
#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "text/ItemScrape.h"
#include "text/TextFilter.h"

using namespace doctext;

namespace {

bool HasPrefix(const std::string& sExt, const char* sPrefix) { return strncasecmp(sExt.c_str(), sPrefix, strlen(sPrefix)) == 0; }

bool IsOneOf(const std::string& sExt, std::initializer_list<const char*> list) {
  for (const char* s : list) {
    if (strcasecmp(sExt.c_str(), s) == 0) return true;
  }
  return false;
}

// The import's progress: the last-error text and a log line.
void Announce(const std::string& sText) {
  SetLastErrorMessage(sText);
  WriteLog(sText);
}

// A JSON string literal of the value (quotes, backslashes and control bytes escaped).
std::string JsonString(const std::string& s) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, Json::Value(s));
}

}  // namespace

std::string CDocxParser::ConverterFolder(const char* sSub) const {
  const std::string sData = m_sDataPath.empty() ? g_sDataPath : m_sDataPath;
  return AbsolutePath(sData) + "/" + sSub;
}

int CDocxParser::RunImportConverter(const std::vector<std::string>& argv, const std::string& sWork,
                                    const std::string& sFile) {
  std::string sWhy;
  if (RunConverter(argv, sWork, m_nConverterTimeout, sWhy) == 0) return 0;
  ReportError("Cannot convert file " + sFile + ": " + sWhy);
  return -3;
}

void CDocxParser::ClearExportState() {
  m_vecHeadFooter[0].clear();
  m_vecHeadFooter[1].clear();
  m_vecPageParaID.clear();
  m_vecHtmlText.clear();
  m_vecFormulaIndex.clear();
  m_sHtmlText.clear();
  m_sHtmlPrefix.clear();
  m_sHtmlSource.clear();
}

const char* CDocxParser::Doc2Docx(const char* sFilenameO) {
  if (sFilenameO == nullptr) return nullptr;
  const std::string sFile = AbsolutePath(sFilenameO);
  std::string sExt;
  GetPathFile(sFile.c_str(), m_sPath, m_sFilename, sExt);
  if (!HasPrefix(sExt, "doc") && !HasPrefix(sExt, "wps")) {
    ReportError(std::string(sFilenameO) + " is invalid docx file.");
    return nullptr;
  }
  m_pWork = std::make_shared<CWorkFolder>("doc2docx");
  const std::string sLink = m_pWork->IsValid() ? m_pWork->Link(sFile, sExt) : "";
  if (sLink.empty()) {
    ReportError("Cannot make a work folder for " + sFile);
    return nullptr;
  }
  const bool bDocx = strcasecmp(sExt.c_str(), "docx") == 0;
  Announce("Start doc format conversion for file " + sFile);
  const int nRun = RunImportConverter({ConverterFolder("Scrivel") + "/Doc2Docx", "hx", sLink}, m_pWork->Path(), sFile);
  const std::string sError = GetLastErrorMessage();
  SetLastErrorMessage("Ending doc format conversion to docx for file " + sFile);
  WriteLog(GetLastErrorMessage());
  m_sHtmlSource = m_pWork->Path() + "/in.htm";
  if (bDocx) {
    // The DOCX is read as it is; without the rendering only the paging is missing.
    m_sResult = sFile;
    return m_sResult.c_str();
  }
  if (nRun != 0) {
    SetLastErrorMessage(sError);
    return nullptr;
  }
  m_sResult = m_pWork->Path() + "/in.docx";
  return m_sResult.c_str();
}

const char* CDocxParser::ImportDocx(const char* sDocxFilename, const char* sURLPrefix, int nType, int nResultFormat) {
  if (sDocxFilename == nullptr) return "";
  m_nResultFormat = nResultFormat;
  std::string sFolder, sName, sExt;
  GetPathFile(AbsolutePath(sDocxFilename).c_str(), sFolder, sName, sExt);
  return ImportDocxAs(sDocxFilename, sFolder, sName, sURLPrefix, nType);
}

const char* CDocxParser::ImportDocxAs(const std::string& sDocx, const std::string& sOutFolder,
                                      const std::string& sOutName, const char* sURLPrefix, int nType) {
  const char* sRead = Doc2Docx(sDocx.c_str());
  if (sRead == nullptr) return "";
  const std::string sDocxFile = sRead;
  if (ReadDocx(sDocxFile.c_str()) != 1) return "";
  m_sDocxFile = sDocxFile;
  ClearExportState();
  m_sHtmlSource = m_pWork != nullptr ? m_pWork->Path() + "/in.htm" : "";
  // The outputs are named after the document the caller gave, in its folder.
  m_sFilename = sOutName;
  m_sPath = sOutFolder + "/" + sOutName + "_unzip";
  if (ParseStruct(nType, sURLPrefix, true) != 1) return "";
  const char* sResult = GetXMLFile(m_nResultFormat);
  return sResult;
}

int CDocxParser::ImportText(const char* sFilename, int nDocType) {
  if (sFilename == nullptr) return 1;
  std::string sFolder, sFile;
  GetRelevatePath(AbsolutePath(sFilename).c_str(), sFolder, sFile);
  const size_t nDot = sFile.rfind('.');
  return ImportTextAs(sFilename, sFolder, nDot == std::string::npos ? sFile : sFile.substr(0, nDot), nDocType);
}

int CDocxParser::ImportTextAs(const std::string& sFile, const std::string& sOutFolder, const std::string& sOutName,
                              int nDocType) {
  m_nReportType = nDocType;
  Reset();
  ClearExportState();
  m_sFilename = sOutName;
  m_sPath = sOutFolder + "/" + sOutName;
  // A missing or unreadable file is a failure, not an empty document.
  struct stat st;
  const int fd = open(sFile.c_str(), O_RDONLY | O_CLOEXEC);
  const bool bReadable = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (fd >= 0) close(fd);
  if (!bReadable) {
    ReportError("Cannot open file " + sFile);
    return -1;
  }
  const std::string sText = ToUtf8(ReadBytes(sFile));
  // One paragraph per line; its id is the offset of its first byte in the UTF-8 text.
  size_t i = 0;
  const size_t n = sText.size();
  while (i < n) {
    while (i < n && (sText[i] == ' ' || sText[i] == '\t' || sText[i] == '\r' || sText[i] == '\n' || sText[i] == '\0')) {
      ++i;
    }
    if (i >= n) break;
    size_t nEnd = i;
    while (nEnd < n && sText[nEnd] != '\r' && sText[nEnd] != '\n' && sText[nEnd] != '\0') ++nEnd;
    _tParagraph para;
    para.id = static_cast<unsigned>(i);
    para.text = sText.substr(i, nEnd - i);
    _tParaIndex entry;
    entry.para_index = static_cast<unsigned>(m_vecParagraph.size());
    m_mapParaId2Index[para.id] = entry;
    m_vecParagraph.push_back(std::move(para));
    i = nEnd;
  }
  if (nDocType == 3 || nDocType == 4) ParseSection();

  m_sHtmlText =
      "<html>\r\n<head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n</head>\r\n<body "
      "lang=ZH-CN style='tab-interval:21.0pt;text-justify-trim:punctuation'>\r\n";
  char sBuf[96];
  for (const _tParagraph& para : m_vecParagraph) {
    // Texts are written as element text: a line of the file never becomes markup.
    if (para.level >= 1 && para.level <= 3) {
      snprintf(sBuf, sizeof(sBuf), "<h%d   name=\"%08X\" ><a name=\"%08X\"></a>", para.level, para.id, para.id);
      m_sHtmlText += sBuf + XmlEscape(para.text);
      snprintf(sBuf, sizeof(sBuf), "</h%d>\r\n", para.level);
      m_sHtmlText += sBuf;
    } else {
      snprintf(sBuf, sizeof(sBuf), "<p   name=\"%08X\" ><a name=\"%08X\"></a>", para.id, para.id);
      m_sHtmlText += sBuf + XmlEscape(para.text) + "</p>\r\n";
    }
  }
  m_sHtmlText += "</body>\r\n</html>\r\n";
  WriteOutput(OutputFolder() + "/" + m_sFilename + "_0.htm", m_sHtmlText, "Cannot write file ");
  GetContentXMLFile();
  m_sResult = m_sFilename;
  return 1;
}

int CDocxParser::ImportFile(const char* sFilenameO, const char* sURLPrefix, int nType, int nResultFormat) {
  if (sFilenameO == nullptr) return -1;
  const std::string sOrig = AbsolutePath(sFilenameO);
  m_sImportSource = sOrig;
  std::string sFolder, sName, sExt;
  GetPathFile(sOrig.c_str(), sFolder, sName, sExt);
  m_sDocFormatExt = sExt;
  m_nResultFormat = nResultFormat;
  std::string sFile = sOrig;
  std::string sKind = sExt;
  auto work = std::make_shared<CWorkFolder>("import");
  // Runs one converter on a link to the file inside the work folder, between the progress
  // messages; true when it succeeded, else "Cannot open file" with the reason is the last error.
  auto convert = [&](const std::string& sLinkExt, const std::string& sStart, const std::string& sEnd,
                     const std::function<std::vector<std::string>(const std::string&)>& argvFor) {
    const std::string sLink = work->IsValid() ? work->Link(sOrig, sLinkExt) : "";
    const std::vector<std::string> argv = argvFor(sLink);
    std::string sLine;
    for (const std::string& a : argv) sLine += (sLine.empty() ? "" : " ") + a;
    Announce(sStart + (sStart.find("latex") != std::string::npos ? sLine : sOrig));
    const int nRun = sLink.empty() ? -3 : RunImportConverter(argv, work->Path(), sOrig);
    const std::string sError = sLink.empty() ? "no work folder" : GetLastErrorMessage();
    Announce(sEnd + sOrig);
    if (nRun != 0) ReportError("Cannot open file " + sOrig + ": " + sError);
    return nRun == 0;
  };

  if (IsOneOf(sExt, {"pdf", "jpg", "tif", "png", "bmp", "ps"})) {
    if (!convert(sExt, "Start doc format conversion for file ", "Ending doc format conversion to txt for file ",
                 [&](const std::string& sLink) {
                   return std::vector<std::string>{ConverterFolder("pdf2docx") + "/pdf2docx", "1", sLink, work->Path()};
                 })) {
      return -1;
    }
    sFile = work->Path() + "/in.docx";
    sKind = "docx";
  } else if (strcasecmp(sExt.c_str(), "tex") == 0) {
    if (!convert("tex", "Start latex2docx conversion for file ", "Ending latex2docx conversion to txt for file ",
                 [&](const std::string& sLink) {
                   return std::vector<std::string>{ConverterFolder("Scrivel/latex") + "/pandoc", "-s", sLink, "-o",
                                                   sLink + ".docx"};
                 })) {
      return -1;
    }
    sFile = work->Path() + "/in.tex.docx";
    sKind = "docx";
  }

  if (HasPrefix(sKind, "doc") || HasPrefix(sKind, "wps")) {
    const char* sResult = ImportDocxAs(sFile, sFolder, sName, sURLPrefix, nType);
    // The intermediate DOCX of a PDF or LaTeX file lives as long as the document.
    if (sKind != sExt) m_pImportWork = work;
    if (sResult == nullptr || sResult[0] == '\0') {
      const std::string sWhy = GetLastErrorMessage();
      ReportError("Cannot open file " + sOrig + (sWhy.empty() ? "" : ": " + sWhy));
      return -1;
    }
    return 1;
  }
  if (strcasecmp(sExt.c_str(), "xml") == 0) {
    if (LoadDocResult(sOrig.c_str()) == 0) {
      const std::string sWhy = GetLastErrorMessage();
      ReportError("Cannot open file " + sOrig + ": " + sWhy);
      return -2;
    }
    return 1;
  }

  std::string sTextFile = sOrig;
  if (HasPrefix(sExt, "xls") || HasPrefix(sExt, "ppt")) {
    if (!convert(sExt, "Start doc format conversion for file ", "Ending doc format conversion to txt for file ",
                 [&](const std::string& sLink) {
                   return std::vector<std::string>{ConverterFolder("Scrivel") + "/09Scrivel", "-f", sLink, work->Path()};
                 })) {
      return -3;
    }
    sTextFile = work->Path() + "/in.txt";
  } else if (HasPrefix(sExt, "htm")) {
    std::string sContent = ReadBytes(sOrig);
    if (sContent.empty()) {
      ReportError("Cannot open file " + sOrig);
      return -3;
    }
    // The scan side's reader: one charset detection and one markup reading for both.
    const std::string sText = HtmlToText(sContent);
    // The text is an intermediate file: it goes to the work folder, not over the user's "name.txt".
    sTextFile = work->Path() + "/in.txt";
    if (!work->IsValid() || !SaveFile(sTextFile, sText)) {
      ReportError("Cannot write file " + sTextFile);
      return -4;
    }
  }
  if (ImportTextAs(sTextFile, sFolder, sName, nType) != 1) {
    ReportError("Cannot open file " + sOrig);
    return -1;
  }
  m_sDocFormatExt = sExt;
  GetXMLFile(m_nResultFormat);
  return 1;
}

int CDocxParser::ReuildHtml(const char* sURLPrefix) {
  std::string sDocx = m_sDocxFile;
  struct stat st;
  if (sDocx.empty() || stat(sDocx.c_str(), &st) != 0) sDocx = OutputFolder() + "/" + m_sFilename + ".docx";
  Announce("Start generate html from docx file " + m_sFilename);
  CWorkFolder work("rebuild");
  const std::string sLink = work.IsValid() ? work.Link(AbsolutePath(sDocx), "docx") : "";
  int nRun = -3;
  if (sLink.empty()) {
    ReportError("Cannot make a work folder for " + sDocx);
  } else {
    nRun = RunImportConverter({ConverterFolder("Scrivel") + "/Doc2Docx", "hx", sLink}, work.Path(), sDocx);
  }
  const std::string sError = GetLastErrorMessage();
  Announce("Ending generate html from docx file " + m_sFilename);
  m_sURLPrefix = sURLPrefix != nullptr ? sURLPrefix : "";
  if (nRun != 0) {
    SetLastErrorMessage(sError);
    return -1;
  }
  const std::string sSaved = m_sHtmlSource;
  m_sHtmlSource = work.Path() + "/in.htm";
  const int nPaged = GenerateDocHtm(m_sURLPrefix.c_str());
  m_sHtmlSource = sSaved;
  return nPaged == 1 ? 1 : -1;
}

void CDocxParser::ResetCurTemplateInfo() {
  m_keyValOrganization = KEY_VAL();
  m_keyValArgu = KEY_VAL();
  m_keyValArea = KEY_VAL();
}

const char* CDocxParser::GetCurTemplateInfo() {
  // Values are written as JSON strings, so a quote or backslash in one keeps the text valid.
  m_sResult = "{";
  m_sResult += "\r\n  \"znt_organization\": " + JsonString(m_keyValOrganization.key_value) + ",";
  m_sResult += "\r\n  \"znt_argument\": " + JsonString(m_keyValArgu.key_value) + ",";
  m_sResult += "\r\n  \"znt_area\": " + JsonString(m_keyValArea.key_value);
  m_sResult += "\r\n}\r\n";
  return m_sResult.c_str();
}

const char* CDocxParser::GetCurTemplateInfo(int type) {
  (void)type;
  return GetCurTemplateInfo();
}

void CDocxParser::GetOrgType(int type, std::string& sOrganization, std::string& sArea, std::string& sType) const {
  (void)type;
  sOrganization = m_keyValOrganization.key_value;
  sType = m_keyValArgu.key_value;
  sArea = m_keyValArea.key_value;
}
