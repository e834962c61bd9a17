// Builds the keyword scanner's shipped tables from open data:
//   scanner_tables pinyin-list <Unihan_Readings.txt> <list.txt>
//       every GBK character with its toneless readings, the most common first (kMandarin, then
//       kHanyuPinlu by frequency, kXHC1983, kHanyuPinyin), one "character pinyin" line per reading
//   scanner_tables glyph-list <TSCharacters.txt> <Unihan_Variants.txt> <UnicodeData.txt> <list.txt>
//       variant, traditional and look-alike characters to their standard simplified form, one
//       "variant standard" line each, chains resolved, both sides in GBK
//   scanner_tables import-pinyin <list.txt> <data folder>   the pinyin.* / hanzi.* tables
//   scanner_tables import-glyph <list.txt> <data folder>    Xing.*, Zi.* and Xing2Zi.map
// The lists are GBK text; the Unihan and OpenCC inputs are UTF-8 text (see data/README.md).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Pinyin.h"
#include "StrTran.h"
#include "ToolUtil.h"

namespace {

// One code point as UTF-8.
std::string Utf8Of(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// "U+4E2D" -> 0x4E2D; 0 when not a code point.
unsigned ParseCodePoint(const std::string& s) {
  if (s.size() < 3 || s[0] != 'U' || s[1] != '+') return 0;
  return static_cast<unsigned>(std::strtoul(s.c_str() + 2, nullptr, 16));
}

// The GBK form of one Chinese character (two bytes), "" when GBK has none.
std::string GbkChar(const std::string& sUtf8) {
  std::string gbk;
  if (!ConvertCodeSet(sUtf8, "UTF-8", "CP936", gbk)) return "";
  if (gbk.size() != 2 || static_cast<unsigned char>(gbk[0]) < 0x81) return "";
  return gbk;
}

// Whether a GBK character lies in GB2312's Chinese rows: the standard simplified characters.
bool IsGb2312Hanzi(const std::string& gbk) {
  const auto lead = static_cast<unsigned char>(gbk[0]);
  const auto trail = static_cast<unsigned char>(gbk[1]);
  return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

// A pinyin syllable with tone marks (UTF-8) to lower-case toneless ASCII; ü is written v.
// "" when something other than a pinyin letter remains.
std::string Toneless(const std::string& s) {
  static const std::map<std::string, std::string> kMarks = {
      {"ā", "a"}, {"á", "a"}, {"ǎ", "a"}, {"à", "a"}, {"ē", "e"}, {"é", "e"}, {"ě", "e"}, {"è", "e"},
      {"ê", "e"}, {"ế", "e"}, {"ề", "e"}, {"ī", "i"}, {"í", "i"}, {"ǐ", "i"}, {"ì", "i"}, {"ō", "o"},
      {"ó", "o"}, {"ǒ", "o"}, {"ò", "o"}, {"ū", "u"}, {"ú", "u"}, {"ǔ", "u"}, {"ù", "u"}, {"ü", "v"},
      {"ǖ", "v"}, {"ǘ", "v"}, {"ǚ", "v"}, {"ǜ", "v"}, {"ń", "n"}, {"ň", "n"}, {"ǹ", "n"}, {"ḿ", "m"},
      {"\xcc\x84", ""}, {"\xcc\x81", ""}, {"\xcc\x8c", ""}, {"\xcc\x80", ""}};
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') {
        out += static_cast<char>(c + 32);
      } else if (c >= 'a' && c <= 'z') {
        out += static_cast<char>(c);
      } else {
        return "";
      }
      ++i;
      continue;
    }
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const auto it = kMarks.find(s.substr(i, n));
    if (it == kMarks.end()) return "";
    out += it->second;
    i += n;
  }
  return out;
}

std::vector<std::string> Split(const std::string& s, const char* seps) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t a = s.find_first_not_of(seps, i);
    if (a == std::string::npos) break;
    const size_t b = std::min(s.find_first_of(seps, a), s.size());
    out.push_back(s.substr(a, b - a));
    i = b;
  }
  return out;
}

// The readings of a value of kXHC1983 / kHanyuPinyin / kTGHZ2013: "page.pos:a,b page.pos:c".
std::vector<std::string> LocatedReadings(const std::string& value) {
  std::vector<std::string> out;
  for (const std::string& entry : Split(value, " ")) {
    const size_t colon = entry.find(':');
    for (const std::string& r : Split(colon == std::string::npos ? entry : entry.substr(colon + 1), ",")) out.push_back(r);
  }
  return out;
}

