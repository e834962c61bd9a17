/*
 * Reads scan output back in and writes it again as a filtered, sorted report. StatAnalysis handles
 * tables of hit counts per rule, and ResultAnalysis handles single hits marked by "###". Both load
 * the whole file, parse it into row structs, drop rows scoring below scoreFilter, sort by the
 * struct's operator< and commit the new file last. The answer is the number of rows kept, but Fail
 * also returns 0, so 0 stands for an error as well as for a report without rows.
 */
#include "ScanFilter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/TableIO.h"

namespace {

// 命中次数 and the report's column header (GBK).
const char kHitsWord[] = "\xC3\xFC\xD6\xD0\xB4\xCE\xCA\xFD";
// Ends with the bytes of kHitsWord and one line end, the mark StatAnalysis searches for, so a
// report it wrote can serve as its input again.
const char kStatHeader[] =
    "\xB9\xE6\xD4\xF2\xB1\xE0\xBA\xC5\t\xB9\xD8\xBC\xFC\xB4\xCA\t\xC0\xE0\xB1\xF0\t\xC8\xA8\xD6\xD8\t"
    "\xC3\xFC\xD6\xD0\xB4\xCE\xCA\xFD\n";

// The whole file as bytes (NUL bytes kept); false when it cannot be read or is empty.
bool ReadWhole(const char* sFilename, std::string& sText) {
  sText.clear();
  if (sFilename == nullptr) return false;
  FILE* fp = std::fopen(sFilename, "rb");
  if (fp == nullptr) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) sText.append(buf, n);
  std::fclose(fp);
  // An empty file counts as unreadable, so the callers report it as a failed open.
  return !sText.empty();
}

int Fail(const std::string& sText) {
  SetLastErrorMessage(sText);
  WriteError(sText);
  return 0;
}

}  // namespace

// Types ascend, while scores and hit counts descend within a type. rule_no is not compared, so
// rows differing only in it may come out in either order.
bool _stKeyStat::operator<(const _stKeyStat& other) const {
  if (type != other.type) return type < other.type;
  if (score != other.score) return score > other.score;
  if (hit_count != other.hit_count) return hit_count > other.hit_count;
  return key < other.key;
}

bool _stKeyResult::operator<(const _stKeyResult& other) const {
  if (type != other.type) return type < other.type;
  if (score != other.score) return score > other.score;
  if (key != other.key) return key < other.key;
  if (line != other.line) return line < other.line;
  if (filename != other.filename) return filename < other.filename;
  return line_no < other.line_no;
}

int StatAnalysis(const char* sFilename, const char* sResultName, float scoreFilter) {
  const std::string sName = sFilename != nullptr ? sFilename : "";
  std::string sText;
  if (!ReadWhole(sFilename, sText)) return Fail("Failed open file " + sName);
  // The array's size is 9, its eight bytes plus the closing NUL, and that extra one steps over the
  // line end: a word found at 50 puts the data at 59.
  const size_t at = sText.find(kHitsWord);
  if (at == std::string::npos) return Fail("Cannot find valid data in " + sName);
  // The data begin after the word and the one line-end byte after it (never past the text's end).
  const size_t from = std::min(at + sizeof kHitsWord, sText.size());
  std::vector<std::string> vecTokens;
  size_t pos = from;
  while (pos < sText.size()) {
    const size_t end = std::min(sText.find_first_of("\t\r\n", pos), sText.size());
    // Empty pieces are dropped, so "\r\n" adds no token. Line ends count like tabs from here on,
    // which means rows line up only if all five fields are filled.
    if (end > pos) vecTokens.push_back(sText.substr(pos, end - pos));
    pos = end + 1;
  }
  std::vector<_stKeyStat> vecRows;
  // Tokens are taken in fives and an incomplete group at the end is ignored: 12 tokens give two
  // rows.
  for (size_t k = 0; k + 5 <= vecTokens.size(); k += 5) {
    _stKeyStat row;
    row.rule_no = std::atoi(vecTokens[k].c_str());
    row.key = vecTokens[k + 1];
    row.type = vecTokens[k + 2];
    row.score = std::strtof(vecTokens[k + 3].c_str(), nullptr);
    const long long nHits = std::atoll(vecTokens[k + 4].c_str());
    // A negative count becomes 0 instead of wrapping round to a huge size_t.
    row.hit_count = nHits > 0 ? static_cast<size_t>(nHits) : 0;
    if (row.score >= scoreFilter) vecRows.push_back(row);
  }
  std::sort(vecRows.begin(), vecRows.end());
  CTableWriter writer;
  if (sResultName == nullptr || !writer.Open(sResultName, false)) {
    return Fail(std::string("Failed write file ") + (sResultName != nullptr ? sResultName : ""));
  }
  writer.Printf("%s", kStatHeader);
  for (const _stKeyStat& row : vecRows) {
    writer.Printf("%d\t%s\t%s\t%.2f\t%zu\n", row.rule_no, row.key.c_str(), row.type.c_str(), static_cast<double>(row.score),
                  row.hit_count);
  }
  if (!writer.Commit()) return Fail(std::string("Failed write file ") + sResultName);
  return static_cast<int>(vecRows.size());
}

int ResultAnalysis(const char* sFilename, const char* sResultName, float scoreFilter) {
  const std::string sName = sFilename != nullptr ? sFilename : "";
  std::string sText;
  if (!ReadWhole(sFilename, sText)) return Fail("Failed open file " + sName);
  const bool bBOM = sText.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::vector<_stKeyResult> vecRecords;
  size_t pos = sText.find("###");
  while (pos != std::string::npos) {
    size_t next = sText.find("###", pos + 3);
    const size_t end = next == std::string::npos ? sText.size() : next;
    // Skip "###" and the separator after it, never past the record's end.
    size_t cur = std::min(pos + 4, end);
    std::string vecFields[5];
    bool bComplete = true;
    for (std::string& field : vecFields) {
      const size_t comma = sText.find(',', cur);
      // A comma at or past the end belongs to the next record, so this one has too few fields and
      // is skipped.
      if (comma == std::string::npos || comma >= end) {
        bComplete = false;
        break;
      }
      field = sText.substr(cur, comma - cur);
      cur = comma + 1;
    }
    if (bComplete) {
      _stKeyResult record;
      record.filename = vecFields[0];
      record.line_no = std::atoi(vecFields[1].c_str());
      record.score = std::strtof(vecFields[2].c_str(), nullptr);
      record.key = vecFields[3];
      record.type = vecFields[4];
      record.line = sText.substr(cur, end - cur);
      while (!record.line.empty() && std::strchr("\r\n\t ", record.line.back()) != nullptr) record.line.pop_back();
      if (record.score >= scoreFilter) vecRecords.push_back(std::move(record));
    }
    pos = next;
  }
  std::sort(vecRecords.begin(), vecRecords.end());
  CTableWriter writer;
  if (sResultName == nullptr || !writer.Open(sResultName, false)) {
    return Fail(std::string("Failed write file ") + (sResultName != nullptr ? sResultName : ""));
  }
  if (bBOM) writer.WriteBytes("\xEF\xBB\xBF", 3);
  for (const _stKeyResult& record : vecRecords) {
    // The layout is the one parsed above, so the report can be filtered again, with scores rounded
    // to two decimals.
    writer.Printf("###,%s,%d,%.2f,%s,%s,%s\n", record.filename.c_str(), record.line_no, static_cast<double>(record.score),
                  record.key.c_str(), record.type.c_str(), record.line.c_str());
  }
  if (!writer.Commit()) return Fail(std::string("Failed write file ") + sResultName);
  return static_cast<int>(vecRecords.size());
}
