#include "base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <new>

#include "base/Globals.h"

namespace {

// Guards the one-time fill of g_sLogPath against two first writes at once.
std::mutex g_logPathMutex;

// The log directory with its trailing "/", or "" (current directory) when it cannot be found.
std::string DefaultLogDir() {
  std::lock_guard<std::mutex> lock(g_logPathMutex);
  if (g_sLogPath.empty()) {
    char buf[4096];
    if (getcwd(buf, sizeof(buf)) != nullptr) g_sLogPath = buf;
  }
  if (g_sLogPath.empty()) return std::string();
  std::string dir = g_sLogPath;
  if (dir.back() != '/') dir += '/';
  return dir;
}

struct Stamp {
  time_t seconds;
  char day[16];   // YYYYMMDD
  char time[32];  // YYYY-mm-dd HH:MM:SS
};

Stamp Now() {
  Stamp s{};
  s.seconds = time(nullptr);
  struct tm tmLocal {};
  localtime_r(&s.seconds, &tmLocal);
  strftime(s.day, sizeof(s.day), "%Y%m%d", &tmLocal);
  strftime(s.time, sizeof(s.time), "%Y-%m-%d %H:%M:%S", &tmLocal);
  return s;
}

// One append-mode descriptor per thread for the file it logged to last. The processors log a line
// on every call, and opening and closing the file each time cost more than the call itself. The
// descriptor is only kept for an absolute path (a relative one changes with the current directory),
// and never for a file that is gone: before every line the open file's link count is read (fstat),
// so a log file deleted, or replaced by a rename over it, gets the next line in the file the path
// names now, even within the same second. Once a second the path itself is looked up and compared
// with the open file (device and inode), so a log file renamed away (rotated) is let go then; its
// lines of that second are in the renamed file, not lost. Each line is one write() in append mode,
// so lines of concurrent writers still never interleave.
class CachedLogFile {
 public:
  ~CachedLogFile() { Close(); }

  // Appends the line to sFile at time now (seconds); false when the file cannot be opened or
  // written.
  bool Append(const std::string& sFile, const std::string& sLine, time_t now) {
    const bool bKeep = !sFile.empty() && sFile[0] == '/';
    if (m_fd >= 0 && (!bKeep || sFile != m_sFile || !StillNamed(now))) Close();
    if (m_fd < 0 && !Open(sFile, now)) return false;
    const bool bWritten = WriteAll(sLine);
    if (!bKeep) Close();
    return bWritten;
  }

 private:
  bool Open(const std::string& sFile, time_t now) {
    m_fd = open(sFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) return false;
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
      Close();
      return false;
    }
    m_sFile = sFile;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_tChecked = now;
    return true;
  }
  // Whether the open file still has a name, and (looked up once a second) the kept path's.
  bool StillNamed(time_t now) {
    struct stat st;
    if (fstat(m_fd, &st) != 0 || st.st_nlink == 0) return false;
    if (now == m_tChecked) return true;
    m_tChecked = now;
    return stat(m_sFile.c_str(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
  }
  bool WriteAll(const std::string& sLine) const {
    size_t nDone = 0;
    while (nDone < sLine.size()) {
      const ssize_t n = write(m_fd, sLine.data() + nDone, sLine.size() - nDone);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      nDone += static_cast<size_t>(n);
    }
    return true;
  }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

  int m_fd = -1;
  std::string m_sFile;
  dev_t m_dev = 0;
  ino_t m_ino = 0;
  time_t m_tChecked = 0;  // when the path was last compared with the open file
};

}  // namespace

void WriteLog(std::string content, const char* sFilePath, bool bError) {
  if (!g_bLog) return;
  try {
    std::string sFile;
    if (sFilePath != nullptr && *sFilePath != '\0') {
      sFile = sFilePath;
      if (sFile.back() != '/' && sFile.back() != '\\') sFile += '/';
    } else {
      // An empty directory would otherwise become "/" and put the log in the root.
      sFile = DefaultLogDir();
    }
    const Stamp stamp = Now();
    sFile += stamp.day;
    sFile += bError ? ".err" : ".log";

    // One write per line, in append mode: lines of concurrent writers never interleave.
    std::string sLine;
    sLine.reserve(content.size() + 32);
    sLine += '[';
    sLine += stamp.time;
    sLine += "]\t";
    sLine += content;
    sLine += '\n';

    // A line whose file cannot be written is lost: a library prints nothing on its caller's
    // standard streams.
    static thread_local CachedLogFile file;
    file.Append(sFile, sLine, stamp.seconds);
  } catch (const std::bad_alloc&) {
    // Logging never fails its caller.
  }
}

void WriteError(std::string content, const char* sFilePath) { WriteLog(std::move(content), sFilePath, true); }

void WriteLog(FILE* fp, std::string content) {
  if (fp == nullptr) return;
  try {
    const Stamp stamp = Now();
    const std::string sLine = std::string("[") + stamp.time + "] " + content + "\n";
    fwrite(sLine.data(), 1, sLine.size(), fp);
  } catch (const std::bad_alloc&) {
  }
}

void ReportError(const std::string& sText, const char* sFilePath) {
  SetLastErrorMessage(sText);
  WriteError(sText, sFilePath);
}
