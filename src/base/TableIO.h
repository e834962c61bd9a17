// Files the system writes and binary tables it reads: whole-file or streamed reading with
// bounds-checked little-endian reads, and saving through a temporary file in the target's folder
// that is renamed over the target once every write worked (a failed save leaves the old file whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "base/TableMemory.h"

// Sets the last-error text to sText, writes it as an error line and returns false, so that a
// failing load or save can end with `return TableFail(...)`.
bool TableFail(const std::string& sText);

// Hands out the fields of a binary file in order. Every read checks the bytes that are left (by the
// file's size when it was opened), so a short or corrupt file can never be read past its end.
//
// Open reads the whole file into memory at once. OpenStream keeps the file open instead and reads
// each field when it is asked for: small fields through a small buffer, bulk reads (ReadInt32s,
// ReadBytes) straight into the caller's array, so a large table is read into its own arrays
// without a copy of the whole file. A stream read may then also fail because the file changed
// under the reader (cut short, or an I/O error): the failure is reported once ("Fail read file
// <file>") and every later read fails too. A loader that streams checks every read and ends with
// Finish, which also checks that the file did not grow, before it takes the table.
class CTableReader {
 public:
  CTableReader() = default;
  CTableReader(const CTableReader&) = delete;
  CTableReader& operator=(const CTableReader&) = delete;
  ~CTableReader();

  // False (with a last-error text naming the file) when the file is not a regular file, cannot be
  // opened or read, or holds more than nMaxBytes (checked before anything is allocated).
  bool Open(const char* sFilename, uint64_t nMaxBytes = UINT64_MAX);
  // The same checks, without reading the file yet.
  bool OpenStream(const char* sFilename, uint64_t nMaxBytes = UINT64_MAX);
  // True when no read failed and the file holds no more than the size it was opened with.
  bool Finish();
  // The int32 at byte nOffset of the file (nOffset + 4 <= Size()), without moving the reader.
  bool PeekInt32At(size_t nOffset, int32_t& nValue);
  size_t Size() const { return m_nSize; }
  size_t Remaining() const { return m_nSize - m_nPos; }
  bool ReadInt32(int32_t& nValue);
  bool ReadUInt8(uint8_t& nValue);
  bool ReadBytes(void* pDest, size_t nLen);
  // nCount int32 values in one block (the tables' arrays of ints and int pairs).
  bool ReadInt32s(int32_t* pDest, size_t nCount);
  // Appends nCount records of T to v, each the sizeof(T) bytes of the file as they stand: T is laid
  // out as the file's record (on a big-endian host the caller swaps its int32 fields). The records
  // are copied once into v's memory, in blocks through the reader (no filled array that the read
  // then overwrites). False, as any read, when fewer bytes remain or a stream read fails; v may
  // then hold a part.
  template <typename T>
  bool ReadRecords(TableVector<T>& v, size_t nCount);
  // The next nLen bytes in place, or nullptr when fewer remain (or a stream read failed). Valid
  // while the reader lives; for a stream, only until the next read.
  const unsigned char* Take(size_t nLen);
  const std::string& FileName() const { return m_sFilename; }
  // Last-error text "Corrupt table file <file>: <what>"; returns false. After a failed stream read
  // the text of that failure stays.
  bool Corrupt(const std::string& sWhat) const;

 private:
  bool Reset(const char* sFilename);
  // Opens the file and checks its kind and size into m_fd and m_nSize; false (reported) on failure.
  bool OpenFile(uint64_t nMaxBytes);
  // Stream: the next nLen bytes (nLen <= Remaining()) into pDest, or into the buffer when pDest is
  // null (then they start at m_nBufPos).
  bool StreamRead(unsigned char* pDest, size_t nLen);
  // Reads exactly nLen bytes at the file position; a short read is a failure.
  bool ReadFully(unsigned char* pDest, size_t nLen);
  bool ReadFailed();
  const unsigned char* Next(size_t nLen);

  int m_fd = -1;                // the open file of a stream, -1 otherwise
  bool m_bFailed = false;       // a stream read failed
  std::unique_ptr<unsigned char[]> m_pBuf;  // stream: bytes read ahead of the reader
  size_t m_nBufCap = 0;
  size_t m_nBufPos = 0;         // next unread byte in m_pBuf
  size_t m_nBufEnd = 0;         // end of the bytes in m_pBuf
  size_t m_nFilePos = 0;        // bytes read from the file so far
  // The whole file, read at once into a buffer that is not cleared first.
  std::unique_ptr<unsigned char[], TableBytesFree> m_pBytes;
  size_t m_nSize = 0;
  size_t m_nPos = 0;
  std::string m_sFilename;
};

