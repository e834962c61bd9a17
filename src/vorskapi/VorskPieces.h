// Long texts in bounded memory: a text source that hands out GBK pieces of a file or of an extracted
// text, and the scan of a text piece by piece into one record.
//
// A text longer than a piece is cut where no hit stands across the cut: the cut is put at the end
// of a line when one is near, and a small window around it is scanned first by a probe instance on
// the same dictionary; a hit found across the cut moves the cut to that hit's start, so every hit
// lies wholly inside one piece and is counted once.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>

#include "ScanResult.h"

class CVorsk;

// The pieces of a text in GBK, each ending at a line end where one lies in the piece, else at a
// character boundary. A piece is at most about kPieceSource bytes of the source.
class CGbkPieces {
 public:
  static constexpr size_t kPieceSource = 1 << 20;
  CGbkPieces() = default;
  ~CGbkPieces();
  CGbkPieces(const CGbkPieces&) = delete;
  CGbkPieces& operator=(const CGbkPieces&) = delete;

  // An extracted text (UTF-8), read in place: the caller keeps it alive.
  void OpenUtf8(std::string_view sUtf8);
  // A plain text file read as it is scanned: UTF-8 (with or without its byte-order mark) when its
  // first megabyte is UTF-8, else GBK. False when it cannot be opened or is UTF-16 (which the
  // extractor converts whole).
  bool OpenFile(const std::string& sFile);
  // The next piece in GBK; false at the end (or on a read error: Failed()).
  bool Next(std::string& sGbk);
  bool Failed() const { return m_bFailed; }

 private:
  bool Fill();
  FILE* m_fp = nullptr;
  std::string_view m_sText;  // the in-memory text still to hand out
  std::string m_sBuffer;     // bytes read from the file, not handed out yet
  bool m_bUtf8 = true;
  bool m_bEof = false;
  bool m_bFailed = false;
};

// Whether a file is read piece by piece by the file scans: a plain text file (".txt") larger than
// the extractor should hold whole.
bool IsStreamedTextFile(const std::string& sFile, uint64_t* pSize = nullptr);

