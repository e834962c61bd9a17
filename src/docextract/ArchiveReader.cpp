/*
 * Unpacks an archive with libarchive into numbered folders and records what became of its entries.
 * Extract opens the archive and walks its headers; for an entry that is not a folder, TakeMember
 * decides whether it may be written, StoreMember makes its folder, and WriteMember copies the data
 * in blocks while charging the budget. A refusal travels back as text in the member's record, and
 * a false result ends the walk. The budget belongs to the caller and is not reset here, so its
 * counts carry on from one archive to the next.
 */
#include "ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Rebuilds the name from its components, so "a/./b//c" gives "a/b/c". A ".." refuses the whole
// name; it is not resolved against the component before it.
std::string CArchiveReader::SafeRelativeName(const std::string& sName) {
  if (sName.empty() || sName[0] == '/' || sName[0] == '\\') return "";
  std::string sOut;
  size_t nStart = 0;
  while (nStart <= sName.size()) {
    size_t nEnd = sName.find('/', nStart);
    if (nEnd == std::string::npos) nEnd = sName.size();
    const std::string sPart = sName.substr(nStart, nEnd - nStart);
    if (sPart == "..") return "";
    if (!sPart.empty() && sPart != ".") {
      if (!sOut.empty()) sOut += '/';
      sOut += sPart;
    }
    // After the last component nEnd is the size of the name, so this steps past it and ends the
    // loop.
    nStart = nEnd + 1;
  }
  // A backslash names a folder on Windows: refuse "..\\" there as well.
  if (sOut.find("..\\") != std::string::npos || sOut.find("\\..") != std::string::npos) return "";
  return sOut;
}

namespace {

// For the life of the object the calling thread (only it) uses the C.UTF-8 character type, so
// that libarchive hands UTF-8 member names over as they are instead of failing to convert them to
// the C locale's ASCII. Names without a charset mark stay the bytes stored.
class ThreadUtf8Locale {
 public:
  ThreadUtf8Locale() : m_loc(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (m_loc != static_cast<locale_t>(0)) m_old = uselocale(m_loc);
  }
  // The thread's previous locale is put back before m_loc is freed, because a locale still in use
  // must not be freed. When newlocale failed nothing was switched, so nothing is undone.
  ~ThreadUtf8Locale() {
    if (m_loc != static_cast<locale_t>(0)) {
      uselocale(m_old);
      freelocale(m_loc);
    }
  }

 private:
  locale_t m_loc;
  locale_t m_old = static_cast<locale_t>(0);
};

struct ArchiveCloser {
  archive* a;
  ~ArchiveCloser() { archive_read_free(a); }
};

}  // namespace

std::string CArchiveReader::SafeBaseName(const std::string& sName) {
  const size_t nSep = sName.find_last_of("/\\");
  std::string sBase = nSep == std::string::npos ? sName : sName.substr(nSep + 1);
  for (char& c : sBase) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (sBase.empty() || sBase == "." || sBase == "..") return "member";
  if (sBase.size() > 200) {
    // The front is dropped so that the extension survives: a name of 205 bytes loses its first 5,
    // and a few more when byte 5 lies inside a UTF-8 character.
    size_t nCut = sBase.size() - 200;
    // Never inside a UTF-8 sequence.
    while (nCut < sBase.size() && (static_cast<unsigned char>(sBase[nCut]) & 0xC0) == 0x80) ++nCut;
    sBase.erase(0, nCut);
  }
  return sBase;
}

namespace {
std::string LibError(archive* a) {
  const char* s = archive_error_string(a);
  return s != nullptr ? s : "unknown error";
}
}  // namespace

std::string CArchiveReader::WriteMember(archive* a, const std::string& sTarget, const std::string& sContent, bool bData,
                                        Budget& budget, bool& bStop) {
  // O_EXCL makes the open fail when the name is already there, even as a link, so an existing file
  // is never overwritten.
  const int fd = open(sTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot be written";
  std::string sWhy;
  uint64_t nSize = 0;
  std::vector<char> buf(bData ? 65536 : 0);
  // Archive data is read until a block of 0 bytes. A link's text is served whole in the first
  // pass, and the second pass yields 0. An empty member therefore leaves an empty file and no
  // reason.
  for (bool bFirst = true;; bFirst = false) {
    la_ssize_t n;
    const char* pData;
    if (bData) {
      n = archive_read_data(a, buf.data(), buf.size());
      pData = buf.data();
    } else {
      n = bFirst ? static_cast<la_ssize_t>(sContent.size()) : 0;
      pData = sContent.data();
    }
    if (n == 0) break;
    if (n < 0) {
      sWhy = "damaged: " + LibError(a);
      break;
    }
    nSize += static_cast<uint64_t>(n);
    // A block is charged before it is checked and written. With a member limit of 100000, the
    // first 65536 bytes are written and the second full block, making 131072, is refused. The
    // bytes of a refused member stay charged to the total.
    budget.nTotalSize += static_cast<uint64_t>(n);
    // Tested before the member limit because it ends the whole archive, while a member that is too
    // large only ends itself.
    if (budget.nTotalSize > budget.nMaxTotalSize) {
      sWhy = "the archive unpacks to more than " + std::to_string(budget.nMaxTotalSize) + " bytes: not read from here on";
      bStop = true;
      break;
    }
    if (nSize > budget.nMaxMemberSize) {
      sWhy = "unpacks to more than " + std::to_string(budget.nMaxMemberSize) + " bytes";
      break;
    }
    if (write(fd, pData, static_cast<size_t>(n)) != n) {
      sWhy = "cannot be written";
      break;
    }
  }
  close(fd);
  if (!sWhy.empty()) unlink(sTarget.c_str());
  return sWhy;
}

std::string CArchiveReader::MemberName(archive* a, archive_entry* entry, const std::string& sArchive) {
  // Names are bytes as stored; a name marked as UTF-8 (which the C locale cannot show) is taken in
  // UTF-8.
  const char* pName = archive_entry_pathname(entry);
  if (pName == nullptr) pName = archive_entry_pathname_utf8(entry);
  std::string sName = pName != nullptr ? pName : "";
  if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
    // The raw format names its one entry "data": the member is the archive's name without its
    // compression extension.
    const size_t nSlash = sArchive.rfind('/');
    sName = sArchive.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
    const size_t nDot = sName.rfind('.');
    // "/in/notes.txt.gz" gives "notes.txt"; a name such as ".gz" is kept, as cutting at position 0
    // would leave nothing.
    if (nDot != std::string::npos && nDot > 0) sName.erase(nDot);
  }
  return sName;
}

