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
    nStart = nEnd + 1;
  }
  // A backslash names a folder on Windows: refuse "..\\" there as well.
  if (sOut.find("..\\") != std::string::npos || sOut.find("\\..") != std::string::npos) return "";
  return sOut;
}

namespace {

// Creates the folders of sRelative's folder part below sFolder; false when one exists as something
// else than a folder (a link, say).
bool MakeFolders(const std::string& sFolder, const std::string& sRelative) {
  size_t nPos = 0;
  while ((nPos = sRelative.find('/', nPos)) != std::string::npos) {
    const std::string sDir = sFolder + "/" + sRelative.substr(0, nPos);
    if (mkdir(sDir.c_str(), 0700) != 0) {
      struct stat st;
      if (errno != EEXIST || lstat(sDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    ++nPos;
  }
  return true;
}

// For the life of the object the calling thread (only it) uses the C.UTF-8 character type, so
// that libarchive hands UTF-8 member names over as they are instead of failing to convert them to
// the C locale's ASCII. Names without a charset mark stay the bytes stored.
class ThreadUtf8Locale {
 public:
  ThreadUtf8Locale() : m_loc(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (m_loc != static_cast<locale_t>(0)) m_old = uselocale(m_loc);
  }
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

int CArchiveReader::Extract(const std::string& sArchive, const std::string& sFolder, Budget& budget) {
  m_sError.clear();
  m_sSkipped.clear();
  ThreadUtf8Locale utf8;
  archive* a = archive_read_new();
  ArchiveCloser closer{a};
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // A lone compressed stream (file.txt.gz) is one member.
  archive_read_support_format_raw(a);
  if (archive_read_open_filename(a, sArchive.c_str(), 65536) != ARCHIVE_OK) {
    m_sError = "Cannot read archive " + sArchive + ": " + (archive_error_string(a) ? archive_error_string(a) : "");
    return -1;
  }
  int nWritten = 0;
  std::vector<char> buf(65536);
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      m_sError = "Damaged archive " + sArchive + ": " + (archive_error_string(a) ? archive_error_string(a) : "");
      return -1;
    }
    // Names are bytes as stored; a name marked as UTF-8 (which the C locale cannot show) is taken
    // in UTF-8.
    const char* pName = archive_entry_pathname(entry);
    if (pName == nullptr) pName = archive_entry_pathname_utf8(entry);
    std::string sName = pName != nullptr ? pName : "";
    if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
      // Raw data without a compression filter is no archive at all.
      if (archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
        m_sError = "Not an archive: " + sArchive;
        return -1;
      }
      // The raw format names its one entry "data": the member is the archive's name without its
      // compression extension.
      const size_t nSlash = sArchive.rfind('/');
      sName = sArchive.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
      const size_t nDot = sName.rfind('.');
      if (nDot != std::string::npos && nDot > 0) sName.erase(nDot);
    }
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      m_sSkipped += "link or special entry refused: " + sName + "\n";
      continue;
    }
    const std::string sRelative = SafeRelativeName(sName);
    if (sRelative.empty()) {
      m_sSkipped += "unsafe name refused: " + sName + "\n";
      continue;
    }
    if (budget.nMembers + 1 > budget.nMaxMembers) {
      m_sError = "Archive " + sArchive + " holds more than " + std::to_string(budget.nMaxMembers) + " members";
      return -2;
    }
    if (!MakeFolders(sFolder, sRelative)) {
      m_sSkipped += "folder cannot be made: " + sName + "\n";
      continue;
    }
    const std::string sTarget = sFolder + "/" + sRelative;
    // A second entry of the same name replaces the first; never through a link.
    unlink(sTarget.c_str());
    const int fd = open(sTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      m_sSkipped += "cannot be written: " + sName + "\n";
      continue;
    }
    ++budget.nMembers;
    ++nWritten;
    uint64_t nSize = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
      if (n == 0) break;
      if (n < 0) {
        close(fd);
        m_sError = "Damaged member " + sName + " in " + sArchive + ": " +
                   (archive_error_string(a) ? archive_error_string(a) : "");
        return -1;
      }
      nSize += static_cast<uint64_t>(n);
      budget.nTotalSize += static_cast<uint64_t>(n);
      if (nSize > budget.nMaxMemberSize) {
        close(fd);
        m_sError = "Member " + sName + " of " + sArchive + " unpacks to more than " +
                   std::to_string(budget.nMaxMemberSize) + " bytes";
        return -2;
      }
      if (budget.nTotalSize > budget.nMaxTotalSize) {
        close(fd);
        m_sError = "Archive " + sArchive + " unpacks to more than " + std::to_string(budget.nMaxTotalSize) + " bytes";
        return -2;
      }
      if (write(fd, buf.data(), static_cast<size_t>(n)) != n) {
        close(fd);
        m_sError = "Cannot write member " + sName + " of " + sArchive;
        return -1;
      }
    }
    close(fd);
  }
  return nWritten;
}
