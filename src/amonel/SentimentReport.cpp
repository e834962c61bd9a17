#include "SentimentReport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "docextract/BrowseDir.h"
#include "Sentiment.h"
#include "base/Globals.h"
#include "base/IconvConvert.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/TableIO.h"

namespace {

bool IsUtf8(const std::string& s) {
  std::string out;
  return ConvertCodeSet(s, "UTF-8", "UTF-8", out);
}

// A text of the caller's encoding in UTF-8; a text that does not convert stays as it is.
std::string CallerTextToUtf8(const std::string& s, SentimentText enc) {
  if (enc == SentimentText::Utf8) return s;
  std::string out;
  return ConvertCodeSet(s, enc == SentimentText::Big5 ? "BIG5" : "CP936", "UTF-8", out) ? out : s;
}

// A quoted cell with its inner quotes doubled. The text cells are absolute paths and clues that
// start with "<![CDATA[", so none starts like a spreadsheet formula.
std::string CsvText(const std::string& s) {
  std::string cell = "\"";
  for (char c : s) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

// The same cell written straight to the report, without a copy of the text.
bool WriteCsvText(CTableWriter& writer, const std::string& s) {
  size_t nFrom = 0;
  bool bOk = writer.WriteBytes("\"", 1);
  for (size_t at = s.find('"'); bOk && at != std::string::npos; at = s.find('"', at + 1)) {
    bOk = writer.WriteBytes(s.data() + nFrom, at + 1 - nFrom) && writer.WriteBytes("\"", 1);
    nFrom = at + 1;
  }
  return bOk && writer.WriteBytes(s.data() + nFrom, s.size() - nFrom) && writer.WriteBytes("\"", 1);
}

std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Appends a piece's marked-up text to a clue cell: control characters and line ends become
// blanks, so that the cell stays on one line.
void AppendClue(std::string& sClue, const std::string& s) {
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    sClue += (u < 0x20 && c != '\t') || u == 0x7F ? ' ' : c;
  }
}

// Scores one file piece by piece (each piece scored as one sentence), so that memory stays
// within a piece and the clue; false when the file cannot be read (last-error text set).
bool ScoreFile(const Sentiment& sentiment, const std::string& sFile, size_t nPieceBytes, _stFileSentimentScore& row) {
  double pos = 0, neg = 0;
  std::string sClue = "<![CDATA[";
  const bool bRead = ReadCallerFileInPieces(sFile.c_str(), nPieceBytes, nullptr, [&](const std::string& sPiece) {
    const ProcSentResult r = sentiment.ProcessSentence(sPiece, true);
    pos += r.posPoint;
    neg += r.negPoint;
    AppendClue(sClue, r.str);
    return true;
  });
  if (!bRead) return false;
  row.positive_score = static_cast<float>(pos);
  row.negative_score = static_cast<float>(neg);
  row.score = static_cast<float>(pos + neg);
  row.source = std::move(sClue) + "]]>";
  return true;
}

}  // namespace

std::string ProcessSentimentDir(const Sentiment& sentiment, const std::string& sDir, size_t nPieceBytes) {
  if (sDir.empty()) {
    ReportError("No folder given for the sentiment report");
    return "";
  }
  const SentimentText enc = SentimentTextOf(sentiment.m_encode);
  std::vector<std::string> files;
  gfn_vScanFiles(sDir.c_str(), files, "*.txt");

  std::vector<_stFileSentimentScore> rows, unread;
  int nNegative = 0, nPositive = 0;
  for (const std::string& sFile : files) {
    _stFileSentimentScore row;
    row.filename = sFile;
    if (!ScoreFile(sentiment, sFile, nPieceBytes, row)) {
      // A file that cannot be read keeps its row, with the reason in place of its text.
      row.source = "(not read: " + GetLastErrorMessage() + ")";
      WriteError("Sentiment report: " + row.source);
      unread.push_back(std::move(row));
      continue;
    }
    if (row.score < 0) ++nNegative;
    if (row.score > 0) ++nPositive;
    rows.push_back(std::move(row));
  }
  WriteLog("Sentiment report: " + std::to_string(files.size()) + " files, " + std::to_string(unread.size()) +
           " not read, in " + sDir);

  std::stable_sort(rows.begin(), rows.end());
  const double nFiles = static_cast<double>(files.size());
  const auto share = [nFiles](int n) { return nFiles > 0 ? n * 100.0 / nFiles : 0.0; };
  std::string sHead = "\xEF\xBB\xBF";
  sHead += "文档总数," + std::to_string(files.size()) + ",负面总数," + std::to_string(nNegative) + ",负面占比," +
           Fixed2(share(nNegative)) + "%,正面总数," + std::to_string(nPositive) + ",正面占比," +
           Fixed2(share(nPositive)) + "%\n";
  sHead += "本地文件名,情感得分,正面得分,负面得分,相关句子\n";
  const std::string sPath = sDir + "/SentimentRankResult.xls";
  CTableWriter writer;
  bool bOk = writer.Open(sPath.c_str()) && writer.WriteBytes(sHead.data(), sHead.size());
  // One line at a time, so that the report never stands whole in memory.
  const auto writeRow = [&](const _stFileSentimentScore& row, bool bScored) {
    // File names are bytes: kept when they are UTF-8, else read in the caller's encoding.
    const std::string sName = IsUtf8(row.filename) ? row.filename : CallerTextToUtf8(row.filename, enc);
    std::string sLine = CsvText(sName);
    sLine += bScored ? "," + Fixed2(row.score) + "," + Fixed2(row.positive_score) + "," + Fixed2(row.negative_score) + ","
                     : std::string(",,,,");
    if (!writer.WriteBytes(sLine.data(), sLine.size())) return false;
    const bool bText = enc == SentimentText::Utf8 ? WriteCsvText(writer, row.source)
                                                   : WriteCsvText(writer, CallerTextToUtf8(row.source, enc));
    return bText && writer.WriteBytes("\n", 1);
  };
  for (const _stFileSentimentScore& row : rows) bOk = bOk && writeRow(row, true);
  for (const _stFileSentimentScore& row : unread) bOk = bOk && writeRow(row, false);
  if (!bOk || !writer.Commit()) {
    ReportError("Cannot write the report " + sPath);
    return "";
  }
  return sPath;
}
