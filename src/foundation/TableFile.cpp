/*
 * Moves whole files between disk and memory and takes text imports apart line by line. A load
 * fills a string that CByteCursor can then walk; a save builds its full image first and sends it
 * through Open, Write and Commit of one CSafeFileWriter, whose destructor clears up after an early
 * exit. A failed write is remembered in that writer, so Commit refuses the rename. The import
 * helpers keep no state: the caller holds the line and the position in it.
 */
#include "TableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "Log.h"

// ---- Binary files ----

bool ReadBinaryFile(const char* sFilename, std::string& bytes) {
  bytes.clear();
  const std::string name = sFilename ? sFilename : "";
  FILE* fp = sFilename ? std::fopen(sFilename, "rb") : nullptr;
  if (fp == nullptr) {
    ReportError("Fail open file " + name);
    return false;
  }
  struct stat st;
  // fstat asks the open handle, so the type and size belong to the file being read even if its
  // name is replaced meanwhile.
  bool ok = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < INT_MAX;
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok && !bytes.empty()) ok = std::fread(&bytes[0], 1, bytes.size(), fp) == bytes.size();
  // A file that grew while being read is not the file whose size was checked.
  if (ok) ok = std::fgetc(fp) == EOF;
  std::fclose(fp);
  if (!ok) {
    bytes.clear();
    ReportError("Fail read file " + name);
  }
  return ok;
}

int32_t GetInt32LE(const unsigned char* p) {
  // Each byte is widened to unsigned first, because shifting a promoted byte of 0x80 or more left
  // by 24 would overflow int. FE FF FF FF gives -2.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void AppendInt32LE(std::string& out, int32_t nValue) {
  const uint32_t u = static_cast<uint32_t>(nValue);
  const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  out.append(b, 4);
}

bool CByteCursor::ReadInt32(int32_t& nValue) {
  if (Remaining() < 4) return false;
  nValue = GetInt32LE(m_p + m_nPos);
  m_nPos += 4;
  return true;
}

bool CByteCursor::Skip(size_t nBytes) {
  // Compares with the bytes left, since m_nPos + nBytes could wrap for a huge nBytes.
  if (Remaining() < nBytes) return false;
  m_nPos += nBytes;
  return true;
}

CSafeFileWriter::~CSafeFileWriter() { Abort(); }

// Each half tests and resets its own member, so a repeated call, such as the destructor's after
// Commit, does nothing.
void CSafeFileWriter::Abort() {
  if (m_fp != nullptr) {
    std::fclose(m_fp);
    m_fp = nullptr;
  }
  if (!m_sTemp.empty()) {
    unlink(m_sTemp.c_str());
    m_sTemp.clear();
  }
}

bool CSafeFileWriter::Open(const char* sTarget) {
  Abort();
  m_bFailed = false;
  m_sTarget = sTarget ? sTarget : "";
  if (m_sTarget.empty()) {
    ReportError("Fail create file (no name)");
    return false;
  }
  static std::atomic<unsigned> s_counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    m_sTemp = m_sTarget + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(s_counter++);
    // O_EXCL refuses a name already in use, so a leftover file costs one attempt and the next
    // counter value is tried; other errors end the loop.
    fd = open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0) m_fp = fdopen(fd, "wb");
  if (m_fp == nullptr) {
    if (fd >= 0) {
      close(fd);
      unlink(m_sTemp.c_str());
    }
    m_sTemp.clear();
    ReportError("Fail create file " + m_sTarget);
    return false;
  }
  return true;
}

bool CSafeFileWriter::Write(const void* pData, size_t nLen) {
  if (m_fp == nullptr) return false;
  if (nLen > 0 && std::fwrite(pData, 1, nLen, m_fp) != nLen) m_bFailed = true;
  return !m_bFailed;
}

