// Archives and mail: members and attachments become child records, at any depth up to the limits.
#include <cstdio>
#include <vector>

#include "ArchiveReader.h"
#include "BrowseDir.h"
#include "base/IconvConvert.h"
#include "FileParser.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "MailReader.h"
#include "WorkFolder.h"

namespace {
// Counts the containers open around the file being parsed.
struct DepthGuard {
  unsigned& n;
  explicit DepthGuard(unsigned& depth) : n(depth) { ++n; }
  ~DepthGuard() { --n; }
};
}  // namespace

void CFileParser::ParseMembers(const std::string& sFolder, _tFileInfo& fileInfo, const std::string& sContainer) {
  std::vector<std::string> vecMembers;
  gfn_vScanFiles(sFolder.c_str(), vecMembers, m_sFilter.c_str());
  std::string sOrg;
  UTF8ToANSI(fileInfo.org_file.c_str(), sOrg);
  for (const std::string& sMember : vecMembers) {
    _tFileInfo child;
    Parse(sMember.c_str(), child, sOrg.c_str());
    fileInfo.vecChild.push_back(std::move(child));
    printf("%s[%s] finished!\n", sMember.c_str(), sContainer.c_str());
  }
}

int CFileParser::ParseZip(const char* sFilename, _tFileInfo& fileInfo, const char* sPath) {
  if (m_nDepth >= m_limits.nMaxDepth) {
    ReportError(std::string("Archive nesting deeper than ") + std::to_string(m_limits.nMaxDepth) + ": " + sFilename);
    return -2;
  }
  if (m_nDepth == 0) {
    m_nMembers = 0;
    m_nMemberBytes = 0;
  }
  DepthGuard depth(m_nDepth);
  CWorkFolder work("unzip");
  if (!work.IsValid()) {
    ReportError(std::string("Cannot make a work folder for ") + sFilename);
    return -1;
  }
  SetLastErrorMessage(std::string("Start unzip ") + sFilename);
  CArchiveReader reader;
  CArchiveReader::Budget budget{m_limits.nMaxMembers, m_limits.nMaxMemberSize, m_limits.nMaxTotalSize, m_nMembers,
                                m_nMemberBytes};
  const int nWritten = reader.Extract(sFilename, work.Path(), budget);
  m_nMembers = budget.nMembers;
  m_nMemberBytes = budget.nTotalSize;
  if (!reader.Skipped().empty()) ReportError(std::string("Refused members of ") + sFilename + ": " + reader.Skipped());
  if (nWritten < 0) {
    ReportError(reader.ErrorText());
    return -2;
  }
  if (nWritten == 0 && reader.Skipped().empty()) {
    ReportError(std::string("Archive holds no entries: ") + sFilename);
    return -2;
  }
  ParseMembers(work.Path(), fileInfo, sFilename);
  if (!m_bTempFileRemoved) work.Keep();
  fileInfo.child_count = static_cast<int>(fileInfo.vecChild.size());
  printf("Unzip Finished!\n");
  return 1;
}

std::string CFileParser::AttachFolder(const _tFileInfo& fileInfo, const char* sPath) const {
  std::string sName;
  UTF8ToANSI(fileInfo.name.c_str(), sName);
  return std::string(sPath) + "/" + sName + ".eml.attach/";
}

int CFileParser::ParseMail(const std::string& sFile, _tFileInfo& fileInfo) {
  if (m_nDepth >= m_limits.nMaxDepth) {
    ReportError("Mail nesting deeper than " + std::to_string(m_limits.nMaxDepth) + ": " + sFile);
    return -2;
  }
  DepthGuard depth(m_nDepth);
  CWorkFolder work("mail");
  if (!work.IsValid()) {
    ReportError("Cannot make a work folder for " + sFile);
    return -3;
  }
  CMailReader reader;
  const uint64_t nLeft = m_limits.nMaxMembers > m_nMembers ? m_limits.nMaxMembers - m_nMembers : 0;
  std::string sJson;
  const bool bOk = reader.Convert(sFile, AttachFolder(fileInfo, work.Path().c_str()), nLeft, sJson);
  m_nMembers += reader.Attachments();
  if (!bOk) {
    ReportError(reader.ErrorText());
    return reader.Attachments() >= nLeft && nLeft > 0 ? -2 : -3;
  }
  fileInfo.text = sJson;
  const int nResult = ParseEml(fileInfo.text, fileInfo, work.Path().c_str());
  if (!m_bTempFileRemoved) work.Keep();
  return nResult;
}

int CFileParser::ParseEml(std::string& sJson, _tFileInfo& fileInfo, const char* sPath) {
  Json::Value root;
  if (!ParseJsonText(sJson, root) || !root.isObject()) {
    ReportError("Read Record Infor Error! " + sJson);
    return -3;
  }
  std::string sText;
  const Json::Value& vSubject = root["subject"];
  if (vSubject.isString()) sText = vSubject.asString();
  sText += "\r\n";
  const Json::Value& vLines = root["text"];
  if (vLines.isArray()) {
    for (const Json::Value& line : vLines) {
      if (line.isString()) sText += line.asString();
      sText += "\r\n";
    }
  }
  fileInfo.text = std::move(sText);
  const std::string sFolder = AttachFolder(fileInfo, sPath);
  ParseMembers(sFolder, fileInfo, fileInfo.filename);
  fileInfo.child_count = static_cast<int>(fileInfo.vecChild.size());
  if (m_bTempFileRemoved) gfn_bCleanDirectory(sFolder.c_str(), "*.*");
  return 1;
}
