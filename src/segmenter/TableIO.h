// Binary table files: whole-file reading with bounds-checked little-endian reads, and saving through
// a temporary file in the target's folder that is renamed over the target once every write worked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Sets the last-error text to sText, writes it as an error line and returns false, so that a
// failing load or save can end with `return TableFail(...)`.
bool TableFail(const std::string& sText);

// Reads a whole binary file into memory and hands out its fields in order. Every read checks the
// bytes that are left, so a short or corrupt file can never be read past its end.
class CTableReader {
 public:
  // False (with a last-error text naming the file) when the file cannot be opened or read.
  bool Open(const char* sFilename);
  size_t Size() const { return m_vecBytes.size(); }
  size_t Remaining() const { return m_vecBytes.size() - m_nPos; }
  bool ReadInt32(int32_t& nValue);
  bool ReadUInt8(uint8_t& nValue);
  bool ReadBytes(void* pDest, size_t nLen);
  const std::string& FileName() const { return m_sFilename; }
  // Last-error text "<what> in <file>"; returns false.
  bool Corrupt(const std::string& sWhat) const;

 private:
  std::vector<unsigned char> m_vecBytes;
  size_t m_nPos = 0;
  std::string m_sFilename;
};

// Writes a table to "<target>.tmpXXXXXX" beside the target and renames it over the target in
// Commit. A writer destroyed without a successful Commit removes its temporary file, so a failed
// save leaves the old file whole.
class CTableWriter {
 public:
  CTableWriter() = default;
  CTableWriter(const CTableWriter&) = delete;
  CTableWriter& operator=(const CTableWriter&) = delete;
  ~CTableWriter();

  bool Open(const char* sFilename);
  bool WriteInt32(int32_t nValue);
  bool WriteUInt8(uint8_t nValue);
  bool WriteBytes(const void* pSrc, size_t nLen);
  // printf-style text for the text exports.
  bool Printf(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
  // Flushes, closes and renames; false (with a last-error text) when any write failed.
  bool Commit();

 private:
  void Abort();

  FILE* m_fp = nullptr;
  bool m_bFailed = false;
  std::string m_sTarget;
  std::string m_sTemp;
};

// True when the name is an existing regular file (not a directory or device).
bool IsRegularFile(const char* sFilename);

// Reads a text file line by line, without line ends (LF, CR LF or a lone CR at the end are
// removed). Lines may be of any length.
class CTextLineReader {
 public:
  bool Open(const char* sFilename);
  bool Next(std::string& sLine);
  ~CTextLineReader();

 private:
  FILE* m_fp = nullptr;
};
