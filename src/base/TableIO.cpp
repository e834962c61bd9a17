/*
 * Reads little-endian table files, writes files by way of a temporary one, and reads text line by
 * line. A table reader has two modes, told apart by m_fd: Open loads the whole file and closes it,
 * while OpenStream keeps the descriptor and reads ahead into a buffer. The typed reads go through
 * Next or ReadBytes, which move m_nPos in both modes. A stream needs Finish at the end to learn
 * whether the file grew. A writer remembers a failed write until Commit, which alone puts the new
 * file in place.
 */
#include "base/TableIO.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Log.h"

// The constant false lets a caller report and fail in one return statement.
bool TableFail(const std::string& sText) {
  ReportError(sText);
  return false;
}

// stat follows symbolic links, so a link to a regular file passes.
bool IsRegularFile(const char* sFilename) {
  struct stat st;
  return sFilename != nullptr && stat(sFilename, &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Read-ahead of a stream reader for its small fields; bulk reads of this size or more go straight
// into the caller's array.
constexpr size_t kStreamChunk = size_t{64} << 10;

}  // namespace

CTableReader::~CTableReader() {
  if (m_fd >= 0) close(m_fd);
}

// Drops what an earlier open left, so one reader can serve several files in turn. The name is kept
// even when the answer is false, because the callers' error text needs it.
bool CTableReader::Reset(const char* sFilename) {
  m_pBytes.reset();
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_bFailed = false;
  m_nBufPos = m_nBufEnd = 0;
  m_nFilePos = 0;
  m_nSize = 0;
  m_nPos = 0;
  m_sFilename = sFilename ? sFilename : "";
  return IsRegularFile(sFilename);
}

bool CTableReader::OpenFile(uint64_t nMaxBytes) {
  // The name was checked to be a regular file, so the open cannot block on a FIFO; the open file is
  // checked again in case the name changed in between.
  const int fd = open(m_sFilename.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // The sign is tested before the casts, which would turn a negative size into a huge one.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > nMaxBytes || static_cast<uint64_t>(st.st_size) > SIZE_MAX) {
    if (fd >= 0) close(fd);
    return TableFail("Fail read file " + m_sFilename);
  }
  m_fd = fd;
  m_nSize = static_cast<size_t>(st.st_size);
  return true;
}

bool CTableReader::Open(const char* sFilename, uint64_t nMaxBytes) {
  if (!Reset(sFilename)) return TableFail("Fail read file " + m_sFilename);
  if (!OpenFile(nMaxBytes)) return false;
  const size_t nSize = m_nSize;
  // Stays 0 until all bytes are in, so a failed load leaves no size without data behind it.
  m_nSize = 0;
  bool bOk = true;
  if (nSize > 0) {
    try {
      m_pBytes = std::unique_ptr<unsigned char[], TableBytesFree>(TableAllocator<unsigned char>().allocate(nSize),
                                                                  TableBytesFree{nSize});
    } catch (const std::bad_alloc&) {
      bOk = false;
    }
    bOk = bOk && ReadFully(m_pBytes.get(), nSize);
  }
  // The file did not grow under us.
  unsigned char c;
  bOk = bOk && read(m_fd, &c, 1) == 0;
  close(m_fd);
  m_fd = -1;
  if (!bOk) {
    m_pBytes.reset();
    return TableFail("Fail read file " + m_sFilename);
  }
  m_nSize = nSize;
  return true;
}

bool CTableReader::OpenStream(const char* sFilename, uint64_t nMaxBytes) {
  if (!Reset(sFilename)) return TableFail("Fail read file " + m_sFilename);
  return OpenFile(nMaxBytes);
}

// read may deliver less than asked, hence the loop; 0 means the file ended early and counts as
// failure. m_nFilePos follows along, as StreamRead derives the unread rest from it.
bool CTableReader::ReadFully(unsigned char* pDest, size_t nLen) {
  while (nLen > 0) {
    const ssize_t n = read(m_fd, pDest, nLen);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    m_nFilePos += static_cast<size_t>(n);
    pDest += n;
    nLen -= static_cast<size_t>(n);
  }
  return true;
}

// Reports only the first failure; m_bFailed then makes later stream reads fail without another
// message.
bool CTableReader::ReadFailed() {
  if (!m_bFailed) TableFail("Fail read file " + m_sFilename);
  m_bFailed = true;
  return false;
}

// With pDest null this only makes nLen bytes lie in one piece at m_nBufPos, and Next steps over
// them; with pDest it copies them out and moves m_nBufPos itself. Callers must have checked nLen
// against Remaining, or the refill could fall short of it.
bool CTableReader::StreamRead(unsigned char* pDest, size_t nLen) {
  if (m_bFailed) return false;
  const size_t nHave = m_nBufEnd - m_nBufPos;
  if (pDest != nullptr) {
    const size_t n = nHave < nLen ? nHave : nLen;
    if (n > 0) memcpy(pDest, m_pBuf.get() + m_nBufPos, n);
    m_nBufPos += n;
    pDest += n;
    nLen -= n;
    if (nLen == 0) return true;
    // The buffer is used up here, so bypassing it keeps the bytes in order: with 4 buffered and
    // 100000 wanted, 4 are copied and 99996 are read straight into pDest.
    if (nLen >= kStreamChunk) return ReadFully(pDest, nLen) || ReadFailed();
  } else if (nLen <= nHave) {
    return true;
  }
  // Into the buffer: what is left of it moves to the front, then as much of the file as fits.
  const size_t nKeep = pDest != nullptr ? 0 : nHave;
  const size_t nWant = pDest != nullptr ? nLen : nLen - nHave;
  // A long field grows the buffer: for 70000 bytes with 10 held, nWant is 69990 and nCap 70000.
  // Otherwise the capacity is one chunk.
  const size_t nCap = nKeep + nWant > kStreamChunk ? nKeep + nWant : kStreamChunk;
  if (nCap > m_nBufCap) {
    std::unique_ptr<unsigned char[]> pNew(new (std::nothrow) unsigned char[nCap]);
    if (pNew == nullptr) return ReadFailed();
    // Must come before the swap, after which the old array belongs to pNew and is freed with it.
    if (nKeep > 0) memcpy(pNew.get(), m_pBuf.get() + m_nBufPos, nKeep);
    m_pBuf.swap(pNew);
    m_nBufCap = nCap;
  } else if (nKeep > 0) {
    // memmove, since the old and new place of the kept bytes may overlap.
    memmove(m_pBuf.get(), m_pBuf.get() + m_nBufPos, nKeep);
  }
  m_nBufPos = 0;
  m_nBufEnd = nKeep;
  const size_t nUnread = m_nSize - m_nFilePos;
  // Bounded by the size taken at opening, so reading ahead never asks for bytes past it and a
  // short read is a real failure.
  const size_t nAhead = m_nBufCap - nKeep < nUnread ? m_nBufCap - nKeep : nUnread;
  if (!ReadFully(m_pBuf.get() + nKeep, nAhead)) return ReadFailed();
  m_nBufEnd = nKeep + nAhead;
  if (pDest != nullptr) {
    memcpy(pDest, m_pBuf.get(), nLen);
    m_nBufPos = nLen;
  }
  return true;
}

// Consumes nothing when fewer than nLen bytes are left. On a stream the pointer lies in the
// read-ahead buffer, so the next read may overwrite or free what it points to; use or copy the
// bytes first.
const unsigned char* CTableReader::Next(size_t nLen) {
  if (nLen > Remaining()) return nullptr;
  const unsigned char* p;
  if (m_fd < 0) {
    p = m_pBytes.get() + m_nPos;
  } else {
    if (!StreamRead(nullptr, nLen)) return nullptr;
    p = m_pBuf.get() + m_nBufPos;
    m_nBufPos += nLen;
  }
  m_nPos += nLen;
  return p;
}

bool CTableReader::Finish() {
  if (m_fd < 0) return true;
  if (m_bFailed) return false;
  // A byte beyond the size the file was opened with: it grew under the reader.
  unsigned char c;
  ssize_t n;
  do {
    // Asks at the opening size itself, so the check also works when the caller stopped before the
    // end.
    n = pread(m_fd, &c, 1, static_cast<off_t>(m_nSize));
  } while (n < 0 && errno == EINTR);
  return n == 0 || ReadFailed();
}

// Looks at a value anywhere in the file without moving m_nPos; pread leaves the stream's file
// offset alone too, so sequential reading goes on undisturbed.
bool CTableReader::PeekInt32At(size_t nOffset, int32_t& nValue) {
  // The offset is tested first so that the subtraction cannot wrap; size 10 and offset 7 leave 3
  // bytes, which is too few.
  if (nOffset > m_nSize || m_nSize - nOffset < 4) return false;
  unsigned char b[4];
  if (m_fd < 0) {
    memcpy(b, m_pBytes.get() + nOffset, 4);
  } else {
    if (m_bFailed) return false;
    ssize_t n;
    do {
      n = pread(m_fd, b, 4, static_cast<off_t>(nOffset));
    } while (n < 0 && errno == EINTR);
    if (n != 4) return ReadFailed();
  }
  nValue = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

const unsigned char* CTableReader::Take(size_t nLen) { return Next(nLen); }

bool CTableReader::ReadBytes(void* pDest, size_t nLen) {
  if (nLen > Remaining()) return false;
  // An empty read on a stream still passes on an earlier failure.
  if (nLen == 0) return m_fd < 0 || !m_bFailed;
  if (m_fd < 0) {
    memcpy(pDest, m_pBytes.get() + m_nPos, nLen);
  } else if (!StreamRead(static_cast<unsigned char*>(pDest), nLen)) {
    return false;
  }
  m_nPos += nLen;
  return true;
}

bool CTableReader::ReadInt32(int32_t& nValue) {
  const unsigned char* p = Next(4);
  if (p == nullptr) return false;
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  nValue = static_cast<int32_t>(u);
  return true;
}

bool CTableReader::ReadInt32s(int32_t* pDest, size_t nCount) {
  // Divides because nCount * 4 could wrap for a huge count. With 10 bytes left, 10 / 4 is 2, so a
  // count of 3 fails.
  if (nCount > Remaining() / 4) return false;
  if (!ReadBytes(pDest, nCount * 4)) return false;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (size_t i = 0; i < nCount; i++) pDest[i] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(pDest[i])));
#endif
  return true;
}

