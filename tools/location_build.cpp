// Builds the location tables of the document-extraction library: "location.pdat" (name -> id),
// "location.wordlist" (id -> name), "location.map" (id -> ids of the places that contain it) and
// "location.ung" (id -> level: 1 country, 2 province).
//
//   location_build list <iso-codes json dir> <locale dir> <places dir> <capitals.txt> <out list>
//     Writes the place list (UTF-8) from iso-codes (countries and their subdivisions, Chinese names
//     from the zh_CN translations), the China division tables (provinces, cities, counties) and
//     the project's list of foreign capitals.
//   location_build import <place list> <data dir>
//     Turns a place list into the four tables (GBK) in the data directory.
//
// The place list's format and its import: location/PlaceList.h.
#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "PlaceList.h"
#include "ToolUtil.h"

namespace {

using placelist::Place;
using placelist::PlaceList;

std::string Slurp(const std::string& sFile) {
  std::ifstream in(sFile, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A gettext catalogue: original -> translation. Sizes and offsets are checked against the file.
bool ReadMo(const std::string& sFile, std::map<std::string, std::string>& catalogue) {
  const std::string mo = Slurp(sFile);
  auto u32 = [&](size_t at, uint32_t& v) {
    if (at + 4 > mo.size()) return false;
    v = static_cast<uint32_t>(static_cast<unsigned char>(mo[at])) |
        static_cast<uint32_t>(static_cast<unsigned char>(mo[at + 1])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(mo[at + 2])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(mo[at + 3])) << 24;
    return true;
  };
  uint32_t magic = 0, n = 0, origTable = 0, transTable = 0;
  if (!u32(0, magic) || magic != 0x950412deU || !u32(8, n) || !u32(12, origTable) || !u32(16, transTable))
    return false;
  auto str = [&](uint32_t table, uint32_t k, std::string& s) {
    uint32_t len = 0, off = 0;
    if (!u32(table + 8ULL * k, len) || !u32(table + 8ULL * k + 4, off) || size_t{off} + len > mo.size()) return false;
    s.assign(mo, off, len);
    return true;
  };
  for (uint32_t k = 0; k < n; ++k) {
    std::string orig, trans;
    if (!str(origTable, k, orig) || !str(transTable, k, trans)) return false;
    if (!orig.empty() && !trans.empty()) catalogue[orig] = trans;
  }
  return true;
}

bool ReadJson(const std::string& sFile, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::istringstream in(Slurp(sFile));
  std::string errors;
  return Json::parseFromStream(builder, in, &root, &errors);
}

// Rows of a CSV file with a header line; fields are unquoted ("..." removed), names hold no comma.
std::vector<std::vector<std::string>> ReadCsv(const std::string& sFile) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(Slurp(sFile));
  std::string line;
  bool bHeader = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (bHeader || line.empty()) {
      bHeader = false;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream f(line);
    std::string field;
    while (std::getline(f, field, ',')) {
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
      fields.push_back(field);
    }
    rows.push_back(fields);
  }
  return rows;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The short name a text uses for a province or city: "广东省" -> "广东", "广西壮族自治区" -> "广西",
// "广州市" -> "广州"; "" when the name has no such suffix or the rest would be one character.
std::string ShortName(const std::string& sName) {
  static const char* kSuffixes[] = {"壮族自治区", "回族自治区", "维吾尔自治区", "自治区", "特别行政区", "省", "市"};
  for (const char* suffix : kSuffixes) {
    if (!EndsWith(sName, suffix)) continue;
    const std::string rest = sName.substr(0, sName.size() - std::string(suffix).size());
    return rest.size() >= 6 ? rest : std::string();  // two characters of UTF-8 at least
  }
  return std::string();
}

const std::string kChina = "中国";

int WriteList(const std::string& sIsoDir, const std::string& sLocaleDir, const std::string& sPlacesDir,
              const std::string& sCapitals, const std::string& sOut) {
  std::map<std::string, std::string> countryNames, subdivisionNames;
  if (!ReadMo(sLocaleDir + "/zh_CN/LC_MESSAGES/iso_3166-1.mo", countryNames) ||
      !ReadMo(sLocaleDir + "/zh_CN/LC_MESSAGES/iso_3166-2.mo", subdivisionNames))
    return tool::Fail("cannot read the zh_CN translations of iso-codes in " + sLocaleDir);
  Json::Value countries, subdivisions;
  if (!ReadJson(sIsoDir + "/iso_3166-1.json", countries) || !ReadJson(sIsoDir + "/iso_3166-2.json", subdivisions))
    return tool::Fail("cannot read iso_3166-1.json and iso_3166-2.json in " + sIsoDir);

  PlaceList list;
  // Countries by their Chinese names; China by its common short name.
  std::map<std::string, std::string> countryByCode;
  for (const Json::Value& c : countries["3166-1"]) {
    const std::string code = c["alpha_2"].asString();
    std::string name = code == "CN" ? kChina : "";
    const auto it = countryNames.find(c["name"].asString());
    if (name.empty() && it != countryNames.end()) name = it->second;
    if (name.empty()) continue;
    countryByCode[code] = name;
    list.Add(name, 1, {});
    const auto common = countryNames.find(c["common_name"].asString());
    if (c.isMember("common_name") && common != countryNames.end() && common->second != name)
      list.Add(common->second, 0, {name});
  }

  // China: provinces, cities and counties of the division tables.
  std::map<std::string, std::string> provinceByCode, cityByCode;
  for (const auto& row : ReadCsv(sPlacesDir + "/provinces.csv")) {
    if (row.size() < 2) continue;
    provinceByCode[row[0]] = row[1];
    list.Add(row[1], 2, {kChina});
    list.Add(ShortName(row[1]), 0, {row[1]});
  }
  if (provinceByCode.empty()) return tool::Fail("no provinces in " + sPlacesDir + "/provinces.csv");
  for (const auto& row : ReadCsv(sPlacesDir + "/cities.csv")) {
    if (row.size() < 3 || provinceByCode.count(row[2]) == 0) continue;
    // "市辖区", "县" and the directly governed groups are no places: their counties belong to the
    // province.
    const bool bPlace = row[1] != "市辖区" && row[1] != "县" && row[1].find("直辖") == std::string::npos;
    cityByCode[row[0]] = bPlace ? row[1] : provinceByCode[row[2]];
    if (!bPlace) continue;
    list.Add(row[1], 0, {provinceByCode[row[2]]});
    list.Add(ShortName(row[1]), 0, {row[1]});
  }
  for (const auto& row : ReadCsv(sPlacesDir + "/areas.csv")) {
    if (row.size() < 4 || row[1] == "市辖区") continue;
    const auto city = cityByCode.find(row[2]);
    const auto province = provinceByCode.find(row[3]);
    if (province == provinceByCode.end()) continue;
    list.Add(row[1], 0, {city != cityByCode.end() ? city->second : province->second});
  }

  // Subdivisions of the other countries (China's come from the division tables): the top level
  // are provinces, the rest lie in their parent. A name already listed keeps its first place.
  std::map<std::string, std::string> subdivisionByCode;
  for (const Json::Value& s : subdivisions["3166-2"]) {
    const std::string code = s["code"].asString();
    const auto name = subdivisionNames.find(s["name"].asString());
    if (code.compare(0, 3, "CN-") == 0 || name == subdivisionNames.end()) continue;
    subdivisionByCode[code] = name->second;
  }
  for (const Json::Value& s : subdivisions["3166-2"]) {
    const std::string code = s["code"].asString();
    const auto name = subdivisionByCode.find(code);
    const auto country = countryByCode.find(code.substr(0, 2));
    if (name == subdivisionByCode.end() || country == countryByCode.end() || list.Has(name->second)) continue;
    const auto parent = s.isMember("parent") ? subdivisionByCode.find(code.substr(0, 3) + s["parent"].asString())
                                             : subdivisionByCode.end();
    if (parent != subdivisionByCode.end()) {
      list.Add(name->second, 0, {parent->second});
    } else {
      list.Add(name->second, 2, {country->second});
    }
  }

  // Foreign capitals: "name<TAB>country code" lines of the project's list.
  std::vector<std::string> lines;
  if (!tool::ReadLines(sCapitals, lines)) return tool::Fail("cannot read " + sCapitals);
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    const auto country = tab == std::string::npos ? countryByCode.end() : countryByCode.find(line.substr(tab + 1));
    if (country == countryByCode.end()) return tool::Fail("unknown country in " + sCapitals + ": " + line);
    if (!list.Has(line.substr(0, tab))) list.Add(line.substr(0, tab), 0, {country->second});
  }

  std::ofstream out(sOut + ".tmp", std::ios::binary);
  out << "# name\tlevel\tcontainers (generated by location_build list)\n";
  for (const Place& p : list.places) {
    out << p.sName << '\t' << p.nLevel;
    for (const std::string& c : p.containers) out << '\t' << c;
    out << '\n';
  }
  out.close();
  if (!out || std::rename((sOut + ".tmp").c_str(), sOut.c_str()) != 0) return tool::Fail("cannot write " + sOut);
  std::printf("%zu places written to %s\n", list.places.size(), sOut.c_str());
  return 0;
}

int Import(const std::string& sList, const std::string& sDataDir) {
  std::ifstream in(sList, std::ios::binary);
  if (!in) return tool::Fail("cannot read " + sList);
  std::ostringstream text;
  text << in.rdbuf();
  PlaceList list;
  std::string sError;
  if (!placelist::Parse(text.str(), list, sError)) return tool::Fail(sList + ": " + sError);
  if (!placelist::SaveTables(list.places, sDataDir, sError)) return tool::Fail(sError);
  std::printf("location tables: %zu places\n", list.places.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "list" && argc == 7) return WriteList(argv[2], argv[3], argv[4], argv[5], argv[6]);
  if (cmd == "import" && argc == 4) return Import(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: %s list <iso-codes json dir> <locale dir> <places dir> <capitals.txt> <out list>\n"
               "       %s import <place list> <data dir>\n",
               argv[0], argv[0]);
  return 2;
}