int PinyinList(const std::string& sReadings, const std::string& sOut) {
  CTextLineReader reader;
  if (!reader.Open(sReadings.c_str())) return tool::Fail("cannot read " + sReadings);
  // Per code point: the readings of each field, in field order of preference.
  enum { kMandarin, kPinlu, kXhc, kHanyu, kFields };
  std::map<unsigned, std::vector<std::string>[kFields]> fields;
  std::string line;
  while (reader.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> parts = Split(line, "\t");
    if (parts.size() < 3) continue;
    const unsigned cp = ParseCodePoint(parts[0]);
    std::vector<std::string>* slot = nullptr;
    if (parts[1] == "kMandarin") {
      slot = &fields[cp][kMandarin];
      for (const std::string& r : Split(parts[2], " ")) slot->push_back(r);
    } else if (parts[1] == "kHanyuPinlu") {
      // "zhōng(4875) zhòng(66)": the most frequent first.
      std::vector<std::pair<long, std::string>> counted;
      for (const std::string& r : Split(parts[2], " ")) {
        const size_t open = r.find('(');
        counted.emplace_back(open == std::string::npos ? 0 : -std::atol(r.c_str() + open + 1), r.substr(0, open));
      }
      std::stable_sort(counted.begin(), counted.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& c : counted) fields[cp][kPinlu].push_back(c.second);
    } else if (parts[1] == "kXHC1983") {
      fields[cp][kXhc] = LocatedReadings(parts[2]);
    } else if (parts[1] == "kHanyuPinyin") {
      fields[cp][kHanyu] = LocatedReadings(parts[2]);
    }
  }
  std::string out;
  size_t characters = 0;
  for (const auto& entry : fields) {
    const std::string gbk = GbkChar(Utf8Of(entry.first));
    if (gbk.empty()) continue;
    std::vector<std::string> readings;
    for (int f = 0; f < kFields; ++f) {
      for (const std::string& r : entry.second[f]) {
        const std::string plain = Toneless(r);
        if (!plain.empty() && std::find(readings.begin(), readings.end(), plain) == readings.end()) {
          readings.push_back(plain);
        }
      }
    }
    if (readings.empty()) continue;
    ++characters;
    for (const std::string& r : readings) out += gbk + " " + r + "\n";
  }
  CTableWriter writer;
  if (!writer.Open(sOut.c_str()) || !writer.WriteBytes(out.data(), out.size()) || !writer.Commit()) {
    return tool::Fail("cannot write " + sOut);
  }
  std::printf("pinyin-list: %zu characters\n", characters);
  return 0;
}

