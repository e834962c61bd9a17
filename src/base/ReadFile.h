// Whole-file reading and file copying.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <string>

// A reader that keeps the last file it opened open between calls. Calls on one object are
// serialised by its mutex.
class CReadFile {
 public:
  CReadFile();
  ~CReadFile();
  CReadFile(const CReadFile&) = delete;
  CReadFile& operator=(const CReadFile&) = delete;

  // Reads `length` bytes from `offset` (the whole file when length is 0 and bZeroIsAll is true)
  // into a new[] buffer stored in *pBuffer, NUL-terminated, which the caller frees with delete[].
  // Returns the number of bytes actually read; bytes asked for beyond the end of the file are not
  // counted and are zero in the buffer. When the file cannot be opened, or is not a regular file,
  // returns 0, leaves *pBuffer untouched, and "Failed open file  <name>" becomes the last-error
  // text and a log line (nothing is printed). An empty file gives 0 with a one-byte buffer holding
  // "" (which the caller still frees).
  size_t ReadFile(const char* sFilename, char** pBuffer, long offset = 0, size_t length = 0,
                  bool bZeroIsAll = true);
  // The same into a string, with every NUL byte of the content dropped; returns the string's
  // length. On 0 the string is empty and "Error read file <name>" becomes the last-error text and
  // an error line.
  size_t ReadFile(const char* sFilename, std::string& sBuffer, long offset = 0, size_t length = 0,
                  bool bZeroIsAll = true);

 private:
  bool Reopen(const char* sFilename);

  std::string m_sFileRead;  // name of the open file
  FILE* m_fpFileRead;       // the open file, or null
  pthread_mutex_t m_mutex;  // guards opening and reading
  size_t m_nFileSize;       // size of the open file at its last read
};

// One-shot forms: a fresh CReadFile per call, so concurrent calls share nothing.
size_t ReadFile(const char* sFilename, char** pBuffer, long offset = 0, size_t length = 0,
                bool bZeroIsAll = true);
size_t ReadFile(const char* sFilename, std::string& sBuffer, long offset = 0, size_t length = 0,
                bool bZeroIsAll = true);

// Files named by a library's caller (texts of the file calls, batch files, dictionary imports):
// regular files only, of at most kMaxCallerFileBytes bytes.
constexpr size_t kMaxCallerFileBytes = size_t{64} << 20;

// Opens a caller's file for reading. Only a regular file is opened (a directory, named pipe,
// device or socket is refused without waiting for a writer), and only when its size is at most
// nMaxBytes. Null otherwise, with the last-error text and an error line: "Cannot open file ",
// "Not a regular file " or "File larger than the limit " and the name.
FILE* OpenCallerFile(const char* sFilename, size_t nMaxBytes = kMaxCallerFileBytes);
// Reads a caller's file whole, as OpenCallerFile opens it. A file whose size reads smaller than
// its content (a /proc file) is read up to nMaxBytes; one that holds more is refused like a
// larger file. False (content empty) on a refusal or a read error, with the last-error text.
bool ReadCallerFile(const char* sFilename, std::string& sContent, size_t nMaxBytes = kMaxCallerFileBytes);

// Cuts a line longer than a piece: the length of the prefix of the n bytes at s, at most nMax,
// that ends on a character boundary (0 is taken as nMax).
using LineCutter = size_t (*)(const char* s, size_t n, size_t nMax);
// The default cut: the last character boundary at or before nMax, read as UTF-8 when the bytes up
// to there are well-formed UTF-8 and otherwise as a double-byte code (GBK, BIG5: a byte 0x81 or
// above leads two bytes).
size_t CharacterBoundaryCut(const char* s, size_t n, size_t nMax);
// Reads a caller's file of any size, opened as OpenCallerFile opens it but without a size limit,
// in pieces of at most nMaxPiece bytes handed to onPiece in file order, so that memory stays
// within a piece whatever the file's size. A piece ends after a line feed or at the end of the
// file, and holds as many whole lines as fit; a longer line comes in parts cut by cutLine (null:
// CharacterBoundaryCut). False
// when the file cannot be opened or read (last-error text set as by ReadCallerFile), or when
// onPiece answered false; the pieces handed out before stay handed out.
template <typename OnPiece>
bool ReadCallerFileInPieces(const char* sFilename, size_t nMaxPiece, LineCutter cutLine, OnPiece onPiece);

// The piece reader's state, shared by every instantiation of the template above.
class CPieceReader {
 public:
  CPieceReader(const char* sFilename, size_t nMaxPiece, LineCutter cutLine);
  ~CPieceReader();
  CPieceReader(const CPieceReader&) = delete;
  CPieceReader& operator=(const CPieceReader&) = delete;
  bool IsOpen() const { return m_fp != nullptr; }
  // The next piece in sPiece; false at the end of the file or on a read error (Failed()).
  bool Next(std::string& sPiece);
  bool Failed() const { return m_bFailed; }

 private:
  FILE* m_fp = nullptr;
  std::string m_sName;
  size_t m_nMaxPiece;
  LineCutter m_cutLine;
  std::string m_sBuffer;  // bytes read and not yet handed out
  bool m_bEof = false;
  bool m_bFailed = false;
};

template <typename OnPiece>
bool ReadCallerFileInPieces(const char* sFilename, size_t nMaxPiece, LineCutter cutLine, OnPiece onPiece) {
  CPieceReader reader(sFilename, nMaxPiece, cutLine);
  if (!reader.IsOpen()) return false;
  std::string sPiece;
  while (reader.Next(sPiece))
    if (!onPiece(sPiece)) return false;
  return !reader.Failed();
}

// Copies a file by name in blocks of nMemUsed bytes (0 picks a default). The copy is written to a
// temporary file beside the destination and renamed over it only when complete, so a failed copy
// leaves an existing destination whole. Returns false, with error lines, when the source cannot be
// opened, the destination is the source itself or not a regular file, or any read or write fails.
bool FileCopy(const char* sSrcFile, const char* sDsnFile, size_t nMemUsed);

// Appends the whole source stream (from its start), or its first nLengthLimit bytes when that is
// not 0, to the end of the destination stream. With a mutex, the whole copy including the final
// length check is made under it. Returns the destination's new length; -1 when the source's size
// cannot be read; -2 when the destination did not grow by exactly the source's size (no limit) or
// by exactly nLengthLimit (a limit beyond the source's end thus gives -2 after copying all of it),
// or when a write fails.
long FileCopy(FILE* fpSrc, FILE* fpDsn, size_t nMemUsed, pthread_mutex_t* nMutex = nullptr,
              size_t nLengthLimit = 0);

// Copies the source bytes [nStart, nEnd) to the destination's current position through the
// caller's buffer, in blocks of at most nBufSize bytes, stopping early at the end of the source or
// at a failed write. Under nMutex when it is not null. Returns the number of bytes written.
long FileCopy(FILE* fpSrc, FILE* fpDsn, size_t nStart, size_t nEnd, unsigned char* pBuf,
              size_t nBufSize, pthread_mutex_t* nMutex = nullptr);
