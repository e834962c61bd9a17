#include "base/ReadFile.h"
#include "base/TableIO.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/Globals.h"
#include "base/Log.h"

namespace {

class Lock {
 public:
  explicit Lock(pthread_mutex_t* m) : m_(m) {
    if (m_ != nullptr) pthread_mutex_lock(m_);
  }
  ~Lock() {
    if (m_ != nullptr) pthread_mutex_unlock(m_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pthread_mutex_t* m_;
};

// Block size when a caller passes 0 (which would otherwise never make progress).
constexpr size_t kDefaultBlock = 1 << 16;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CReadFile

CReadFile::CReadFile() : m_fpFileRead(nullptr), m_nFileSize(0) { pthread_mutex_init(&m_mutex, nullptr); }

CReadFile::~CReadFile() {
  if (m_fpFileRead != nullptr) fclose(m_fpFileRead);
  pthread_mutex_destroy(&m_mutex);
}

// Opens sFilename in place of the file held so far. Only regular files are read: a directory
// opens fine on Linux and reports a size, but has no content to give.
bool CReadFile::Reopen(const char* sFilename) {
  // Opened without blocking, so that a named pipe cannot hang the reader before it is refused.
  FILE* fp = nullptr;
  const int fd = open(sFilename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, 0) == 0) fp = fdopen(fd, "rb");
    if (fp == nullptr) close(fd);
  }
  if (fp == nullptr) {
    const std::string sText = std::string("Failed open file  ") + sFilename;
    SetLastErrorMessage(sText);
    WriteLog(sText);
    return false;
  }
  if (m_fpFileRead != nullptr) fclose(m_fpFileRead);
  m_fpFileRead = fp;
  m_sFileRead = sFilename;
  m_nFileSize = 0;
  return true;
}

size_t CReadFile::ReadFile(const char* sFilename, char** pBuffer, long offset, size_t length, bool bZeroIsAll) {
  if (sFilename == nullptr || pBuffer == nullptr) return 0;
  Lock lock(&m_mutex);
  // Names are compared exactly: on this file system "A.txt" and "a.txt" are different files.
  if (m_fpFileRead == nullptr || m_sFileRead != sFilename) {
    if (!Reopen(sFilename)) return 0;
  }
  // The size is taken again on every read: a file kept open may have grown or shrunk since.
  struct stat st {};
  if (fstat(fileno(m_fpFileRead), &st) != 0) {
    WriteError("_fstat( _fileno(m_fpFileRead) failed");
    WriteError(sFilename);
    m_nFileSize = 0;
  } else {
    m_nFileSize = static_cast<size_t>(st.st_size);
  }

  size_t count = length;
  if (length == 0 && bZeroIsAll) count = m_nFileSize;
  // Never allocate for bytes the file cannot give.
  const size_t available =
      (offset >= 0 && static_cast<size_t>(offset) < m_nFileSize) ? m_nFileSize - static_cast<size_t>(offset) : 0;
  if (count > available) count = available;

  char* pData = new (std::nothrow) char[count + 1];
  if (pData == nullptr) {
    ReportError(std::string("Out of memory reading file ") + sFilename);
    return 0;
  }
  size_t nRead = 0;
  if (count > 0 && fseek(m_fpFileRead, offset, SEEK_SET) == 0) {
    nRead = fread(pData, 1, count, m_fpFileRead);
  }
  // A file that shrank between fstat and fread leaves a tail: never hand out stale heap bytes.
  std::memset(pData + nRead, 0, count + 1 - nRead);
  *pBuffer = pData;
  return nRead;
}

size_t CReadFile::ReadFile(const char* sFilename, std::string& sBuffer, long offset, size_t length,
                           bool bZeroIsAll) {
  char* pData = nullptr;
  const size_t nRead = ReadFile(sFilename, &pData, offset, length, bZeroIsAll);
  size_t nResult = 0;
  sBuffer.clear();
  if (nRead > 0) {
    try {
      sBuffer.reserve(nRead);
      for (size_t i = 0; i < nRead; ++i) {
        if (pData[i] != '\0') sBuffer += pData[i];
      }
      nResult = sBuffer.size();
    } catch (const std::bad_alloc&) {
      sBuffer.clear();
      nResult = 0;
    }
  }
  delete[] pData;
  if (nRead == 0) {
    ReportError(std::string("Error read file ") + (sFilename != nullptr ? sFilename : ""));
  }
  return nResult;
}

size_t ReadFile(const char* sFilename, char** pBuffer, long offset, size_t length, bool bZeroIsAll) {
  CReadFile reader;
  return reader.ReadFile(sFilename, pBuffer, offset, length, bZeroIsAll);
}

size_t ReadFile(const char* sFilename, std::string& sBuffer, long offset, size_t length, bool bZeroIsAll) {
  CReadFile reader;
  return reader.ReadFile(sFilename, sBuffer, offset, length, bZeroIsAll);
}

// ---------------------------------------------------------------------------------------------
// Files named by callers

FILE* OpenCallerFile(const char* sFilename, size_t nMaxBytes) {
  if (sFilename == nullptr) return nullptr;
  // Opened without blocking, so that a named pipe without a writer is refused, not waited on.
  const int fd = open(sFilename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    ReportError(std::string("Cannot open file ") + sFilename);
    return nullptr;
  }
  struct stat st {};
  const char* sReason = nullptr;
  if (fstat(fd, &st) != 0) {
    sReason = "Cannot open file ";
  } else if (!S_ISREG(st.st_mode)) {
    sReason = "Not a regular file ";
  } else if (static_cast<unsigned long long>(st.st_size) > nMaxBytes) {
    sReason = "File larger than the limit ";
  } else if (fcntl(fd, F_SETFL, 0) != 0) {
    sReason = "Cannot open file ";
  }
  FILE* fp = sReason == nullptr ? fdopen(fd, "rb") : nullptr;
  if (fp == nullptr) {
    close(fd);
    ReportError(std::string(sReason != nullptr ? sReason : "Cannot open file ") + sFilename);
  }
  return fp;
}

bool ReadCallerFile(const char* sFilename, std::string& sContent, size_t nMaxBytes) {
  sContent.clear();
  FILE* fp = OpenCallerFile(sFilename, nMaxBytes);
  if (fp == nullptr) return false;
  bool bOk = true;
  try {
    char buf[1 << 16];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) {
      if (sContent.size() + n > nMaxBytes) {
        ReportError(std::string("File larger than the limit ") + sFilename);
        bOk = false;
        break;
      }
      sContent.append(buf, n);
    }
    if (bOk && ferror(fp)) {
      ReportError(std::string("Error read file ") + sFilename);
      bOk = false;
    }
  } catch (const std::bad_alloc&) {
    ReportError(std::string("Out of memory reading file ") + sFilename);
    bOk = false;
  }
  fclose(fp);
  if (!bOk) sContent.clear();
  return bOk;
}

