#include "SentimentReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "docextract/BrowseDir.h"
#include "Sentiment.h"
#include "base/IconvConvert.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/TableIO.h"
#include "text/ItemScrape.h"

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

// A UTF-8 text in the caller's encoding, for the lines printed to the standard output.
std::string Utf8ToCallerText(const std::string& s, SentimentText enc) {
  if (enc == SentimentText::Utf8) return s;
  std::string out;
  return ConvertCodeSet(s, "UTF-8", enc == SentimentText::Big5 ? "BIG5" : "CP936", out) ? out : s;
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

std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

float ItemValue(const std::string& sXml, const char* sItem) {
  std::string sValue;
  GetXMLItemValue(sXml.c_str(), sItem, sValue);
  return std::strtof(sValue.c_str(), nullptr);
}

}  // namespace

std::string ProcessSentimentDir(const Sentiment& sentiment, const std::string& sDir) {
  const SentimentText enc = SentimentTextOf(sentiment.m_encode);
  std::vector<std::string> files;
  gfn_vScanFiles(sDir.c_str(), files, "*.txt");

  std::vector<_stFileSentimentScore> rows;
  int nNegative = 0, nPositive = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string sText;
    if (!ReadCallerFile(files[i].c_str(), sText) || sText.empty()) continue;
    const std::string sXml = sentiment.GetSentenceResult(sText);
    _stFileSentimentScore row;
    row.negative_score = ItemValue(sXml, "negativepoint");
    row.positive_score = ItemValue(sXml, "positivepoint");
    row.score = ItemValue(sXml, "polarity");
    row.filename = files[i];
    GetXMLItemValue(sXml.c_str(), "contentsentenceclue", row.source);
    std::replace(row.source.begin(), row.source.end(), '\n', ' ');
    std::replace(row.source.begin(), row.source.end(), '\r', ' ');
    if (row.score < 0) ++nNegative;
    if (row.score > 0) ++nPositive;
    rows.push_back(row);
    std::printf("Finished %zu/%zu\r", i, files.size());
    std::fflush(stdout);
  }
  std::printf("%s", Utf8ToCallerText("\n系统已成功处理了" + std::to_string(files.size()) + "篇文档!\n", enc).c_str());

  std::stable_sort(rows.begin(), rows.end());
  const double nFiles = static_cast<double>(files.size());
  const auto share = [nFiles](int n) { return nFiles > 0 ? n * 100.0 / nFiles : 0.0; };
  std::string sReport = "\xEF\xBB\xBF";
  sReport += "文档总数," + std::to_string(files.size()) + ",负面总数," + std::to_string(nNegative) + ",负面占比," +
             Fixed2(share(nNegative)) + "%,正面总数," + std::to_string(nPositive) + ",正面占比," +
             Fixed2(share(nPositive)) + "%\n";
  sReport += "本地文件名,情感得分,正面得分,负面得分,相关句子\n";
  for (const _stFileSentimentScore& row : rows) {
    // File names are bytes: kept when they are UTF-8, else read in the caller's encoding.
    const std::string sName = IsUtf8(row.filename) ? row.filename : CallerTextToUtf8(row.filename, enc);
    sReport += CsvText(sName) + "," + Fixed2(row.score) + "," + Fixed2(row.positive_score) + "," +
               Fixed2(row.negative_score) + "," + CsvText(CallerTextToUtf8(row.source, enc)) + "\n";
  }
  const std::string sPath = sDir + "/SentimentRankResult.xls";
  CTableWriter writer;
  if (!writer.Open(sPath.c_str()) || !writer.WriteBytes(sReport.data(), sReport.size()) || !writer.Commit()) {
    ReportError("Cannot write the report " + sPath);
    return "";
  }
  return sPath;
}