// Records made of int32 fields only, as read by ReadRecords: on a big-endian host each field turns
// from the file's little-endian order into the host's.
template <typename T>
void Int32FieldsFromFile(TableVector<T>& v) {
  static_assert(sizeof(T) % 4 == 0, "records of int32 fields");
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  for (T& record : v) {
    unsigned char* p = reinterpret_cast<unsigned char*>(&record);
    for (size_t k = 0; k < sizeof(T); k += 4) {
      uint32_t u;
      std::memcpy(&u, p + k, 4);
      u = __builtin_bswap32(u);
      std::memcpy(p + k, &u, 4);
    }
  }
#else
  (void)v;
#endif
}

namespace table_io_detail {

// The records of a byte block, read one by one with memcpy (the block need not be aligned).
template <typename T>
class RecordIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  explicit RecordIterator(const unsigned char* p) : m_p(p) {}
  T operator*() const {
    T t;
    std::memcpy(static_cast<void*>(&t), m_p, sizeof(T));
    return t;
  }
  RecordIterator& operator++() {
    m_p += sizeof(T);
    return *this;
  }
  RecordIterator operator++(int) {
    RecordIterator old = *this;
    m_p += sizeof(T);
    return old;
  }
  RecordIterator& operator--() {
    m_p -= sizeof(T);
    return *this;
  }
  RecordIterator& operator+=(difference_type n) {
    m_p += n * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  RecordIterator operator+(difference_type n) const { return RecordIterator(*this) += n; }
  difference_type operator-(const RecordIterator& o) const {
    return (m_p - o.m_p) / static_cast<difference_type>(sizeof(T));
  }
  bool operator==(const RecordIterator& o) const { return m_p == o.m_p; }
  bool operator!=(const RecordIterator& o) const { return m_p != o.m_p; }

 private:
  const unsigned char* m_p;
};

}  // namespace table_io_detail

template <typename T>
bool CTableReader::ReadRecords(TableVector<T>& v, size_t nCount) {
  static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");
  if (nCount > Remaining() / sizeof(T)) return false;
  v.reserve(v.size() + nCount);
  constexpr size_t kBlock = (size_t{32} << 10) / sizeof(T) + 1;
  while (nCount > 0) {
    const size_t n = nCount < kBlock ? nCount : kBlock;
    const unsigned char* p = Take(n * sizeof(T));
    if (p == nullptr) return false;
    v.insert(v.end(), table_io_detail::RecordIterator<T>(p), table_io_detail::RecordIterator<T>(p + n * sizeof(T)));
    nCount -= n;
  }
  return true;
}

// Writes a file to "<target>.tmpXXXXXX" beside the target and renames it over the target in
// Commit. A writer destroyed without a successful Commit removes its temporary file, so a failed
// save leaves the old file whole. Like the "wb" open it replaces, it writes through a symbolic link
// to the file the link names and keeps an existing file's permissions; it refuses a target that
// exists but is not a regular file.
class CTableWriter {
 public:
  CTableWriter() = default;
  CTableWriter(const CTableWriter&) = delete;
  CTableWriter& operator=(const CTableWriter&) = delete;
  ~CTableWriter();

  // bReport false: failures of Open and Commit only return false, for callers with messages of
  // their own; otherwise they set the last-error text and write an error line.
  bool Open(const char* sFilename, bool bReport = true);
  bool WriteInt32(int32_t nValue);
  bool WriteUInt8(uint8_t nValue);
  bool WriteBytes(const void* pSrc, size_t nLen);
  bool WriteInt32s(const int32_t* pSrc, size_t nCount);
  // printf-style text for the text exports.
  bool Printf(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
  // The open temporary stream, for writers that copy from another stream; Commit checks its
  // error flag, so a failed write through it still fails the save.
  FILE* Stream() { return m_fp; }
  // Flushes, closes and renames; false (with a last-error text) when any write failed. The file
  // reaches the disk (fsync) before the rename unless SetSync(false) was called: then the caller
  // syncs the file system itself (a batch of files at once).
  bool Commit();
  void SetSync(bool bSync) { m_bSync = bSync; }

 private:
  void Abort();
  bool Fail(const std::string& sText) const;

  FILE* m_fp = nullptr;
  bool m_bFailed = false;
  bool m_bReport = true;
  bool m_bSync = true;
  std::string m_sTarget;
  std::string m_sTemp;
  unsigned m_nMode = 0644;  // permissions of the file once committed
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
