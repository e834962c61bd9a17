// Archives and mail: members and attachments become child records, at any depth up to the limits.
// Every member the extension list takes becomes a child, in the container's order: one that could
// not be read is a child too, with the reason in its `not_read`, so nothing a container holds is
// silently left out.
#include <strings.h>

#include <vector>

#include "ArchiveReader.h"
#include "BrowseDir.h"
#include "DocText.h"
#include "FileParser.h"
#include "base/Globals.h"
#include "base/IconvConvert.h"
#include "base/Log.h"
#include "base/PathUtil.h"
#include "base/StringSplit.h"
#include "MailReader.h"
#include "WorkFolder.h"

namespace {
// Counts the containers open around the file being parsed.
struct DepthGuard {
  unsigned& n;
  // Holds m_nDepth by reference, so the destructor takes the count back on every return path of
  // ParseZip and ParseMail, early failures included.
  explicit DepthGuard(unsigned& depth) : n(depth) { ++n; }
  ~DepthGuard() { --n; }
};

// Both separators count, since a stored name may use either: "docs\a.txt" and "docs/a.txt" both
// give "a.txt". A name that ends in a separator gives an empty string.
std::string BaseName(const std::string& sName) {
  const size_t nSep = sName.find_last_of("/\\");
  return nSep == std::string::npos ? sName : sName.substr(nSep + 1);
}
}  // namespace

bool CFileParser::IsListed(const std::string& sName) const {
  if (m_sFilter == "*") return true;
  const std::string sBase = BaseName(sName);
  const size_t nDot = sBase.rfind('.');
  if (nDot == std::string::npos) return false;
  const std::string sExt = sBase.substr(nDot + 1);
  std::vector<std::string> vecPieces;
  GetStrVector(m_sFilter.c_str(), ";", vecPieces);
  for (const std::string& sPiece : vecPieces) {
    const size_t nPieceDot = sPiece.rfind('.');
    // A piece may read "doc", ".doc" or "*.doc"; what follows its last dot is compared, ignoring
    // case. Empty pieces are skipped, or they would match a name that ends in a dot.
    const std::string sListed = nPieceDot == std::string::npos ? sPiece : sPiece.substr(nPieceDot + 1);
    if (!sListed.empty() && strcasecmp(sListed.c_str(), sExt.c_str()) == 0) return true;
  }
  return false;
}

void CFileParser::AddMember(_tFileInfo& fileInfo, const std::string& sFile, const std::string& sStored,
                            const std::string& sRefused) {
  _tFileInfo child;
  // Names grow by one step per container: with the outer archive shown as "out.zip", a.txt inside
  // in.zip becomes "out.zip!/in.zip!/a.txt". The container's own display name must therefore be
  // set before its members are added.
  child.display_name = fileInfo.display_name + "!/" + doctext::ToUtf8Name(sStored);
  if (sRefused.empty()) {
    std::string sOrg;
    UTF8ToANSI(fileInfo.org_file.c_str(), sOrg);
    // The return value is dropped because the child's record carries the outcome, and one
    // unreadable member must not stop its siblings.
    Parse(sFile.c_str(), child, sOrg.c_str());
    WriteLog(child.display_name + " finished!");
  } else {
    child.org_file = fileInfo.org_file;
    std::string sPath, sName, sExt;
    GetPathFile(BaseName(sStored).c_str(), sPath, sName, sExt);
    child.name = doctext::ToUtf8Name(sName);
    child.format = GetFormat(sExt);
    child.not_read = sRefused;
    ReportError(child.display_name + " not read: " + sRefused);
  }
  fileInfo.vecChild.push_back(std::move(child));
}

