// Writes the clustering engine's four data files from a word list: "Dict.pdat" and
// "Dict.wordlist" (ids in list order), "stop.ung" (the word classes) and "userfilterword.txt".
#pragma once

#include <string>
#include <vector>

struct ClusterWordEntry {
  std::string sWord;  // GBK
  int nClass = 0;     // 0 ordinary, 1 stop, 2 no seed, 3 weak ending, 4 both, 5 boosted
};

// A word met again keeps its first id; its class becomes 1 when either is a stop word (the stop
// list wins over classes derived from tags), else the larger one. The filter phrases are joined with
// CR LF. False (with a last-error text) when a file cannot be written or nothing is left.
bool BuildClusterData(const std::vector<ClusterWordEntry>& vecWords, const std::vector<std::string>& vecFilter,
                      const std::string& sDir);
