/*
 * Turns one file into UTF-8 text plus its name, size and time, choosing the reader by the
 * extension. The three-argument Parse fills in the names, and ParseFile then checks size and type
 * and hands over to the plain, DOCX, LaTeX, mail, archive or converter path. External programs
 * work in a folder of their own, from which their output is read back. A negative result leaves
 * its reason in not_read. The one-argument Parse and Parse2File wrap this and return m_sResult,
 * which the next such call overwrites.
 */
#include "FileParser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/IconvConvert.h"
#include "encoding/EncodingDetector.h"
#include "DocxParser.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "base/ReadFile.h"
#include "base/StringSplit.h"
#include "WorkFolder.h"
#include "DocText.h"
#include "HtmlText.h"

using namespace doctext;

namespace {

// In bytes. The message in ParseFile spells the number out, so the two have to change together.
constexpr uint64_t kMaxFileSize = 100000000;

// Format codes by extension.
const struct {
  // Must be lower case, because GetFormat lowers the extension before looking it up.
  const char* ext;
  // ParseFile dispatches on the code: 0 and 1 are read directly, 14, 20 and 100 have their own
  // readers, 1000 and above are archives, and every other code goes to a converter.
  int code;
} kFormats[] = {
    {"txt", 0},  {"htm", 1},   {"html", 1},   {"xml", 1},   {"shtml", 1}, {"xls", 11},
    {"xlsx", 11}, {"ppt", 12}, {"pptx", 12},  {"pdf", 13},  {"docx", 14}, {"odt", 17},
    {"doc", 18}, {"wps", 19},  {"tex", 20},   {"rtf", 15},   {"eml", 100}, {"zip", 1000}, {"tar", 1001},
    {"gz", 1001}, {"rar", 1002}, {"7z", 1003}, {"bz2", 1004},
};

}  // namespace

CFileParser::CFileParser(bool bTempFileRemoved, size_t nMaxSize)
    : m_nMaxSize(nMaxSize), m_bTempFileRemoved(bTempFileRemoved), m_pDocxParser(new CDocxParser()) {
  for (const auto& f : kFormats) m_mapExt2Format[f.ext] = f.code;
  // The filter starts with all known extensions, each followed by a semicolon. SetExtList replaces
  // this string only; GetFormat goes on using the map.
  for (const auto& entry : m_mapExt2Format) m_sFilter += entry.first + ";";
  m_sScrivelPath = g_sDataPath + "/Scrivel/";
  struct stat st;
  // Comes last because ReadConfig needs the path set above and may set the timeout, which also
  // reaches into the DOCX parser.
  if (stat((m_sScrivelPath + "/Scrivel-Configure.json").c_str(), &st) == 0) ReadConfig();
}

void CFileParser::SetConverterTimeout(int nSeconds) {
  // Zero or less means 300 seconds. The DOCX parser gets the same value, so both stay in step.
  m_nConverterTimeout = nSeconds > 0 ? nSeconds : 300;
  m_pDocxParser->m_nConverterTimeout = m_nConverterTimeout;
}

CFileParser::~CFileParser() = default;

const char* CFileParser::SetExtList(const char* sFilter) {
  m_sFilter = sFilter == nullptr ? "" : sFilter;
  return m_sFilter.c_str();
}

int CFileParser::GetFormat(std::string& sExt) const {
  // Changes the caller's string, so ParseFile passes a copy and later gives the lowered form to
  // the converter path.
  for (char& c : sExt) c = GetLowerLetter(c);
  auto it = m_mapExt2Format.find(sExt);
  return it == m_mapExt2Format.end() ? -1 : it->second;
}

void CFileParser::CutToLimit(std::string& sText) const {
  // Both 0 and the largest size_t mean no limit. Past this test the text is longer than the limit,
  // so the byte at nCut exists. With a limit of 4, "abc" plus a two-byte character is cut to
  // "abc": byte 4 is a continuation byte, byte 3 the start.
  if (m_nMaxSize == 0 || m_nMaxSize == static_cast<size_t>(-1) || sText.size() <= m_nMaxSize) return;
  size_t nCut = m_nMaxSize;
  // Back to the first byte of the character the limit falls into.
  while (nCut > 0 && (static_cast<unsigned char>(sText[nCut]) & 0xC0) == 0x80) --nCut;
  sText.resize(nCut);
}

