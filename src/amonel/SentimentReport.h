// The directory report: every "*.txt" file below a folder scored as one sentence, the files ranked
// from the most negative score to the most positive in "SentimentRankResult.xls" in that folder.
#pragma once

#include <cstddef>
#include <string>

class Sentiment;

// One row of the report; ordered by score.
struct _stFileSentimentScore {
  std::string title;
  std::string href;
  std::string publish_time;
  std::string source;  // the file's marked-up text (the result's sentence clue)
  std::string sitename;
  std::string filename;
  float score = 0;
  float negative_score = 0;
  float positive_score = 0;
  bool operator<(const _stFileSentimentScore& other) const { return score < other.score; }
};

// Writes <sDir>/SentimentRankResult.xls: a UTF-8 byte-order mark, a summary line, a heading line
// and one line per "*.txt" file below sDir, as comma-separated values with every cell in UTF-8 and
// every text cell quoted. A file is read in pieces of at most nPieceBytes bytes (whole lines, or
// parts of a longer line cut between characters), each scored as one sentence, so that files of
// any size are read in bounded memory. The scored files come first, from the most negative score
// up; a file that cannot be read follows them with empty score cells and "(not read: <reason>)" as
// its text. Nothing is written to the standard output. The report's path, or "" when sDir is
// empty or the report cannot be written (last-error text set).
constexpr size_t kSentimentPieceBytes = size_t{1} << 20;
std::string ProcessSentimentDir(const Sentiment& sentiment, const std::string& sDir,
                                size_t nPieceBytes = kSentimentPieceBytes);