bool CTableReader::ReadUInt8(uint8_t& nValue) {
  const unsigned char* p = Next(1);
  if (p == nullptr) return false;
  nValue = *p;
  return true;
}

// Silent after a failed read, which was already reported, so an I/O error is not also shown as a
// corrupt file.
bool CTableReader::Corrupt(const std::string& sWhat) const {
  if (m_bFailed) return false;
  return TableFail("Corrupt table file " + m_sFilename + ": " + sWhat);
}

CTableWriter::~CTableWriter() { Abort(); }

// After a successful Commit both m_fp and m_sTemp are empty, so the destructor's call leaves the
// finished file alone.
void CTableWriter::Abort() {
  if (m_fp != nullptr) {
    fclose(m_fp);
    m_fp = nullptr;
  }
  if (!m_sTemp.empty()) {
    unlink(m_sTemp.c_str());
    m_sTemp.clear();
  }
}

bool CTableWriter::Fail(const std::string& sText) const { return m_bReport ? TableFail(sText) : false; }

bool CTableWriter::Open(const char* sFilename, bool bReport) {
  Abort();
  m_bFailed = false;
  m_bReport = bReport;
  m_sTarget = sFilename ? sFilename : "";
  m_nMode = 0644;
  if (m_sTarget.empty()) return Fail("Cannot create file (empty name)");
  struct stat stOld;
  if (stat(sFilename, &stOld) == 0) {
    if (!S_ISREG(stOld.st_mode)) {
      errno = S_ISDIR(stOld.st_mode) ? EISDIR : EINVAL;  // the reason for callers that report it
      return Fail("Cannot create file " + m_sTarget + ": not a regular file");
    }
    m_nMode = stOld.st_mode & 07777;
    // Resolves symbolic links, so that the rename in Commit replaces the file pointed to and not
    // the link.
    if (char* pReal = realpath(sFilename, nullptr)) {
      m_sTarget = pReal;
      free(pReal);
    }
  }
  // Beside the target and so in the same directory, since rename cannot move a file across file
  // systems.
  std::string sTemplate = m_sTarget + ".tmpXXXXXX";
  int fd = mkstemp(sTemplate.data());
  if (fd < 0) return Fail("Cannot create file " + m_sTarget + ": " + strerror(errno));
  m_fp = fdopen(fd, "wb");
  if (m_fp == nullptr) {
    close(fd);
    unlink(sTemplate.c_str());
    return Fail("Cannot create file " + m_sTarget);
  }
  m_sTemp = sTemplate;
  return true;
}