// Bytes read beyond a piece, so that a cut sees the character standing across the piece's end.
constexpr size_t kLookAhead = 4;

size_t CharacterBoundaryCut(const char* s, size_t n, size_t nMax) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  const size_t nEnd = nMax < n ? nMax : n;
  // UTF-8: every character start up to nEnd must lead the right number of continuation bytes.
  size_t nLastStart = 0;
  bool bUtf8 = true;
  for (size_t i = 0; i < nEnd && bUtf8;) {
    const unsigned char c = u[i];
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0) {
      bUtf8 = false;
      break;
    }
    for (size_t k = 1; k < len && i + k < n; ++k)
      if ((u[i + k] & 0xC0) != 0x80) bUtf8 = false;
    nLastStart = i;
    i += len;
    if (i <= nEnd) nLastStart = i;
  }
  if (bUtf8) return nLastStart;
  size_t i = 0;
  while (i < nEnd) {
    const size_t len = u[i] >= 0x81 ? 2 : 1;
    if (i + len > nEnd) break;
    i += len;
  }
  return i;
}

CPieceReader::CPieceReader(const char* sFilename, size_t nMaxPiece, LineCutter cutLine)
    : m_sName(sFilename != nullptr ? sFilename : ""), m_nMaxPiece(nMaxPiece < 2 ? 2 : nMaxPiece), m_cutLine(cutLine) {
  m_fp = OpenCallerFile(sFilename, static_cast<size_t>(-1));
}

