#include "base/TableIO.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Log.h"

bool TableFail(const std::string& sText) {
  ReportError(sText);
  return false;
}

bool IsRegularFile(const char* sFilename) {
  struct stat st;
  return sFilename != nullptr && stat(sFilename, &st) == 0 && S_ISREG(st.st_mode);
}

bool CTableReader::Open(const char* sFilename, uint64_t nMaxBytes) {
  m_pBytes.reset();
  m_nSize = 0;
  m_nPos = 0;
  m_sFilename = sFilename ? sFilename : "";
  if (!IsRegularFile(sFilename)) {
    return TableFail("Fail read file " + m_sFilename);
  }
  FILE* fp = fopen(sFilename, "rb");
  if (fp == nullptr) {
    return TableFail("Fail read file " + m_sFilename);
  }
  bool bOk = fseek(fp, 0, SEEK_END) == 0;
  long nSize = bOk ? ftell(fp) : -1;
  bOk = bOk && nSize >= 0 && static_cast<uint64_t>(nSize) <= nMaxBytes && fseek(fp, 0, SEEK_SET) == 0;
  if (bOk && nSize > 0) {
    try {
      m_pBytes = std::unique_ptr<unsigned char[], TableBytesFree>(
          TableAllocator<unsigned char>().allocate(static_cast<size_t>(nSize)), TableBytesFree{static_cast<size_t>(nSize)});
    } catch (const std::bad_alloc&) {
      bOk = false;
    }
    bOk = bOk && m_pBytes != nullptr && fread(m_pBytes.get(), 1, static_cast<size_t>(nSize), fp) == static_cast<size_t>(nSize);
  }
  if (bOk) bOk = fgetc(fp) == EOF;  // the file did not grow under us
  fclose(fp);
  if (!bOk) {
    m_pBytes.reset();
    return TableFail("Fail read file " + m_sFilename);
  }
  m_nSize = static_cast<size_t>(nSize);
  return true;
}

const unsigned char* CTableReader::Take(size_t nLen) {
  if (nLen > Remaining()) return nullptr;
  const unsigned char* p = m_pBytes.get() + m_nPos;
  m_nPos += nLen;
  return p;
}

bool CTableReader::ReadBytes(void* pDest, size_t nLen) {
  if (nLen > Remaining()) return false;
  if (nLen > 0) memcpy(pDest, m_pBytes.get() + m_nPos, nLen);
  m_nPos += nLen;
  return true;
}

bool CTableReader::ReadInt32(int32_t& nValue) {
  if (Remaining() < 4) return false;
  const unsigned char* p = m_pBytes.get() + m_nPos;
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  nValue = static_cast<int32_t>(u);
  m_nPos += 4;
  return true;
}

bool CTableReader::ReadInt32s(int32_t* pDest, size_t nCount) {
  if (nCount > Remaining() / 4) return false;
  if (nCount == 0) return true;
  memcpy(pDest, m_pBytes.get() + m_nPos, nCount * 4);
  m_nPos += nCount * 4;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (size_t i = 0; i < nCount; i++) pDest[i] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(pDest[i])));
#endif
  return true;
}

bool CTableReader::ReadUInt8(uint8_t& nValue) {
  if (Remaining() < 1) return false;
  nValue = m_pBytes[m_nPos++];
  return true;
}

bool CTableReader::Corrupt(const std::string& sWhat) const {
  return TableFail("Corrupt table file " + m_sFilename + ": " + sWhat);
}

CTableWriter::~CTableWriter() { Abort(); }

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
    if (!S_ISREG(stOld.st_mode)) return Fail("Cannot create file " + m_sTarget + ": not a regular file");
    m_nMode = stOld.st_mode & 07777;
    if (char* pReal = realpath(sFilename, nullptr)) {
      m_sTarget = pReal;
      free(pReal);
    }
  }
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
  if (nLen > 0 && fwrite(pSrc, 1, nLen, m_fp) != nLen) m_bFailed = true;
  return !m_bFailed;
}

bool CTableWriter::WriteInt32(int32_t nValue) {
  uint32_t u = static_cast<uint32_t>(nValue);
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
  bool bOk = !m_bFailed && !ferror(m_fp) && fflush(m_fp) == 0 && fsync(fileno(m_fp)) == 0;
  bOk = (fclose(m_fp) == 0) && bOk;
  m_fp = nullptr;
  // mkstemp creates the file 0600: give it the old file's permissions, or those of a data file.
  bOk = bOk && chmod(m_sTemp.c_str(), m_nMode) == 0;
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
  m_fp = IsRegularFile(sFilename) ? fopen(sFilename, "rb") : nullptr;
  return m_fp != nullptr;
}

bool CTextLineReader::Next(std::string& sLine) {
  sLine.clear();
  if (m_fp == nullptr) return false;
  int c;
  bool bAny = false;
  while ((c = getc(m_fp)) != EOF) {
    bAny = true;
    if (c == '\n') break;
    sLine.push_back(static_cast<char>(c));
  }
  if (!bAny) return false;
  while (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
  return true;
}

CTextLineReader::~CTextLineReader() {
  if (m_fp != nullptr) fclose(m_fp);
}