bool CTableWriter::WriteBytes(const void* pSrc, size_t nLen) {
  if (m_fp == nullptr || m_bFailed) return false;
  // The failure sticks: later writes are refused and Commit discards the temporary file, so a
  // caller may leave the checking to Commit.
  if (nLen > 0 && fwrite(pSrc, 1, nLen, m_fp) != nLen) m_bFailed = true;
  return !m_bFailed;
}

bool CTableWriter::WriteInt32(int32_t nValue) {
  uint32_t u = static_cast<uint32_t>(nValue);
  // Low byte first on any host: 0x01020304 is written as 04 03 02 01.
  unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return WriteBytes(b, 4);
}

bool CTableWriter::WriteInt32s(const int32_t* pSrc, size_t nCount) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (size_t i = 0; i < nCount; i++) {
    if (!WriteInt32(pSrc[i])) return false;
  }
  return true;
#else
  return WriteBytes(pSrc, nCount * 4);
#endif
}

bool CTableWriter::WriteUInt8(uint8_t nValue) { return WriteBytes(&nValue, 1); }

bool CTableWriter::Printf(const char* sFormat, ...) {
  if (m_fp == nullptr || m_bFailed) return false;
  va_list args;
  va_start(args, sFormat);
  if (vfprintf(m_fp, sFormat, args) < 0) m_bFailed = true;
  va_end(args);
  return !m_bFailed;
}