CPieceReader::~CPieceReader() {
  if (m_fp != nullptr) fclose(m_fp);
}

bool CPieceReader::Next(std::string& sPiece) {
  sPiece.clear();
  if (m_fp == nullptr || m_bFailed) return false;
  try {
    // Fill the buffer up to one piece and a few bytes more, so that a cut sees the character
    // that stands across the piece's end.
    const size_t nFill = m_nMaxPiece + kLookAhead;
    while (!m_bEof && m_sBuffer.size() < nFill) {
      const size_t nWant = nFill - m_sBuffer.size();
      const size_t nOld = m_sBuffer.size();
      m_sBuffer.resize(nFill);
      const size_t n = fread(&m_sBuffer[nOld], 1, nWant, m_fp);
      m_sBuffer.resize(nOld + n);
      if (n < nWant) {
        if (ferror(m_fp)) {
          ReportError("Error read file " + m_sName);
          m_bFailed = true;
          return false;
        }
        m_bEof = true;
      }
    }
  } catch (const std::bad_alloc&) {
    ReportError("Out of memory reading file " + m_sName);
    m_bFailed = true;
    return false;
  }
  if (m_sBuffer.empty()) return false;
  size_t nTake = m_sBuffer.size();
  if (m_sBuffer.size() > m_nMaxPiece) {
    const size_t nLastFeed = m_sBuffer.rfind('\n', m_nMaxPiece - 1);
    if (nLastFeed != std::string::npos) {
      nTake = nLastFeed + 1;
    } else {
      // The cutter sees the bytes up to a place where no UTF-8 character continues: the bytes
      // after the buffer are unknown, so the window ends before the buffer's last byte and
      // before any continuation byte (of valid UTF-8, at most 3 stand in a row).
      size_t nSeen = m_sBuffer.size();
      if (!m_bEof) {
        const auto* u = reinterpret_cast<const unsigned char*>(m_sBuffer.data());
        nSeen = m_sBuffer.size() - 1;
        while (nSeen > m_nMaxPiece && (u[nSeen] & 0xC0) == 0x80) --nSeen;
      }
      const LineCutter cut = m_cutLine != nullptr ? m_cutLine : CharacterBoundaryCut;
      nTake = cut(m_sBuffer.data(), nSeen, m_nMaxPiece);
      if (nTake == 0 || nTake > m_nMaxPiece) nTake = m_nMaxPiece;
    }
  }
  sPiece.assign(m_sBuffer, 0, nTake);
  m_sBuffer.erase(0, nTake);
  return true;
}

// ---------------------------------------------------------------------------------------------
// FileCopy

