// Builds the clustering engine's data files.
//
//   cluster_data <jieba_dict.txt> <stopwords.txt> <userfilterword.txt> <out dir>
//
// Words: every GBK Chinese character, then the words of the lexicon ("word freq tag", UTF-8) that
// have a GBK form and no ASCII byte, then the stop words. Classes: stop words 1; adverbs and
// pronouns (tags d, dg, df, r, rr, rz, rg) 2; particles, modal words and interjections (u..., y,
// e) 3; prepositions and conjunctions (p, c) 4; a stop word stays class 1, another word met twice
// keeps the larger class. The filter
// source is UTF-8, one phrase a line, "#" lines are comments.
#include <set>
#include <sstream>

#include "ClusterData.h"
#include "ToolUtil.h"

namespace {

int ClassOfTag(const std::string& tag) {
  static const std::set<std::string> noSeed = {"d", "dg", "df", "r", "rr", "rz", "rg"};
  if (noSeed.count(tag)) return 2;
  if (tag == "y" || tag == "e" || (!tag.empty() && tag[0] == 'u')) return 3;
  if (tag == "p" || tag == "c") return 4;
  return 0;
}

bool HasAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x80) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return tool::Fail("usage: cluster_data <jieba_dict.txt> <stopwords.txt> <filter.txt> <out dir>");
  std::vector<ClusterWordEntry> words;
  // GBK/2 (GB2312 characters), GBK/3 and GBK/4.
  auto addRange = [&words](int leadFrom, int leadTo, int trailFrom, int trailTo) {
    for (int lead = leadFrom; lead <= leadTo; ++lead) {
      for (int trail = trailFrom; trail <= trailTo; ++trail) {
        if (trail == 0x7F || (lead == 0xD7 && trail >= 0xFA)) continue;
        words.push_back({std::string{static_cast<char>(lead), static_cast<char>(trail)}, 0});
      }
    }
  };
  addRange(0xB0, 0xF7, 0xA1, 0xFE);
  addRange(0x81, 0xA0, 0x40, 0xFE);
  addRange(0xAA, 0xFE, 0x40, 0xA0);

  std::vector<std::string> lines;
  if (!tool::ReadLines(argv[1], lines)) return tool::Fail(std::string("cannot read ") + argv[1]);
  std::string gbk;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word, freq, tag;
    if (!(in >> word >> freq)) continue;
    in >> tag;
    if (!ConvertCodeSet(word, "UTF-8", "CP936", gbk) || gbk.empty() || HasAscii(gbk)) continue;
    words.push_back({gbk, ClassOfTag(tag)});
  }
  if (!tool::ReadLines(argv[2], lines)) return tool::Fail(std::string("cannot read ") + argv[2]);
  for (const std::string& line : lines) {
    if (!ConvertCodeSet(line, "UTF-8", "CP936", gbk) || gbk.empty()) continue;
    words.push_back({gbk, 1});
  }
  if (!tool::ReadLines(argv[3], lines)) return tool::Fail(std::string("cannot read ") + argv[3]);
  std::vector<std::string> filter;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == '#') continue;
    if (!tool::ToGbk(lines[i], gbk, std::string(argv[3]) + ":" + std::to_string(i + 1))) return 1;
    filter.push_back(gbk);
  }
  if (!BuildClusterData(words, filter, argv[4])) {
    return tool::Fail("cannot write the cluster data to " + std::string(argv[4]));
  }
  return 0;
}