bool CArchiveReader::StoreMember(archive* a, Member& member, bool bLink, const char* pLink, const std::string& sArchive,
                                 const std::string& sFolder, Budget& budget, int& nWritten) {
  ++budget.nMembers;
  // The record is appended after this call, so the number is the member's position in Members(),
  // counted from 1. Refused entries take a number too: with a hard link as second entry, the files
  // go to folders 1 and 3.
  const std::string sDir = sFolder + "/" + std::to_string(m_vecMembers.size() + 1);
  // A folder that already exists is a failure as well, so two archives need different target
  // folders.
  if (mkdir(sDir.c_str(), 0700) != 0) {
    member.sRefused = "cannot be written";
    return true;
  }
  const std::string sTarget = sDir + "/" + SafeBaseName(member.sStored);
  bool bStop = false;
  member.sRefused = WriteMember(a, sTarget, bLink ? pLink : "", !bLink, budget, bStop);
  if (member.sRefused.empty()) {
    member.sFile = sTarget;
    ++nWritten;
  }
  if (bStop) m_sError = "Archive " + sArchive + " unpacks to more than " + std::to_string(budget.nMaxTotalSize) + " bytes";
  return !bStop;
}

bool CArchiveReader::TakeMember(archive* a, archive_entry* entry, const std::string& sName, const std::string& sArchive,
                                const std::string& sFolder, Budget& budget, int& nWritten) {
  const auto type = archive_entry_filetype(entry);
  const char* pLink = archive_entry_symlink(entry);
  Member member;
  member.sStored = sName;
  bool bMore = true;
  // Tested before the type, since a hard link can be reported as a regular file. Hard links and
  // special entries are not charged to the member budget.
  if (archive_entry_hardlink(entry) != nullptr) {
    member.sRefused = std::string("hard link to ") + archive_entry_hardlink(entry) + ": its text is that member's";
  } else if (type != AE_IFREG && !(type == AE_IFLNK && pLink != nullptr)) {
    member.sRefused = "special entry (device, pipe or socket)";
  } else if (budget.nMembers + 1 > budget.nMaxMembers) {
    member.sStored.clear();
    member.sRefused = "over the budget of " + std::to_string(budget.nMaxMembers) + " members: not read from here on";
    m_sError = "Archive " + sArchive + " holds more than " + std::to_string(budget.nMaxMembers) + " members";
    bMore = false;
  } else {
    bMore = StoreMember(a, member, type == AE_IFLNK, pLink, sArchive, sFolder, budget, nWritten);
  }
  // When the archive stops here, the error names the budget that ran out.
  if (bMore && !member.sRefused.empty()) m_sError = "Member " + sName + " of " + sArchive + " not read: " + member.sRefused;
  // Appended whether written or refused, which keeps the folder numbers in step with the records.
  m_vecMembers.push_back(std::move(member));
  return bMore;
}

int CArchiveReader::Extract(const std::string& sArchive, const std::string& sFolder, Budget& budget) {
  m_sError.clear();
  m_vecMembers.clear();
  ThreadUtf8Locale utf8;
  archive* a = archive_read_new();
  // Declared after utf8 and so destroyed before it: the archive is freed while the UTF-8 locale is
  // still in force.
  ArchiveCloser closer{a};
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // A lone compressed stream (file.txt.gz) is one member.
  archive_read_support_format_raw(a);
  for (const std::string& sPass : m_vecPass) archive_read_add_passphrase(a, sPass.c_str());
  if (archive_read_open_filename(a, sArchive.c_str(), 65536) != ARCHIVE_OK) {
    m_sError = "Cannot read archive " + sArchive + ": " + LibError(a);
    return -1;
  }
  int nWritten = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    // A warning still delivers a usable entry. Other codes end the walk, but members already
    // recorded are kept and their count is returned with the error text set.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      m_sError = "Damaged archive " + sArchive + ": " + LibError(a);
      if (m_vecMembers.empty()) return -1;
      break;
    }
    // Raw data without a compression filter is no archive at all.
    if (archive_format(a) == ARCHIVE_FORMAT_RAW && archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
      m_sError = "Not an archive: " + sArchive;
      return -1;
    }
    // Skipped before TakeMember, so folders use up neither a number nor budget.
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    if (!TakeMember(a, entry, MemberName(a, entry, sArchive), sArchive, sFolder, budget, nWritten)) break;
  }
  return nWritten;
}