long FileCopy(FILE* fpSrc, FILE* fpDsn, size_t nMemUsed, pthread_mutex_t* nMutex, size_t nLengthLimit) {
  if (fpSrc == nullptr || fpDsn == nullptr) return -2;
  if (nMemUsed == 0) nMemUsed = kDefaultBlock;
  // The whole copy and the final position are taken under the caller's mutex, so a concurrent
  // append by another holder can neither fail a good copy nor hide a short one.
  Lock lock(nMutex);
  std::unique_ptr<char[]> pBuf(new (std::nothrow) char[nMemUsed + 1]);
  if (!pBuf) return -2;
  if (fseek(fpDsn, 0, SEEK_END) != 0) return -2;
  const long nStart = ftell(fpDsn);
  if (nStart < 0 || fseek(fpSrc, 0, SEEK_SET) != 0) return -2;

  size_t nCopied = 0;
  bool bWriteFailed = false;
  while (nLengthLimit == 0 || nCopied < nLengthLimit) {
    size_t nBlock = nMemUsed;
    if (nLengthLimit != 0 && nLengthLimit - nCopied < nBlock) nBlock = nLengthLimit - nCopied;
    const size_t nRead = fread(pBuf.get(), 1, nBlock, fpSrc);
    if (nRead == 0) break;
    if (fwrite(pBuf.get(), 1, nRead, fpDsn) != nRead) {
      bWriteFailed = true;
      break;
    }
    nCopied += nRead;
  }
  if (fflush(fpDsn) != 0) bWriteFailed = true;
  if (fseek(fpDsn, 0, SEEK_END) != 0) return -2;
  const long nEnd = ftell(fpDsn);

  struct stat st {};
  if (fstat(fileno(fpSrc), &st) != 0) return -1;
  const size_t nExpected = nLengthLimit != 0 ? nLengthLimit : static_cast<size_t>(st.st_size);
  if (bWriteFailed || nEnd < nStart || static_cast<size_t>(nEnd - nStart) != nExpected) return -2;
  return nEnd;
}

long FileCopy(FILE* fpSrc, FILE* fpDsn, size_t nStart, size_t nEnd, unsigned char* pBuf, size_t nBufSize,
              pthread_mutex_t* nMutex) {
  if (fpSrc == nullptr || fpDsn == nullptr || pBuf == nullptr || nBufSize == 0 || nEnd <= nStart) return 0;
  Lock lock(nMutex);
  if (nStart > static_cast<size_t>(LONG_MAX) || fseek(fpSrc, static_cast<long>(nStart), SEEK_SET) != 0) return 0;
  size_t nCopied = 0;
  while (nCopied < nEnd - nStart) {
    size_t nBlock = nBufSize;
    if (nEnd - nStart - nCopied < nBlock) nBlock = nEnd - nStart - nCopied;
    const size_t nRead = fread(pBuf, 1, nBlock, fpSrc);
    if (nRead == 0) break;
    const size_t nWritten = fwrite(pBuf, 1, nRead, fpDsn);
    nCopied += nWritten;
    if (nWritten != nRead) break;
  }
  return static_cast<long>(nCopied);
}

namespace {

void CopyFailed(const char* sWhat, const std::string& sName) {
  WriteError(sWhat);
  WriteError(sName);
}

}  // namespace

bool FileCopy(const char* sSrcFile, const char* sDsnFile, size_t nMemUsed) {
  const std::string sSrc = sSrcFile != nullptr ? sSrcFile : "";
  const std::string sDsn = sDsnFile != nullptr ? sDsnFile : "";
  FILE* fpSrc = sSrcFile != nullptr ? fopen(sSrcFile, "rbe") : nullptr;
  if (fpSrc == nullptr) {
    CopyFailed("Error read file", sSrc);
    return false;
  }
  // Refuse to copy a file onto itself: the copy would first empty its own source.
  struct stat stSrc {}, stDsn {};
  if (sDsnFile == nullptr || (stat(sDsnFile, &stDsn) == 0 && fstat(fileno(fpSrc), &stSrc) == 0 &&
                              stSrc.st_dev == stDsn.st_dev && stSrc.st_ino == stDsn.st_ino)) {
    CopyFailed("Error write file", sDsn);
    fclose(fpSrc);
    return false;
  }
  // The copy goes to a temporary file renamed over the destination, so a failed copy leaves an
  // existing destination whole.
  CTableWriter writer;
  bool bOk = writer.Open(sDsnFile, false);
  if (bOk) {
    bOk = FileCopy(fpSrc, writer.Stream(), nMemUsed, nullptr, 0) >= 0 && writer.Commit();
  }
  fclose(fpSrc);
  if (!bOk) CopyFailed("Error write file", sDsn);
  return bOk;
}
