// Derives the text sources of the English tables from the WordNet database files (Debian package
// wordnet-base) and the project's list of closed-class words.
//
//   english_build <wordnet dir> <functionwords.txt> <out dir>
//
// Writes into <out dir> (ASCII text, so GBK as it stands):
//   words.txt      every word of English.pdat: lemmas, closed-class words, inflected forms
//   pos.txt        "word tagname freq" records of English.pos (tag names of TAVRO.map)
//   ung.txt        "word freq" lines of English.ung
//   irregular.txt  "form base" pairs of Irrel2regular.map (WordNet's exception lists, then the
//                  regular inflections of nouns, verbs and adjectives)
//   ne_words.txt, ne_pos.txt   the named-entity gazetteer (ne.pdat, ne.pos): proper nouns of
//                  WordNet with person, place, organisation or other-name tags
//
// Frequencies: WordNet's sense-tagged counts (cntlist.rev) summed per word and part of speech,
// plus 3, so that every listed tag is trusted by the English tagger (it falls back to the base
// form only for counts of 2 or less); inflected forms get no records of their own.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ToolUtil.h"

namespace {

using tool::Fail;

// Words the tokenizer can produce as one token: letters, digits, apostrophes, inner periods.
bool Usable(const std::string& w) {
  if (w.empty() || w.size() > 40 || !isalpha(static_cast<unsigned char>(w[0]))) return false;
  for (char c : w) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '\'' && c != '.') return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Regular inflections (the inverse of the usual suffix-detachment rules).
std::vector<std::string> Inflect(const std::string& w, char pos) {
  std::vector<std::string> out;
  size_t n = w.size();
  if (n < 2) return out;
  char last = w[n - 1], prev = w[n - 2];
  auto plural = [&]() {
    if (last == 's' || last == 'x' || last == 'z' || (last == 'h' && (prev == 's' || prev == 'c'))) return w + "es";
    if (last == 'y' && !IsVowel(prev)) return w.substr(0, n - 1) + "ies";
    return w + "s";
  };
  if (pos == 'n') out.push_back(plural());
  if (pos == 'v') {
    out.push_back(plural());
    std::string stem = w;
    if (last == 'e') {
      out.push_back(w + "d");
      out.push_back(w.substr(0, n - 1) + "ing");
      return out;
    }
    if (last == 'y' && !IsVowel(prev)) {
      out.push_back(w.substr(0, n - 1) + "ied");
      out.push_back(w + "ing");
      return out;
    }
    out.push_back(stem + "ed");
    out.push_back(stem + "ing");
  }
  if (pos == 'a' && n <= 6 && w.find('.') == std::string::npos) {
    if (last == 'e') {
      out.push_back(w + "r");
      out.push_back(w + "st");
    } else if (last == 'y' && !IsVowel(prev)) {
      out.push_back(w.substr(0, n - 1) + "ier");
      out.push_back(w.substr(0, n - 1) + "iest");
    } else {
      out.push_back(w + "er");
      out.push_back(w + "est");
    }
  }
  return out;
}

struct Lexicon {
  std::set<std::string> words;
  std::map<std::string, std::map<std::string, int>> tags;  // word -> tag name -> freq
  std::map<std::string, int> freq;
  std::set<std::pair<std::string, std::string>> forms;     // (form, base)
  std::map<std::string, std::map<std::string, int>> ne;    // gazetteer word -> tag -> freq
};

// Sense-tagged counts per (lemma, part of speech letter n/v/a/r).
void ReadCounts(const std::string& sDir, std::map<std::pair<std::string, char>, int>& counts) {
  std::vector<std::string> lines;
  tool::ReadLines(sDir + "/cntlist.rev", lines);
  static const char kPos[] = {'?', 'n', 'v', 'a', 'r', 'a'};
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    size_t pct = f.empty() ? std::string::npos : f[0].find('%');
    int cnt = 0;
    if (f.size() != 3 || pct == std::string::npos || pct + 1 >= f[0].size() || !ParseInt(f[2], cnt)) continue;
    int ss = f[0][pct + 1] - '0';
    if (ss < 1 || ss > 5) continue;
    counts[{Lower(f[0].substr(0, pct)), kPos[ss]}] += cnt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: english_build <wordnet dir> <functionwords.txt> <out dir>");
  std::string sDir = argv[1], sOut = argv[3];
  Lexicon lex;
  std::map<std::pair<std::string, char>, int> counts;
  ReadCounts(sDir, counts);

  // Lemmas by part of speech.
  const struct {
    const char* file;
    char pos;
    const char* tag;
  } kIndex[] = {{"index.noun", 'n', "n"}, {"index.verb", 'v', "v"}, {"index.adj", 'a', "a"}, {"index.adv", 'r', "d"}};
  for (const auto& idx : kIndex) {
    std::vector<std::string> lines;
    if (!tool::ReadLines(sDir + "/" + idx.file, lines)) return Fail("cannot read " + sDir + "/" + idx.file);
    for (const std::string& line : lines) {
      if (line.empty() || line[0] == ' ') continue;  // licence header
      std::string w = line.substr(0, line.find(' '));
      if (!Usable(w)) continue;
      int c = counts.count({w, idx.pos}) ? counts[{w, idx.pos}] : 0;
      lex.words.insert(w);
      lex.tags[w][idx.tag] = c + 3;
      lex.freq[w] += c + 1;
      for (const std::string& form : Inflect(w, idx.pos)) lex.forms.insert({form, w});
    }
  }
  // Irregular forms.
  for (const char* exc : {"noun.exc", "verb.exc", "adj.exc", "adv.exc"}) {
    std::vector<std::string> lines;
    tool::ReadLines(sDir + "/" + exc, lines);
    for (const std::string& line : lines) {
      std::vector<std::string> f = SplitFields(line);
      for (size_t k = 1; k < f.size(); k++) {
        if (Usable(f[0]) && Usable(f[k]) && lex.words.count(f[k])) lex.forms.insert({f[0], f[k]});
      }
    }
  }
  // Proper nouns: capitalised word forms of noun synsets, tagged by their lexicographer file.
  {
    std::vector<std::string> lines;
    if (!tool::ReadLines(sDir + "/data.noun", lines)) return Fail("cannot read data.noun");
    for (const std::string& line : lines) {
      if (line.empty() || line[0] == ' ') continue;
      std::vector<std::string> f = SplitFields(line.substr(0, line.find('|')));
      if (f.size() < 6) continue;
      int lexfile = atoi(f[1].c_str());
      int count = static_cast<int>(strtol(f[3].c_str(), nullptr, 16));
      const char* tag = lexfile == 18 ? "nr" : lexfile == 15 ? "ns" : lexfile == 14 ? "nt" : "nz";
      for (int k = 0; k < count && 4 + 2 * static_cast<size_t>(k) < f.size(); k++) {
        const std::string& w = f[4 + 2 * static_cast<size_t>(k)];
        if (!isupper(static_cast<unsigned char>(w[0])) || !Usable(w)) continue;
        std::string key = Lower(w);
        int c = counts.count({key, 'n'}) ? counts[{key, 'n'}] : 0;
        lex.words.insert(key);
        int& rec = lex.tags[key][tag];
        rec = std::max(rec, c + 3);
        lex.ne[key][tag] = std::max(lex.ne[key][tag], c + 3);
      }
    }
  }
  // Closed-class words and initials.
  {
    std::vector<std::string> lines;
    if (!tool::ReadLines(argv[2], lines)) return Fail(std::string("cannot read ") + argv[2]);
    for (const std::string& line : lines) {
      std::vector<std::string> f = SplitFields(line);
      int c = 0;
      if (f.empty() || f[0][0] == '#') continue;
      if (f.size() != 3 || !ParseInt(f[2], c)) return Fail(std::string(argv[2]) + ": bad line " + line);
      lex.words.insert(f[0]);
      lex.tags[f[0]][f[1]] = c;
      lex.freq[f[0]] = std::max(lex.freq[f[0]], c);
    }
    for (char c = 'a'; c <= 'z'; c++) lex.tags[std::string(1, c)]["ini"] = std::max(lex.tags[std::string(1, c)]["ini"], 3);
    for (char c = 'a'; c <= 'z'; c++) lex.words.insert(std::string(1, c));
  }
  for (const auto& form : lex.forms) lex.words.insert(form.first);

  // Output.
  auto write = [&](const std::string& name, const std::string& text) {
    CTableWriter writer;
    std::string file = sOut + "/" + name;
    return writer.Open(file.c_str()) && writer.WriteBytes(text.data(), text.size()) && writer.Commit();
  };
  std::string words, pos, ung, irr, neWords, nePos;
  for (const std::string& w : lex.words) words += w + "\n";
  for (const auto& entry : lex.tags) {
    for (const auto& t : entry.second) pos += entry.first + " " + t.first + " " + std::to_string(t.second) + "\n";
  }
  for (const auto& entry : lex.freq) ung += entry.first + " " + std::to_string(entry.second) + "\n";
  for (const auto& form : lex.forms) {
    if (form.first != form.second) irr += form.first + " " + form.second + "\n";
  }
  for (const auto& entry : lex.ne) {
    neWords += entry.first + "\n";
    for (const auto& t : entry.second) nePos += entry.first + " " + t.first + " " + std::to_string(t.second) + "\n";
  }
  if (!write("words.txt", words) || !write("pos.txt", pos) || !write("ung.txt", ung) || !write("irregular.txt", irr) ||
      !write("ne_words.txt", neWords) || !write("ne_pos.txt", nePos)) {
    return Fail("cannot write into " + sOut);
  }
  fprintf(stderr, "%s: %zu words, %zu tagged, %zu forms, %zu named entities\n", sOut.c_str(), lex.words.size(), lex.tags.size(),
         lex.forms.size(), lex.ne.size());
  return 0;
}
