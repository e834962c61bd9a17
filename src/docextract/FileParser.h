// The file text extractor: one file becomes a _tFileInfo record with its text in UTF-8. Plain text
// and markup are read directly, DOCX goes to the DOCX reader, archives and mail are unpacked and
// every member or attachment becomes a child record, and the other formats are converted by the
// converter programs in the data directory's folder "Scrivel".
//
// Outside input is handled in the safe form throughout: converters are started with an argument
// vector (never a shell) on a link to the file inside a private work folder, so their output never
// lands next to the user's files; nothing changes the process's current directory; archive and mail
// members are written only below their private work folder, and their sizes, counts and nesting
// depth are bounded. One parser serves one thread at a time.
#pragma once

#include <cstddef>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileInfo.h"

class CDocxParser;

class CFileParser {
 public:
  // Bounds of containers (archives and mail) for one top-level file, members of every depth
  // counted together.
  struct Limits {
    unsigned nMaxDepth = 16;                      // containers inside containers
    uint64_t nMaxMembers = 10000;                 // files written from all containers
    uint64_t nMaxMemberSize = 100000000;          // bytes of one member
    uint64_t nMaxTotalSize = 1000000000;          // bytes of all members
  };

  // bTempFileRemoved: converter outputs and work folders are deleted after use. nMaxSize: byte
  // limit of the text of plain, markup and converter files (0 or all ones: none).
  CFileParser(bool bTempFileRemoved, size_t nMaxSize);
  ~CFileParser();
  CFileParser(const CFileParser&) = delete;
  CFileParser& operator=(const CFileParser&) = delete;

  // The extension list: every known extension in ascending order, each followed by ";".
  const char* GetExtList() const { return m_sFilter.c_str(); }
  // Replaces the extension list (which chooses archive members and mail attachments); returns it.
  const char* SetExtList(const char* sFilter);
  // Lower-cases sExt in place and returns its format code, -1 when unknown.
  int GetFormat(std::string& sExt) const;

  // Fills the record of one file. sOrgFilename: the top-level file for members, null for a
  // top-level file. Returns 0 text extracted (also for unknown extensions), 1 container parsed
  // into children, -1 the file's status cannot be read, -2 empty or unreadable input or a
  // container that cannot be read or of which no member could be read, -3 a converter cannot be
  // run, failed or ran past the time limit, or a mail record is invalid, -5 the file is larger than
  // 100000000 bytes. The last-error text says why for every failure, and so does the record's
  // not_read. A container's members that could not be read are children too, each with its reason
  // in not_read; the other members are read all the same. Children carry display names made from
  // the container's (see _tFileInfo::display_name).
  int Parse(const char* sFilename, _tFileInfo& fileInfo, const char* sOrgFilename);
  // The record of the file as one JSON line; valid until the next call on this parser.
  const char* Parse(const char* sFilename);
  // Writes the text (after the bytes EF BB BF) to the file's name with ".txt" appended, when the
  // text is not empty; returns that name either way, valid until the next call on this parser.
  const char* Parse2File(const char* sFilename);
  // Reads "Scrivel-Configure.json" of the converter folder: string member "GitPath"; "ConverterTimeout",
  // seconds (an integer above 0) one converter may run; "ArchivePasswords", a string or an array of
  // strings tried on encrypted archive members. The constructor reads the file when it exists.
  void ReadConfig();

  // Archive members (format 1000 and above) as children, in the archive's order. sPath: the
  // archive's folder. 1, or -2 when the archive cannot be read or none of its members could.
  int ParseZip(const char* sFilename, _tFileInfo& fileInfo, const char* sPath);
  // The mail record (JSON text) into text and the files of the attachment folder below sPath into
  // children. 1, or -3 when the record is no JSON object.
  int ParseEml(std::string& sJson, _tFileInfo& fileInfo, const char* sPath);

  // Seconds one converter run may take (import side included); a converter past it is stopped with
  // every process it started, and its file is reported as not read. 300 unless configured.
  void SetConverterTimeout(int nSeconds);
  int GetConverterTimeout() const { return m_nConverterTimeout; }
  // Passwords tried on encrypted archive members, in order.
  void SetArchivePasswords(const std::vector<std::string>& vecPass) { m_vecArchivePass = vecPass; }
  const std::vector<std::string>& GetArchivePasswords() const { return m_vecArchivePass; }

  void SetLimits(const Limits& limits) { m_limits = limits; }
  const Limits& GetLimits() const { return m_limits; }
  const std::string& GetScrivelPath() const { return m_sScrivelPath; }
  void SetScrivelPath(const std::string& sPath) { m_sScrivelPath = sPath; }
  const std::string& GetGitPath() const { return m_sGitPath; }

 private:
  int ParseFile(const std::string& sFile, const std::string& sPath, const std::string& sExt, const struct stat& st,
                _tFileInfo& fileInfo);
  int ParsePlain(const std::string& sFile, int nFormat, _tFileInfo& fileInfo);
  int ParseConverted(const std::string& sFile, const std::string& sExt, int nFormat, _tFileInfo& fileInfo);
  int ParseLatex(const std::string& sFile, _tFileInfo& fileInfo);
  int ParseMail(const std::string& sFile, _tFileInfo& fileInfo);
  // The attachment folder of a mail record below sPath.
  std::string AttachFolder(const _tFileInfo& fileInfo, const char* sPath) const;
  // A member of a container as a child of fileInfo: sFile (the written file, "" when it was not
  // written) is parsed, or the child records sRefused. sStored: the name the container gives it.
  void AddMember(_tFileInfo& fileInfo, const std::string& sFile, const std::string& sStored, const std::string& sRefused);
  // Whether the extension list takes a file of this name.
  bool IsListed(const std::string& sName) const;
  // Runs a converter in the work folder with the time limit: 0, or -3 with the reason in sWhy.
  int RunConverter(const std::vector<std::string>& argv, const std::string& sWorkDir, const std::string& sFile,
                   std::string& sWhy) const;
  // Cuts text to the byte limit, never inside a UTF-8 sequence.
  void CutToLimit(std::string& sText) const;

  std::map<std::string, int> m_mapExt2Format;
  std::string m_sFilter;
  std::string m_sScrivelPath;
  std::string m_sGitPath;
  int m_nConverterTimeout = 300;
  std::vector<std::string> m_vecArchivePass;
  size_t m_nMaxSize;
  bool m_bTempFileRemoved;
  std::unique_ptr<CDocxParser> m_pDocxParser;
  std::string m_sResult;

  Limits m_limits;
  unsigned m_nDepth = 0;          // containers open around the file being parsed
  uint64_t m_nMembers = 0;        // members written for the current top-level file
  uint64_t m_nMemberBytes = 0;    // their bytes
};
