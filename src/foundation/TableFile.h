// Helpers shared by the binary tables of the foundation (word lists, id maps, the user-word trie)
// and by their text imports.
//
// Loads read the whole file first and take fields through a bounds-checked cursor, so a short or
// corrupt file is rejected instead of read past its end. Saves go to a temporary file in the
// target's folder and are renamed over the target only when every write (and the flush to disk)
// worked, so a failed save leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// ---- Binary files ----

// Reads a whole regular file into bytes. False, with the last-error text "Fail open file <name>"
// (or "... read ..."), when it cannot be opened or read, is not a regular file, or is 2 GB or more
// (no table here can be that large: its offsets are 32-bit).
bool ReadBinaryFile(const char* sFilename, std::string& bytes);

// Reads little-endian fields from a byte range, never past its end.
class CByteCursor {
 public:
  CByteCursor(const void* pData, size_t nSize) : m_p(static_cast<const unsigned char*>(pData)), m_nSize(nSize) {}
  size_t Remaining() const { return m_nSize - m_nPos; }
  size_t Position() const { return m_nPos; }
  // Current position as a pointer (valid while the underlying bytes live).
  const unsigned char* Here() const { return m_p + m_nPos; }
  bool ReadInt32(int32_t& nValue);
  bool Skip(size_t nBytes);

 private:
  const unsigned char* m_p;
  size_t m_nSize;
  size_t m_nPos = 0;
};

int32_t GetInt32LE(const unsigned char* p);
void AppendInt32LE(std::string& out, int32_t nValue);

// Writes a file through a temporary file beside the target ("<target>.tmp<pid>_<n>"), renamed over
// the target by Commit. Destroying the writer without a successful Commit removes the temporary.
class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;
  ~CSafeFileWriter();

  // Creates the temporary file. False, with a last-error text, when it cannot be created.
  bool Open(const char* sTarget);
  // The open temporary stream, for writers that format text; null before Open.
  FILE* Stream() const { return m_fp; }
  bool Write(const void* pData, size_t nLen);
  bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes, syncs, closes and renames. False, with a last-error text naming the target, when any
  // write, the flush or the rename failed (the target is then unchanged).
  bool Commit();

 private:
  void Abort();

  FILE* m_fp = nullptr;
  bool m_bFailed = false;
  std::string m_sTarget;
  std::string m_sTemp;
};

// Replaces the file sTarget by the given bytes through CSafeFileWriter.
bool WriteFileReplacing(const char* sTarget, const std::string& bytes);
// Builds a table's file image with buildImage and writes it through WriteFileReplacing. Running out
// of memory while building is a failed save ("Out of memory saving <sKind> <target>").
bool SaveTableImage(const char* sTarget, const char* sKind, const std::function<void(std::string&)>& buildImage);

// ---- Text imports ----

// Reads one line (up to LF) of a text import, keeping at most nMax bytes of it (the rest of an
// over-long line is skipped) and dropping the line end (LF, CR LF). False at the end of the file
// when nothing was read.
bool ReadImportLine(FILE* fp, std::string& sLine, size_t nMax);

// Removes a UTF-8 byte-order mark (EF BB BF) at the start of the text.
void SkipUtf8Bom(std::string& sText);

// The word of an import line that starts at *pPos: leading blanks and tabs are skipped; a word that
// begins with "[" is the text after the bracket up to the next "]" (or to the end of the line) and
// may hold blanks; any other word runs to the next blank, tab, CR or LF. *pPos moves past the word
// (and its closing bracket). False when no word is left. *pBracketed tells which form was read.
bool NextImportWord(const std::string& sLine, size_t* pPos, std::string& sWord, bool* pBracketed);

// For a word whose first byte is ASCII (1 to 127): every one-byte "_" becomes a blank (GBK
// characters are stepped over whole). Other words are left alone.
void UnderscoreToBlank(std::string& sWord);

// The word as a normalised import copy writes it: "[word]" when its first byte is ASCII and it holds
// a blank or a tab, the word itself otherwise.
std::string ImportCopyForm(const std::string& sWord);