int CFileParser::Parse(const char* sFilename, _tFileInfo& fileInfo, const char* sOrgFilename) {
  // Only a top-level call restarts the member counts; while m_nDepth is raised, those of the outer
  // file go on.
  if (m_nDepth == 0) {
    m_nMembers = 0;
    m_nMemberBytes = 0;
  }
  std::string sFile;
  GetAnsiFilename(sFilename, sFile, false);
  fileInfo.filename = ToUtf8Name(sFile);
  fileInfo.org_file = sOrgFilename != nullptr ? ToUtf8Name(sOrgFilename) : fileInfo.filename;
  // A name set before the call is kept, so a record used again needs reset() first.
  if (fileInfo.display_name.empty()) fileInfo.display_name = fileInfo.filename;

  struct stat st;
  if (sFile.empty() || stat(sFile.c_str(), &st) != 0) {
    SetLastErrorMessage("Fail read file " + sFile);
    fileInfo.not_read = GetLastErrorMessage();
    return -1;
  }
  std::string sPath, sName, sExt;
  GetPathFile(sFile.c_str(), sPath, sName, sExt);
  fileInfo.name = ToUtf8Name(sName);
  const int nResult = ParseFile(sFile, sPath, sExt, st, fileInfo);
  // A reason already stored by a reader, such as a converter's own message, is not replaced by the
  // general one.
  if (nResult < 0 && fileInfo.not_read.empty()) fileInfo.not_read = GetLastErrorMessage();
  return nResult;
}

int CFileParser::ParseFile(const std::string& sFile, const std::string& sPath, const std::string& sExtIn,
                           const struct stat& st, _tFileInfo& fileInfo) {
  fileInfo.size = static_cast<uint64_t>(st.st_size);
  fileInfo.timestamp = static_cast<int64_t>(st.st_ctime);
  if (fileInfo.size > kMaxFileSize) {
    ReportError("File too large (over 100000000 bytes): " + sFile);
    return -5;
  }
  std::string sExt = sExtIn;
  fileInfo.format = GetFormat(sExt);
  const int nFormat = fileInfo.format;
  // An unknown extension is no error: the result is 0, with format -1 and no text.
  if (nFormat < 0) return 0;
  // Only regular files are read: a pipe or device would block or never end.
  if (!S_ISREG(st.st_mode)) {
    ReportError("Not a regular file: " + sFile);
    return -2;
  }
  const std::string sAbsFile = AbsolutePath(sFile);
  if (nFormat == 0 || nFormat == 1) return ParsePlain(sAbsFile, nFormat, fileInfo);
  if (nFormat == 14) {
    fileInfo.text = m_pDocxParser->GetDocxText(sAbsFile.c_str());
    return 0;
  }
  if (nFormat == 20) return ParseLatex(sAbsFile, fileInfo);
  if (nFormat == 100) return ParseMail(sAbsFile, fileInfo);
  if (nFormat >= 1000) return ParseZip(sAbsFile.c_str(), fileInfo, sPath.c_str());
  return ParseConverted(sAbsFile, sExt, nFormat, fileInfo);
}

int CFileParser::ParsePlain(const std::string& sFile, int nFormat, _tFileInfo& fileInfo) {
  // The raw bytes, NULs included: UTF-16 text is full of them.
  std::string sContent = ReadBytes(sFile);
  if (sContent.empty()) {
    ReportError("Error read file " + sFile);
    return -2;
  }
  // Encoding first, markup second: numeric references become UTF-8 and must not meet a GBK text.
  std::string sText = nFormat == 1 ? HtmlToText(sContent) : ToUtf8(sContent);
  CutToLimit(sText);
  fileInfo.text = std::move(sText);
  return 0;
}

int CFileParser::RunConverter(const std::vector<std::string>& argv, const std::string& sWorkDir,
                              const std::string& sFile, std::string& sWhy) const {
  // The qualifier is needed, as the plain name would find this member function and not the one in
  // the namespace. Any failure becomes -3.
  if (doctext::RunConverter(argv, sWorkDir, m_nConverterTimeout, sWhy) == 0) return 0;
  ReportError("Cannot convert " + sFile + ": " + sWhy);
  return -3;
}

