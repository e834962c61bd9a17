// The files of the directory scans that the library reads back: progress logs, result files and
// scrambled result files, and the names and rows it writes for them. Pure text work, no state.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct _tScanResult;

// The batch a directory scan's progress logs describe, and the files they list as finished.
struct BatchLog {
  std::string sBatch;  // the batch name: its start time "%Y%m%d%H%M%S", made unique
  std::string sInput;
  std::string sOutput;
  std::string sFilter;
  int bEncript = 0;
  int nScanMode = 0;
  std::set<std::string> setFinished;    // input files finished
  std::vector<std::string> vecResults;  // result files the batch wrote
  std::vector<std::string> vecLogs;     // its log files
};

// Adds what one log text says to batch: lines "YYYY-mm-dd HH:MM:SS: <json>", a header object
// {"batch","input","output","filter","encript","scan_mode"} and one {"filename",...,"result"} per
// finished file. Lines cut short, lines that are no such JSON object and members of the wrong type
// are passed over, and so is a header without input and result folders. True when the text held a
// header.
bool ParseBatchLog(const std::string& sText, BatchLog& batch);

// The name of a file's result below the result folder: its path below sRoot with '%' and '/'
// escaped ("%25", "%2F"), so that files of one name in different folders never share a result.
// With bEscapePercent false only '/' is escaped (for names that are escaped already).
std::string EscapedName(const std::string& sFile, const std::string& sRoot, bool bEscapePercent = true);
// A result name that fits a file system's name limit whatever the input path: the name itself
// when it has at most nMax bytes, else its first nPrefix bytes (never half a UTF-8 character), "~"
// and sixteen hexadecimal digits of a hash of the whole name.
std::string FittedName(const std::string& sName, size_t nMax, size_t nPrefix);

// Restores a scrambled result file: a leading byte-order mark stays as it is, then the bytes are
// unscrambled one by one with sKey (not empty) and the key starts again after every unit, that is
// after each restored "\n\n" (a compact JSON line holds no raw line feed, so the first "\n\n" ends a
// unit).
std::string DescrambleResultText(const std::string& sScrambled, const std::string& sKey);

// Appends the records of a result file's text, their texts in GBK: a file that starts with the
// byte-order mark, or any file when bUtf8 is set, holds UTF-8 records (a text that is no UTF-8 is
// kept as it stands). Empty lines are skipped and records without a file name passed over. False
// when a line was no record.
bool ParseResultText(std::string sText, bool bUtf8, std::vector<_tScanResult>& records);

// The header of Result.xls and one row of it: rank, score, file name (an embedded item named
// "container!/member"), the illegal value, classes and keys, the legal ones, the details
// ("#"-joined), and the file the user gave (the outermost container); the texts in double quotes,
// with inner quotes doubled; a line feed at the end.
extern const char kResultTableHeader[];
std::string ResultRow(size_t nRank, const _tScanResult& record);
// The same row appended to out.
void AppendResultRow(std::string& out, size_t nRank, const _tScanResult& record);

// Which records a result file gives back exactly as they were written: the characters (single
// bytes and double-byte pairs of GBK) that come back unchanged through the writer of a result line
// (the record's JSON line in the caller's encoding) and ParseResultText. A directory scan keeps
// such records as it writes them instead of reading its result files back.
class CResultCharset {
 public:
  // The writer answers a record's result line (with its line feed; "" for none); bUtf8 as for
  // ParseResultText. Every character is tried once, a line a lead byte.
  void Probe(const std::function<std::string(_tScanResult&)>& writeLine, bool bUtf8);
  // True when reading the record back would give every value the ranked table shows as it stands:
  // a file name, every text made of characters that come back, and values that are written and
  // read bit for bit (finite, and not below the smallest normal double except 0).
  bool ComesBack(const _tScanResult& record) const;

 private:
  bool TextComesBack(std::string_view s) const;
  std::vector<bool> m_vecSingle = std::vector<bool>(128, false);      // by byte
  std::vector<bool> m_vecDouble = std::vector<bool>(65536, false);  // by lead * 256 + trail
};