int CFileParser::ParseZip(const char* sFilename, _tFileInfo& fileInfo, const char* sPath) {
  if (m_nDepth >= m_limits.nMaxDepth) {
    ReportError(std::string("Archive nesting deeper than ") + std::to_string(m_limits.nMaxDepth) + ": " + sFilename);
    return -2;
  }
  // The counters restart for an outermost archive. This has to come before the guard raises
  // m_nDepth, or the test could not be true and the counts of one top-level file would run on into
  // the next.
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
  reader.SetPassphrases(m_vecArchivePass);
  CArchiveReader::Budget budget{m_limits.nMaxMembers, m_limits.nMaxMemberSize, m_limits.nMaxTotalSize, m_nMembers,
                                m_nMemberBytes};
  const int nWritten = reader.Extract(sFilename, work.Path(), budget);
  // Stored before the loop below parses members, because a nested archive starts its budget from
  // these counters: with 10000 members allowed and 9990 used, it may write 10.
  m_nMembers = budget.nMembers;
  m_nMemberBytes = budget.nTotalSize;
  if (nWritten < 0) {
    ReportError(reader.ErrorText());
    return -2;
  }
  if (reader.Members().empty()) {
    ReportError(std::string("Archive holds no entries: ") + sFilename);
    return -2;
  }
  for (const CArchiveReader::Member& member : reader.Members()) {
    // A record standing for the rest of the archive (no name) is always listed.
    if (member.sStored.empty() || IsListed(member.sStored)) AddMember(fileInfo, member.sFile, member.sStored, member.sRefused);
  }
  if (!m_bTempFileRemoved) work.Keep();
  fileInfo.child_count = static_cast<int>(fileInfo.vecChild.size());
  // Tested after the loop, so the refused members stay as children with their reasons even though
  // the archive itself counts as unread.
  if (nWritten == 0) {
    ReportError(std::string("No member of ") + sFilename + " could be read: " + reader.ErrorText());
    return -2;
  }
  if (!reader.ErrorText().empty()) ReportError(reader.ErrorText());
  return 1;
}

std::string CFileParser::AttachFolder(const _tFileInfo& fileInfo, const char* sPath) const {
  std::string sName;
  UTF8ToANSI(fileInfo.name.c_str(), sName);
  // ParseMail gives this folder to the mail reader and ParseEml works it out again, so both need
  // the same sPath and an unchanged fileInfo.name. ParseEml appends file names directly, hence the
  // closing slash.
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
  // Set to 0 once the limit is used up, since the unsigned difference could otherwise wrap to a
  // huge allowance.
  const uint64_t nLeft = m_limits.nMaxMembers > m_nMembers ? m_limits.nMaxMembers - m_nMembers : 0;
  std::string sJson;
  const bool bOk = reader.Convert(sFile, AttachFolder(fileInfo, work.Path().c_str()), nLeft, sJson);
  m_nMembers += reader.Attachments();
  // An empty sJson tells a mail that could not be read from one that merely reached the attachment
  // limit.
  if (!bOk && sJson.empty()) {
    ReportError(reader.ErrorText());
    return -3;
  }
  // Over the attachment budget the body and the attachments written so far are still read.
  fileInfo.text = sJson;
  const int nResult = ParseEml(fileInfo.text, fileInfo, work.Path().c_str());
  if (!bOk) {
    // Stands for the attachments that were not written. ParseEml has already set child_count, so
    // it is taken again after this extra child.
    AddMember(fileInfo, "", "", reader.ErrorText() + ": not read from here on");
    fileInfo.child_count = static_cast<int>(fileInfo.vecChild.size());
  }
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
  // When ParseMail calls, sJson is this same string, so the JSON must be parsed before this line
  // and not read after it.
  fileInfo.text = std::move(sText);
  if (fileInfo.display_name.empty()) fileInfo.display_name = fileInfo.filename;
  const std::string sFolder = AttachFolder(fileInfo, sPath);
  const Json::Value& vFiles = root["attachments"];
  const Json::Value& vNames = root["attachment_names"];
  if (vFiles.isArray()) {
    // The files the mail reader wrote, in the mail's order, under the names the sender gave.
    for (Json::ArrayIndex i = 0; i < vFiles.size(); ++i) {
      if (!vFiles[i].isString()) continue;
      const std::string sWritten = vFiles[i].asString();
      // Skips names that would not denote a file directly inside sFolder, because the name is
      // appended to the folder as it stands.
      if (sWritten.empty() || sWritten.find('/') != std::string::npos || sWritten == "." || sWritten == "..") continue;
      const std::string sShown =
          vNames.isArray() && i < vNames.size() && vNames[i].isString() ? vNames[i].asString() : sWritten;
      // The written name decides, not the sender's. An unnamed attachment written as "attachment3"
      // has no dot, so it is taken just when the filter is "*".
      if (IsListed(sWritten)) AddMember(fileInfo, sFolder + sWritten, sShown, "");
    }
  } else {
    // A record without an attachments array is served by scanning the folder; cutting
    // sFolder.size() characters relies on the scan returning paths that begin with sFolder.
    std::vector<std::string> vecFiles;
    gfn_vScanFiles(sFolder.c_str(), vecFiles, m_sFilter.c_str());
    for (const std::string& sMember : vecFiles) AddMember(fileInfo, sMember, sMember.substr(sFolder.size()), "");
  }
  fileInfo.child_count = static_cast<int>(fileInfo.vecChild.size());
  // Must follow the loops above, which parse the files in this folder.
  if (m_bTempFileRemoved) gfn_bCleanDirectory(sFolder.c_str(), "*.*");
  return 1;
}
