// Unpacks an archive (ZIP, 7z, tar with or without gzip/bzip2/xz, a lone gzip or bzip2 stream, RAR)
// into a folder, in process with libarchive.
//
// Every member is written as a new regular file in a numbered folder of its own below the target
// folder ("<folder>/<n>/<base name>"): members of one name, members whose names are absolute or
// climb out with "..", and members that would collide with a folder all keep their own file, and
// no stored name can reach outside the target folder. A symbolic-link entry becomes a file holding
// the link's target text (what the archive stores for it); a hard link, a device or a pipe entry is
// recorded as not read. Files are created new (never through an existing link).
//
// A member that cannot be read (damaged, encrypted with no matching password, larger than the
// member limit) is recorded with its reason and the next member is read. The number of members and
// their bytes in total are bounded by a budget shared by nested archives: when it runs out the rest
// of the archive is recorded as not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CArchiveReader {
 public:
  struct Budget {
    uint64_t nMaxMembers;
    uint64_t nMaxMemberSize;
    uint64_t nMaxTotalSize;
    uint64_t nMembers;     // counted on
    uint64_t nTotalSize;   // counted on
  };

  // One entry of the archive, in the archive's order (folders are not listed).
  struct Member {
    std::string sStored;   // the name as stored in the archive (bytes as they are)
    std::string sFile;     // the file written, "" when the member was not written
    std::string sRefused;  // why it was not written; "" when it was
  };

  // Unpacks sArchive below sFolder (which exists and is private). Returns the number of files
  // written, or -1 when the archive cannot be read at all (not an archive, or damaged before its
  // first member). ErrorText() holds the last problem met (also when members were written).
  int Extract(const std::string& sArchive, const std::string& sFolder, Budget& budget);
  const std::string& ErrorText() const { return m_sError; }
  const std::vector<Member>& Members() const { return m_vecMembers; }
  // Passwords tried, in order, on encrypted members (ZIP, 7z, RAR).
  void SetPassphrases(const std::vector<std::string>& vecPass) { m_vecPass = vecPass; }

  // The entry name as a safe relative path ("" when it must be refused): "/"-separated, without
  // empty, "." or ".." components, not absolute.
  static std::string SafeRelativeName(const std::string& sName);
  // The last component of a stored name ("/" and "\" both separate) as a file name of its own:
  // control bytes become "_", at most 200 bytes (the end kept), "member" for an empty, "." or ".."
  // name.
  static std::string SafeBaseName(const std::string& sName);

 private:
  // The member's name: the stored one, or for a lone compressed stream the archive's name without
  // its compression extension.
  static std::string MemberName(struct archive* a, struct archive_entry* entry, const std::string& sArchive);
  // Records the current entry (not a folder) as a member and writes it when it may be; counts the
  // files written in nWritten. False when the rest of the archive is not to be read (a budget ran
  // out).
  bool TakeMember(struct archive* a, struct archive_entry* entry, const std::string& sName, const std::string& sArchive,
                  const std::string& sFolder, Budget& budget, int& nWritten);
  // Writes a member that may be written (a regular file, or with bLink a symbolic link's text) into
  // a numbered folder of its own. False when the archive's byte budget ran out.
  bool StoreMember(struct archive* a, Member& member, bool bLink, const char* pLink, const std::string& sArchive,
                   const std::string& sFolder, Budget& budget, int& nWritten);
  // Writes the data of the current entry to a new file; "" or the reason it was not written.
  std::string WriteMember(struct archive* a, const std::string& sTarget, const std::string& sContent, bool bData,
                          Budget& budget, bool& bStop);

  std::string m_sError;
  std::vector<Member> m_vecMembers;
  std::vector<std::string> m_vecPass;
};
