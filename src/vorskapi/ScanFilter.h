// Two stand-alone filters over scan output: StatAnalysis keeps the rows of a statistics report
// (CVorsk::FreqStat) whose weight reaches a threshold, sorted by class; ResultAnalysis does the
// same for a file of "###" result records by their score. Neither needs a started library.
//
// "###" records: "###," then five comma-ended fields (file name, line number, score, keyword,
// class) and the rest of the record as the line; a record runs to the next "###". Fields are not
// escaped, so a field holding "," or "###" splits its record.
#pragma once

#include <cstddef>
#include <string>

// One statistics row: keyword id, keyword, class, weight, hits.
struct _stKeyStat {
  int rule_no = 0;
  std::string key;
  std::string type;
  float score = 0;
  size_t hit_count = 0;
  // Class ascending, weight descending, hits descending, keyword ascending.
  bool operator<(const _stKeyStat& other) const;
};

// One "###" record.
struct _stKeyResult {
  std::string filename;
  int line_no = 0;
  float score = 0;
  std::string key;
  std::string type;
  std::string line;
  // Class ascending, score descending, keyword, line, file name, line number ascending.
  bool operator<(const _stKeyResult& other) const;
};

// Rows with weight >= scoreFilter into sResultName (GBK header + "%d\t%s\t%s\t%.2f\t%zu\n" rows):
// their number. 0 with a last-error text when the input is missing or empty ("Failed open file "),
// holds no header word ("Cannot find valid data in ") or the output cannot be written ("Failed
// write file ", no output left behind).
int StatAnalysis(const char* sFilename, const char* sResultName, float scoreFilter);
// Complete records with score >= scoreFilter into sResultName, a leading UTF-8 byte-order mark
// kept: their number. 0 with a last-error text as above.
int ResultAnalysis(const char* sFilename, const char* sResultName, float scoreFilter);