bool CSafeFileWriter::Commit() {
  if (m_fp == nullptr) return false;
  // The order matters: fsync covers only what fflush has handed to the system, and the data must
  // be synced before the rename makes it the target.
  bool ok = !m_bFailed && std::fflush(m_fp) == 0 && !std::ferror(m_fp) && fsync(fileno(m_fp)) == 0;
  // fclose stands first so that it runs after an earlier failure too.
  ok = (std::fclose(m_fp) == 0) && ok;
  m_fp = nullptr;
  if (ok) ok = std::rename(m_sTemp.c_str(), m_sTarget.c_str()) == 0;
  if (ok) {
    m_sTemp.clear();
  } else {
    Abort();
    ReportError("Fail write file " + m_sTarget);
  }
  return ok;
}

bool WriteFileReplacing(const char* sTarget, const std::string& bytes) {
  CSafeFileWriter writer;
  return writer.Open(sTarget) && writer.Write(bytes) && writer.Commit();
}

bool SaveTableImage(const char* sTarget, const char* sKind, const std::function<void(std::string&)>& buildImage) {
  std::string image;
  try {
    buildImage(image);
  } catch (const std::bad_alloc&) {
    ReportError(std::string("Out of memory saving ") + sKind + " " + (sTarget ? sTarget : ""));
    return false;
  }
  return WriteFileReplacing(sTarget, image);
}

// ---- Text imports ----

bool ReadImportLine(FILE* fp, std::string& sLine, size_t nMax) {
  sLine.clear();
  int ch = std::fgetc(fp);
  if (ch == EOF) return false;
  for (; ch != EOF && ch != '\n'; ch = std::fgetc(fp)) {
    // Bytes beyond nMax are still consumed, so the next call starts on a new line.
    if (sLine.size() < nMax) sLine.push_back(static_cast<char>(ch));
  }
  while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == '\n')) sLine.pop_back();
  return true;
}

void SkipUtf8Bom(std::string& sText) {
  if (sText.compare(0, 3, "\xEF\xBB\xBF") == 0) sText.erase(0, 3);
}

bool NextImportWord(const std::string& sLine, size_t* pPos, std::string& sWord, bool* pBracketed) {
  static const char kSpace[] = " \t\r\n\v\f";
  const size_t begin = sLine.find_first_not_of(kSpace, *pPos);
  sWord.clear();
  if (pBracketed) *pBracketed = false;
  if (begin == std::string::npos) {
    *pPos = sLine.size();
    return false;
  }
  // From position 0, "[New York] 5" gives "New York" and position 10; "[]" gives an empty word and
  // still returns true.
  if (sLine[begin] == '[') {
    const size_t close = sLine.find(']', begin + 1);
    const size_t end = close == std::string::npos ? sLine.size() : close;
    sWord = sLine.substr(begin + 1, end - begin - 1);
    *pPos = close == std::string::npos ? sLine.size() : close + 1;
    if (pBracketed) *pBracketed = true;
    return true;
  }
  const size_t end = sLine.find_first_of(kSpace, begin);
  sWord = sLine.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  *pPos = end == std::string::npos ? sLine.size() : end;
  return true;
}

void UnderscoreToBlank(std::string& sWord) {
  if (sWord.empty() || static_cast<unsigned char>(sWord[0]) >= 0x80) return;
  for (size_t i = 0; i < sWord.size();) {
    const auto c = static_cast<unsigned char>(sWord[i]);
    // The second byte of a GBK character can be 0x5F, the code of "_", so both bytes are skipped
    // together.
    if (c >= 0x80 && i + 1 < sWord.size()) {
      i += 2;
      continue;
    }
    if (c == '_') sWord[i] = ' ';
    ++i;
  }
}

std::string ImportCopyForm(const std::string& sWord) {
  // Without brackets NextImportWord would end such a word at its first blank.
  if (!sWord.empty() && static_cast<unsigned char>(sWord[0]) < 0x80 &&
      sWord.find_first_of(" \t") != std::string::npos) {
    return "[" + sWord + "]";
  }
  return sWord;
}