int CFileParser::ParseConverted(const std::string& sFile, const std::string& sExt, int nFormat, _tFileInfo& fileInfo) {
  CWorkFolder work("conv");
  const std::string sLink = work.Link(sFile, sExt);
  if (sLink.empty()) {
    ReportError("Cannot make a work folder for " + sFile);
    return -3;
  }
  std::vector<std::string> argv;
  if (nFormat == 18) {
    argv = {m_sScrivelPath + "/antiword/antiword", "-m", "UTF-8.txt", sLink};
  } else {
    argv = {m_sScrivelPath + "/09Scrivel", "--file", sLink, "--dest", work.Path()};
  }
  std::string sWhy;
  const int nRun = RunConverter(argv, work.Path(), sFile, sWhy);
  if (nRun != 0) {
    fileInfo.not_read = sWhy;
    return nRun;
  }
  // The output is looked for under the link's full name plus ".txt", so a link ending in .pdf
  // gives .pdf.txt.
  std::string sText = ReadBytes(sLink + ".txt");
  if (sText.empty()) {
    ReportError("Converter left no text for " + sFile);
    return -2;
  }
  // Reached only after the text was read, so a failed conversion never asks to keep its folder.
  if (!m_bTempFileRemoved) work.Keep();
  CutToLimit(sText);
  fileInfo.text = std::move(sText);
  return 0;
}

int CFileParser::ParseLatex(const std::string& sFile, _tFileInfo& fileInfo) {
  CWorkFolder work("tex");
  const std::string sLink = work.Link(sFile, "tex");
  if (sLink.empty()) {
    ReportError("Cannot make a work folder for " + sFile);
    return -3;
  }
  // Pandoc takes the output format from this extension; the DOCX parser then reads the result.
  const std::string sDocx = sLink + ".docx";
  std::string sWhy;
  const int nRun = RunConverter({m_sScrivelPath + "/latex/pandoc", "-s", sLink, "-o", sDocx}, work.Path(), sFile, sWhy);
  if (nRun != 0) {
    fileInfo.not_read = sWhy;
    return nRun;
  }
  fileInfo.text = m_pDocxParser->GetDocxText(sDocx.c_str());
  return 0;
}

const char* CFileParser::Parse(const char* sFilename) {
  _tFileInfo info;
  Parse(sFilename, info, nullptr);
  // The result code is dropped here; a failure shows in the record's not_read member.
  info.WriteJson(m_sResult);
  return m_sResult.c_str();
}

const char* CFileParser::Parse2File(const char* sFilename) {
  _tFileInfo info;
  Parse(sFilename, info, nullptr);
  std::string sAnsi;
  GetAnsiFilename(sFilename, sAnsi, false);
  m_sResult = sAnsi + ".txt";
  // Without text nothing is written and an existing target stays as it is. The target's name is
  // returned in either case.
  if (!info.text.empty()) {
    // Written beside the target and renamed over it only when complete.
    const std::string sTemp = m_sResult + ".tmp" + std::to_string(getpid());
    FILE* fp = fopen(sTemp.c_str(), "wb");
    bool bOk = fp != nullptr;
    if (fp != nullptr) {
      bOk = fwrite("\xEF\xBB\xBF", 1, 3, fp) == 3 && fwrite(info.text.data(), 1, info.text.size(), fp) == info.text.size();
      // fclose stands first so that it runs even after a failed write. Buffered data may fail only
      // at this point, so its result counts too.
      bOk = fclose(fp) == 0 && bOk;
    }
    if (!bOk || rename(sTemp.c_str(), m_sResult.c_str()) != 0) {
      unlink(sTemp.c_str());
      ReportError("Cannot write " + m_sResult);
    }
  }
  return m_sResult.c_str();
}

void CFileParser::ReadConfig() {
  const std::string sFile = m_sScrivelPath + "/Scrivel-Configure.json";
  std::string sContent;
  if (ReadFile(sFile.c_str(), sContent) == 0) return;
  Json::Value root;
  if (!ParseJsonText(sContent, root) || !root.isObject()) {
    ReportError("Read Argument Infor Error!" + sContent);
    return;
  }
  const Json::Value& vGit = root["GitPath"];
  if (vGit.isString()) UTF8ToANSI(vGit.asCString(), m_sGitPath);
  const Json::Value& vTimeout = root["ConverterTimeout"];
  // A value that is no positive integer leaves the current timeout.
  if (vTimeout.isInt() && vTimeout.asInt() > 0) SetConverterTimeout(vTimeout.asInt());
  const Json::Value& vPass = root["ArchivePasswords"];
  if (vPass.isString()) m_vecArchivePass = {vPass.asString()};
  // One string or an array is accepted, and an array replaces the list. Elements of other types
  // are skipped: ["a", 5, "b"] gives two passwords.
  if (vPass.isArray()) {
    m_vecArchivePass.clear();
    for (const Json::Value& v : vPass) {
      if (v.isString()) m_vecArchivePass.push_back(v.asString());
    }
  }
}
