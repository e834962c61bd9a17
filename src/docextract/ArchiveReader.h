// Unpacks an archive (ZIP, 7z, tar with or without gzip/bzip2/xz, a lone gzip or bzip2 stream, RAR)
// into a folder, in process with libarchive. Only regular files are written, each below the
// folder: names that are absolute or hold a ".." component are refused, and links, devices and
// other special entries are skipped. Files are created new (never through an existing link), and
// the sizes and the number of members are bounded by a budget shared by nested archives.
#pragma once

#include <cstdint>
#include <string>

class CArchiveReader {
 public:
  struct Budget {
    uint64_t nMaxMembers;
    uint64_t nMaxMemberSize;
    uint64_t nMaxTotalSize;
    uint64_t nMembers;     // counted on
    uint64_t nTotalSize;   // counted on
  };

  // Unpacks sArchive below sFolder (which exists and is private). Returns the number of files
  // written (0 for an empty archive), -1 when the archive cannot be read (not an archive, truncated
  // or damaged), -2 when a limit of the budget is reached. Refused entries do not stop the rest;
  // their names are in Skipped(). On failure ErrorText() says why, and the files written so far
  // stay for the caller to remove.
  int Extract(const std::string& sArchive, const std::string& sFolder, Budget& budget);
  const std::string& ErrorText() const { return m_sError; }
  const std::string& Skipped() const { return m_sSkipped; }

  // The entry name as a safe relative path ("" when it must be refused): "/"-separated, without
  // empty, "." or ".." components, not absolute.
  static std::string SafeRelativeName(const std::string& sName);

 private:
  std::string m_sError;
  std::string m_sSkipped;
};