int GlyphList(const std::string& sOpenCC, const std::string& sVariants, const std::string& sUnicodeData,
              const std::string& sOut) {
  // OpenCC's traditional-to-simplified characters come first and are kept as they are: their
  // targets are standard forms and never mapped further.
  std::map<std::string, std::string> target;  // GBK variant -> GBK standard
  std::set<std::string> standard;
  CTextLineReader reader;
  if (!reader.Open(sOpenCC.c_str())) return tool::Fail("cannot read " + sOpenCC);
  std::string line;
  while (reader.Next(line)) {
    const std::vector<std::string> parts = Split(line, "\t ");
    if (parts.size() < 2) continue;
    const std::string from = GbkChar(parts[0]);
    const std::string to = GbkChar(parts[1]);
    if (from.empty() || to.empty() || from == to) continue;
    target[from] = to;
    standard.insert(to);
  }
  const size_t fromOpenCC = target.size();
  std::set<std::string> openccSources;
  for (const auto& entry : target) openccSources.insert(entry.first);
  // A character may take a Unihan variant as its standard form only when it is neither a standard
  // form itself nor one of GB2312's characters, and the variant is a GB2312 character (or has a
  // standard form itself): common characters are never rewritten on Unihan's word alone.
  std::vector<std::pair<std::string, std::string>> candidates;
  auto consider = [&](unsigned from, unsigned to) {
    const std::string a = GbkChar(Utf8Of(from));
    const std::string b = GbkChar(Utf8Of(to));
    if (a.empty() || b.empty() || a == b) return;
    candidates.emplace_back(a, b);
  };
  if (!reader.Open(sVariants.c_str())) return tool::Fail("cannot read " + sVariants);
  std::vector<std::pair<std::string, std::string>> simplified, others;
  while (reader.Next(line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> parts = Split(line, "\t");
    if (parts.size() < 3) continue;
    const bool simp = parts[1] == "kSimplifiedVariant";
    if (!simp && parts[1] != "kZVariant" && parts[1] != "kSemanticVariant" && parts[1] != "kSpoofingVariant") continue;
    const std::vector<std::string> values = Split(parts[2], " ");
    if (values.empty()) continue;
    candidates.clear();
    consider(ParseCodePoint(parts[0]), ParseCodePoint(values[0].substr(0, values[0].find('<'))));
    for (const auto& c : candidates) (simp ? simplified : others).push_back(c);
  }
  // Compatibility ideographs with a single canonical decomposition.
  if (reader.Open(sUnicodeData.c_str())) {
    while (reader.Next(line)) {
      const std::vector<std::string> f = [&] {
        std::vector<std::string> v;
        std::stringstream ss(line);
        std::string x;
        while (std::getline(ss, x, ';')) v.push_back(x);
        return v;
      }();
      if (f.size() < 6 || f[1].find("CJK COMPATIBILITY IDEOGRAPH") == std::string::npos) continue;
      if (f[5].empty() || f[5][0] == '<' || f[5].find(' ') != std::string::npos) continue;
      candidates.clear();
      consider(static_cast<unsigned>(std::strtoul(f[0].c_str(), nullptr, 16)),
               static_cast<unsigned>(std::strtoul(f[5].c_str(), nullptr, 16)));
      for (const auto& c : candidates) others.push_back(c);
    }
  }
  auto mayAdd = [&](const std::string& a, const std::string& b) {
    if (target.count(a) || standard.count(a) || IsGb2312Hanzi(a)) return;
    if (!IsGb2312Hanzi(b) && !standard.count(b) && !target.count(b)) return;
    target[a] = b;
  };
  for (const auto& c : simplified) mayAdd(c.first, c.second);
  for (const auto& c : others) mayAdd(c.first, c.second);
  // Chains: the rewriter makes one pass, so every Unihan variant goes straight to its last form.
  // OpenCC's pairs stay as OpenCC converts, character by character.
  std::string out;
  size_t chained = 0;
  for (const auto& entry : target) {
    std::string to = entry.second;
    for (int step = 0; step < 8 && !openccSources.count(entry.first) && target.count(to) && target.at(to) != entry.first;
         ++step) {
      to = target.at(to);
      ++chained;
    }
    out += entry.first + " " + to + "\n";
  }
  CTableWriter writer;
  if (!writer.Open(sOut.c_str()) || !writer.WriteBytes(out.data(), out.size()) || !writer.Commit()) {
    return tool::Fail("cannot write " + sOut);
  }
  std::printf("glyph-list: %zu pairs (%zu from OpenCC, %zu chains resolved)\n", target.size(), fromOpenCC, chained);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_bLog = false;
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "pinyin-list" && argc == 4) return PinyinList(argv[2], argv[3]);
  if (cmd == "glyph-list" && argc == 6) return GlyphList(argv[2], argv[3], argv[4], argv[5]);
  if (cmd == "import-pinyin" && argc == 4) {
    CPinyin pinyin(argv[3]);
    const int rc = pinyin.ImportPinyin2Hanzi(argv[2]);
    if (rc != 1) return tool::Fail("pinyin tables not built: " + GetLastErrorMessage());
    return 0;
  }
  if (cmd == "import-glyph" && argc == 4) {
    CStrTran map((std::string(argv[3]) + "/").c_str(), "Xing", "Zi", "");
    if (map.Import(argv[2]) <= 0) return tool::Fail("glyph map not built: " + GetLastErrorMessage());
    return 0;
  }
  std::fprintf(stderr,
               "usage: scanner_tables pinyin-list <Unihan_Readings.txt> <list>\n"
               "       scanner_tables glyph-list <TSCharacters.txt> <Unihan_Variants.txt> <UnicodeData.txt> <list>\n"
               "       scanner_tables import-pinyin <list> <data folder>\n"
               "       scanner_tables import-glyph <list> <data folder>\n");
  return 2;
}