bool CTableWriter::Commit() {
  if (m_fp == nullptr) return false;
  // mkstemp creates the file 0600: give it the old file's permissions, or those of a data file.
  bool bOk = !m_bFailed && !ferror(m_fp) && fflush(m_fp) == 0 && fchmod(fileno(m_fp), m_nMode) == 0 &&
             (!m_bSync || fsync(fileno(m_fp)) == 0);
  // fclose stands on the left so that it runs even after an earlier failure. Its own result
  // counts, as a write error may show only at closing.
  bOk = (fclose(m_fp) == 0) && bOk;
  m_fp = nullptr;
  // The target is untouched up to this step, so a failure before it leaves the old file whole.
  bOk = bOk && rename(m_sTemp.c_str(), m_sTarget.c_str()) == 0;
  if (!bOk) {
    Abort();
    return Fail("Cannot write file " + m_sTarget);
  }
  m_sTemp.clear();
  return true;
}

bool CTextLineReader::Open(const char* sFilename) {
  if (m_fp != nullptr) fclose(m_fp);
  // Checked first because fopen would block on a FIFO that has no writer.
  m_fp = IsRegularFile(sFilename) ? fopen(sFilename, "rb") : nullptr;
  return m_fp != nullptr;
}

bool CTextLineReader::Next(std::string& sLine) {
  sLine.clear();
  if (m_fp == nullptr) return false;
  int c;
  bool bAny = false;
  // c is an int, so that a byte 0xFF stays distinct from EOF.
  while ((c = getc(m_fp)) != EOF) {
    bAny = true;
    if (c == '\n') break;
    sLine.push_back(static_cast<char>(c));
  }
  // Tells the end of the file from an empty line: "a\n\nb" gives "a", "" and "b", then false.
  if (!bAny) return false;
  while (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
  return true;
}

CTextLineReader::~CTextLineReader() {
  if (m_fp != nullptr) fclose(m_fp);
}
