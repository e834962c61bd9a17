#include "VorskPieces.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "Vorsk.h"
#include "VorskText.h"
#include "base/IconvConvert.h"
#include "dict/RKTEncript.h"
#include "encoding/UnicodeCoders.h"
#include "encoding/Utf8.h"

namespace {

// Files from this size up are read piece by piece by the file scans; smaller ones go through the
// extractor, whose encoding detection sees the whole text.
constexpr uint64_t kStreamFrom = 8u << 20;

// The end of the last whole UTF-8 character within the first n bytes of s.
size_t Utf8Boundary(std::string_view s, size_t n) {
  n = std::min(n, s.size());
  if (n == s.size()) return n;
  size_t k = n;
  while (k > 0 && n - k < 4 && IsUtf8Continuation(static_cast<unsigned char>(s[k]))) --k;
  return n - k < 4 ? k : n;  // no character start within four bytes: not UTF-8 there, cut as asked
}

// The end of the last whole GBK character within the first n bytes of s (s starts on a character).
size_t GbkBoundary(std::string_view s, size_t n) {
  n = std::min(n, s.size());
  size_t i = 0;
  while (i < n) {
    const size_t step = static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  return i;
}

// Where a piece of the first n bytes of s ends: after the last line end in its second half, else at
// the character boundary that bound gives.
size_t PieceEnd(std::string_view s, size_t n, bool bUtf8) {
  if (n >= s.size()) return s.size();
  const size_t nLine = s.substr(0, n).find_last_of('\n');
  if (nLine != std::string_view::npos && nLine + 1 >= n / 2) return nLine + 1;
  const size_t nEnd = bUtf8 ? Utf8Boundary(s, n) : GbkBoundary(s, n);
  return nEnd > 0 ? nEnd : std::min(n, s.size());
}

std::string ToGbk(std::string_view sUtf8) {
  std::string sGbk;
  UTF8ToANSI(std::string(sUtf8).c_str(), sGbk);
  return sGbk;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

}  // namespace

// ---- text sources ----

CGbkPieces::~CGbkPieces() {
  if (m_fp != nullptr) std::fclose(m_fp);
}

void CGbkPieces::OpenUtf8(std::string_view sUtf8) {
  m_sText = sUtf8;
  m_bUtf8 = true;
  m_bEof = true;
}

bool CGbkPieces::OpenFile(const std::string& sFile) {
  m_fp = std::fopen(sFile.c_str(), "rb");
  if (m_fp == nullptr) return false;
  if (!Fill()) return !m_bFailed;
  if (m_sBuffer.compare(0, 2, "\xFF\xFE") == 0 || m_sBuffer.compare(0, 2, "\xFE\xFF") == 0) return false;
  if (m_sBuffer.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    m_sBuffer.erase(0, 3);
    m_bUtf8 = true;
  } else {
    const size_t n = m_bEof ? m_sBuffer.size() : Utf8Boundary(m_sBuffer, m_sBuffer.size());
    m_bUtf8 = IsValidUtf8(m_sBuffer.data(), n);
  }
  return true;
}

bool CGbkPieces::Fill() {
  if (m_fp == nullptr || m_bEof) return false;
  const size_t nHad = m_sBuffer.size();
  m_sBuffer.resize(nHad + kPieceSource);
  const size_t nRead = std::fread(&m_sBuffer[nHad], 1, kPieceSource, m_fp);
  m_sBuffer.resize(nHad + nRead);
  if (nRead < kPieceSource) {
    m_bEof = true;
    if (std::ferror(m_fp) != 0) m_bFailed = true;
  }
  return nRead > 0;
}

bool CGbkPieces::Next(std::string& sGbk) {
  sGbk.clear();
  if (m_fp == nullptr) {
    if (m_sText.empty()) return false;
    const size_t nEnd = PieceEnd(m_sText, kPieceSource, true);
    sGbk = ToGbk(m_sText.substr(0, nEnd));
    m_sText.remove_prefix(nEnd);
    return true;
  }
  if (m_sBuffer.size() < kPieceSource) Fill();
  if (m_sBuffer.empty()) return false;
  const size_t nEnd = m_bEof && m_sBuffer.size() <= kPieceSource ? m_sBuffer.size() : PieceEnd(m_sBuffer, kPieceSource, m_bUtf8);
  if (m_bUtf8) {
    sGbk = ToGbk(std::string_view(m_sBuffer).substr(0, nEnd));
  } else {
    sGbk.assign(m_sBuffer, 0, nEnd);
    // A NUL would end the text for the scan: read as a blank.
    std::replace(sGbk.begin(), sGbk.end(), '\0', ' ');
  }
  m_sBuffer.erase(0, nEnd);
  return true;
}

bool IsStreamedTextFile(const std::string& sFile, uint64_t* pSize) {
  const size_t nDot = sFile.find_last_of("./");
  if (nDot == std::string::npos || sFile[nDot] != '.' || Lower(sFile.substr(nDot + 1)) != "txt") return false;
  struct stat st;
  if (stat(sFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (pSize != nullptr) *pSize = static_cast<uint64_t>(st.st_size);
  return static_cast<uint64_t>(st.st_size) >= kStreamFrom;
}

// ---- the scan in pieces ----

// Scans a text handed in parts (each starting on a character) into one record: every
// kPieceScan bytes or so a piece is cut off and scanned into a fresh record, which is added to the
// result.
class CPieceScan {
 public:
  static constexpr size_t kPieceScan = 256 * 1024;
  static constexpr size_t kProbeWindow = 192;  // bytes on each side of a cut that the probe scans

  CPieceScan(CVorsk& owner, _tScanResult& result, int nScanMode) : m_owner(owner), m_result(result), m_nMode(nScanMode) {
    for (std::string_view rule : result.vecRule) m_setRules.emplace(rule);
    for (std::string_view detail : result.vecDetail) m_setDetails.emplace(detail);
    for (std::string_view key : result.illegal.vecKey) m_setKeys[0].emplace(key);
    for (std::string_view key : result.legal.vecKey) m_setKeys[1].emplace(key);
  }

  void Feed(std::string_view sGbk) {
    m_sPending.append(sGbk.data(), sGbk.size());
    while (m_sPending.size() >= 2 * kPieceScan) ScanFront(CutPlace());
  }
  // Scans what is pending; true when the text added a hit to the record.
  bool Finish() {
    while (m_sPending.size() > kPieceScan) ScanFront(CutPlace());
    if (!m_sPending.empty() || m_nPieces == 0) {
      // A text of one piece into a fresh record: scanned straight into it (nothing to add up).
      const bool bFresh = m_nPieces == 0 && m_result.illegal.hit_count == 0 && m_result.legal.hit_count == 0 &&
                          m_result.vecRule.empty() && m_result.vecDetail.empty();
      ScanFront(m_sPending.size(), bFresh);
    }
    // One text counts as one record of the statistics, however many pieces it took.
    if (m_nPieces > 1) m_owner.m_nLineCount -= m_nPieces - 1;
    m_nPieces = 0;
    return m_bHit;
  }

 private:
  // Where the next piece ends: a line end in the piece's second half, else a character boundary;
  // moved back to the start of a hit that the probe finds across it.
  size_t CutPlace() {
    size_t nCut = PieceEnd(m_sPending, kPieceScan, false);
    for (int attempt = 0; attempt < 4; ++attempt) {
      const size_t nFrom = nCut > kProbeWindow ? GbkBoundary(m_sPending, nCut - kProbeWindow) : 0;
      const size_t nTo = std::min(m_sPending.size(), GbkBoundary(m_sPending, nCut + kProbeWindow));
      const size_t nAcross = m_owner.ProbeAcross(std::string_view(m_sPending).substr(nFrom, nTo - nFrom), nCut - nFrom, m_nMode);
      if (nAcross == std::string_view::npos) break;
      if (nFrom + nAcross == 0) break;  // a hit from the very start: cut as planned
      nCut = nFrom + nAcross;
    }
    return nCut;
  }

  void ScanFront(size_t n, bool bDirect = false) {
    if (bDirect) {
      const std::string sPiece = m_sPending.substr(0, n);
      m_sPending.erase(0, n);
      ++m_nPieces;
      if (m_owner.ScanPieceGbk(sPiece, m_result, m_nMode)) m_bHit = true;
      return;
    }
    _tScanResult piece;
    piece.org_file = m_result.org_file;
    piece.filename = m_result.filename;
    piece.line_id = m_result.line_id;
    const std::string sPiece = m_sPending.substr(0, n);
    m_sPending.erase(0, n);
    ++m_nPieces;
    if (m_owner.ScanPieceGbk(sPiece, piece, m_nMode)) m_bHit = true;
    Add(piece);
  }

  // Adds a piece's record to the result: values and counts summed; classes, keys, rules and
  // contexts listed once each, in order of first appearance (hashed: a long text has many).
  void Add(const _tScanResult& piece) {
    _tScanResultBasic* sides[2] = {&m_result.illegal, &m_result.legal};
    const _tScanResultBasic* from[2] = {&piece.illegal, &piece.legal};
    for (int k = 0; k < 2; ++k) {
      sides[k]->scan_val += from[k]->scan_val;
      sides[k]->hit_count += from[k]->hit_count;
      for (const _stTermFreq& entry : from[k]->vecClass) sides[k]->AddClass(entry.word, entry.freq);
      AddNew(from[k]->vecKey, m_setKeys[k], sides[k]->vecKey);
    }
    AddNew(piece.vecRule, m_setRules, m_result.vecRule);
    AddNew(piece.vecDetail, m_setDetails, m_result.vecDetail);
  }
  static void AddNew(const CTextList& from, std::unordered_set<std::string>& seen, CTextList& to) {
    for (std::string_view text : from) {
      if (!text.empty() && seen.emplace(text).second) to.push_back(text);
    }
  }

  CVorsk& m_owner;
  _tScanResult& m_result;
  int m_nMode;
  std::string m_sPending;
  std::unordered_set<std::string> m_setRules, m_setDetails, m_setKeys[2];
  size_t m_nPieces = 0;
  bool m_bHit = false;
};

size_t CVorsk::ProbeAcross(std::string_view sWindow, size_t nCut, int nScanMode) {
  if (!m_pProbe) {
    m_pProbe.reset(new CVorsk(m_pVorskData));
    m_pProbe->m_bRecordOnly = true;
  }
  _tScanResult probe;
  const std::string sText(sWindow);
  std::string sOrg;
  std::vector<_TermPositionPair> vecPairs;
  m_pProbe->ScanDetailText(sText.c_str(), false, sOrg, vecPairs, probe, nScanMode);
  size_t nFirst = std::string_view::npos;
  for (const _tScanHit& hit : m_pProbe->GetHits()) {
    if (hit.nOffset < nCut && hit.nOffset + hit.nLength > nCut) nFirst = std::min(nFirst, hit.nOffset);
  }
  return nFirst;
}

bool CVorsk::ScanPieceGbk(const std::string& sGbk, _tScanResult& result, int nScanMode) {
  std::string sOrg;
  std::vector<_TermPositionPair> vecPairs;
  // Every scan that fills a record with a hit answers it (an empty answer is a record without
  // one): the record tells the same without the answer's text.
  struct RecordOnly {
    explicit RecordOnly(bool& b) : m_b(b), m_bWas(b) { m_b = true; }
    ~RecordOnly() { m_b = m_bWas; }
    bool& m_b;
    const bool m_bWas;
  } recordOnly(m_bRecordOnly);
  ScanDetailText(sGbk.c_str(), false, sOrg, vecPairs, result, nScanMode);
  return result.illegal.hit_count > 0 || result.legal.hit_count > 0;
}

bool CVorsk::ScanPieces(CGbkPieces& source, _tScanResult& result, int nScanMode) {
  CPieceScan scan(*this, result, nScanMode);
  std::string sPiece;
  while (source.Next(sPiece)) scan.Feed(sPiece);
  return scan.Finish();
}

const char* CVorsk::ScanLongText(const char* sContent, _tScanResult& result, int nScanMode) {
  // The caller's text in GBK once, then pieces of it.
  const std::string sGbk = CallerTextToGbk(sContent);
  CPieceScan scan(*this, result, nScanMode);
  for (size_t at = 0; at < sGbk.size();) {
    const size_t n = GbkBoundary(std::string_view(sGbk).substr(at), CPieceScan::kPieceScan);
    scan.Feed(std::string_view(sGbk).substr(at, n > 0 ? n : sGbk.size() - at));
    at += n > 0 ? n : sGbk.size() - at;
  }
  const bool bHit = scan.Finish();
  m_sResult.clear();
  return bHit ? WriteJson(result) : m_sResult.c_str();
}

int CVorsk::ScanLines(CGbkPieces& source, const std::string& sOrgFile, const std::string& sFile, FILE* fp,
                      const CRKTEncript* pScrambler, int nScanMode, std::vector<_tScanResult>* pRecords) {
  // A line ends at the first CR or LF; leading blanks, tabs and line ends are skipped, so empty
  // lines are never counted. Lines of any length are scanned in pieces.
  _tScanResult result;
  std::unique_ptr<CPieceScan> line;
  int nLine = 0;
  int nWritten = 0;
  std::string sUnit;  // a written line, its room kept from line to line
  auto finishLine = [&]() {
    const bool bHit = line->Finish();
    line.reset();
    if (!bHit || !(result.illegal.scan_val > 0 || result.legal.scan_val < 0)) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_nHitCount;
    }
    sUnit.assign(WriteJson(result));
    sUnit += '\n';
    if (pScrambler != nullptr) pScrambler->Encrypt(sUnit);
    // Scrambled units may hold any byte: written by length.
    if (fp != nullptr && !sUnit.empty()) std::fwrite(sUnit.data(), 1, sUnit.size(), fp);
    ++nWritten;
    // The next line starts a fresh record, names set again.
    if (pRecords != nullptr) pRecords->push_back(std::move(result));
  };
  std::string sPiece;
  while (source.Next(sPiece)) {
    size_t pos = 0;
    while (pos < sPiece.size()) {
      if (!line) {
        pos = sPiece.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string::npos) break;
        result.reset();
        result.line_id = ++nLine;
        result.org_file = sOrgFile;
        result.filename = sFile;
        line.reset(new CPieceScan(*this, result, nScanMode));
      }
      const size_t end = sPiece.find_first_of("\r\n", pos);
      line->Feed(std::string_view(sPiece).substr(pos, (end == std::string::npos ? sPiece.size() : end) - pos));
      if (end == std::string::npos) break;
      pos = end;
      finishLine();
    }
  }
  if (line) finishLine();
  return nWritten;
}
