// Builder of the clustering engine's data files.
#include "ClusterData.h"

#include <algorithm>
#include <unordered_map>

#include "dict/PDAT.h"
#include "base/TableIO.h"
#include "lexicon/Unigram.h"
#include "dict/WordList.h"

// Drops empty and repeated words, then numbers the rest in order of first appearance; that number
// ties the dictionary, the word list and the class table together, so all three must be built from
// the same list.
bool BuildClusterData(const std::vector<ClusterWordEntry>& vecWords, const std::vector<std::string>& vecFilter,
                      const std::string& sDir) {
  std::vector<ClusterWordEntry> words;
  std::unordered_map<std::string, size_t> seen;
  for (const ClusterWordEntry& e : vecWords) {
    if (e.sWord.empty()) continue;
    auto [it, fresh] = seen.emplace(e.sWord, words.size());
    if (fresh) {
      words.push_back(e);
    } else {
      int& cls = words[it->second].nClass;
      // Class 1 beats every other, else the larger wins, whatever the order of the duplicates: 3
      // and 1 give 1, 2 and 3 give 3.
      cls = (cls == 1 || e.nClass == 1) ? 1 : std::max(cls, e.nClass);
    }
  }
  std::string filter;
  for (const std::string& f : vecFilter) {
    if (f.empty()) continue;
    if (!filter.empty()) filter += "\r\n";
    filter += f;
  }
  if (words.empty() || filter.empty()) return TableFail("cluster data: no words or no filter phrases");

  CPDAT dict(0);
  CWordList list;
  list.AddWordInit();
  for (size_t i = 0; i < words.size(); ++i) {
    dict.AddWord(words[i].sWord.c_str(), static_cast<int>(i));
    list.AddWord(words[i].sWord.c_str(), static_cast<int>(i));
  }
  if (!dict.AddWordComplete() || !list.AddWordComplete()) return TableFail("cluster data: dictionary build failed");
  // Sized so that every word number passed to AddFreq is below it.
  CUnigram classes(std::max(dict.GetLowerBound() + 1, static_cast<int>(words.size())));
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].nClass != 0) classes.AddFreq(static_cast<int>(i), words[i].nClass);
  }
  CTableWriter out;
  // Stops at the first failure, so the filter file is opened only after all three saves succeed.
  return dict.Save((sDir + "/Dict.pdat").c_str()) && list.Save((sDir + "/Dict.wordlist").c_str()) &&
         classes.Save((sDir + "/stop.ung").c_str()) && out.Open((sDir + "/userfilterword.txt").c_str()) &&
         out.WriteBytes(filter.data(), filter.size()) && out.Commit();
}
