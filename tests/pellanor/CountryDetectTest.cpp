// Countries and provinces from place names over small location tables built in the test: walks
// from cities, counties, provinces and countries, cycles, the helpers of the walk, the length of
// the document lists, and start-up with a file missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CountryDetect.h"
#include "analysis/PellanData.h"
#include "dict/PDAT.h"
#include "PlaceList.h"
#include "TestUtil.h"

namespace {

using testutil::G;

using placelist::Place;  // names in UTF-8 in the tests, GBK in the tables

// Writes the four location files of the places into <dir>/Data.
void WriteTables(const std::string& dir, const std::vector<Place>& places) {
  // The containers are converted along with the names, because a container refers to another place
  // by its name and both must be in the same encoding to match.
  std::vector<Place> gbk;
  for (const Place& p : places) {
    gbk.push_back(Place{G(p.sName), p.nLevel, {}});
    for (const std::string& c : p.containers) gbk.back().containers.push_back(G(c));
  }
  std::filesystem::create_directories(dir + "/Data");
  std::string sError;
  // A failed ASSERT leaves only this helper, not the test that called it; the check of
  // CountryDetect_Init after each call is what stops a test whose tables were not written.
  ASSERT_TRUE(placelist::SaveTables(gbk, dir + "/Data", sError)) << sError;
}

// Level 1 marks a country, 2 a province and 0 a place below them. Some entries are there for the
// walk's end: 日本, 东京 and 孤岛 list themselves as containers, and 甲地 and 乙地 contain each other, so a
// walk that did not guard against cycles would not finish.
const std::vector<Place>& FixturePlaces() {
  static const std::vector<Place> places = {
      {"中国", 1, {}},
      {"美国", 1, {}},
      {"日本", 1, {"日本"}},
      {"广东省", 2, {"中国"}},
      {"四川省", 2, {"中国"}},
      {"广州", 0, {"广东省"}},
      {"深圳", 0, {"广州", "广东省"}},  // the last container by id (广州) leads the walk
      {"天河区", 0, {"广州"}},
      {"成都", 0, {"四川省"}},
      {"华盛顿", 0, {"美国"}},
      {"东京", 0, {"东京", "日本"}},
      {"孤岛", 0, {"孤岛"}},
      {"甲地", 2, {"乙地"}},
      {"乙地", 1, {"甲地"}},
  };
  return places;
}

std::string Joined(const std::vector<std::string>& gbk) {
  std::string s;
  for (const std::string& name : gbk) s += (s.empty() ? "" : "#") + testutil::Iconv(name, "CP936", "UTF-8");
  return s;
}

class CountryDetectTest : public ::testing::Test {
 protected:
  // The tables are written before the start because CountryDetect_Init reads them from the Data
  // folder below the directory it is given.
  void SetUp() override {
    WriteTables("root", FixturePlaces());
    ASSERT_EQ(CountryDetect_Init("root"), 1);
  }
  void TearDown() override { CountryDetect_Exit(); }
};

// 天河区 shows the whole walk: its container is 广州, level 0, then 广东省, level 2, which is noted as the
// province, then 中国, level 1, the country. Results keep the order of the input and appear once, so
// 成都#广州 gives two provinces but one country. Unknown names and empty items between separators add
// nothing.
TEST_F(CountryDetectTest, WalksUpToProvincesAndCountries) {
  struct Case {
    const char* sPlaces;  // UTF-8, "#"-separated
    const char* sProvinces;
    const char* sCountries;
  };
  const std::vector<Case> cases = {
      {"天河区", "广东省", "中国"},
      {"广州#深圳", "广东省", "中国"},
      {"成都#广州", "四川省#广东省", "中国"},
      {"华盛顿", "", "美国"},
      {"东京", "", "日本"},
      {"日本#中国", "", "日本#中国"},
      {"广东省", "广东省", "中国"},
      {"伦敦#孤岛", "", ""},
      {"甲地", "甲地", "乙地"},
      {"##成都##", "四川省", "中国"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sPlaces);
    // The stale entries prove that the call empties both lists before filling them, even when the
    // input yields nothing.
    std::vector<std::string> countries{"stale"}, provinces{"stale"};
    EXPECT_TRUE(CountryDetect_Compute(G(c.sPlaces).c_str(), countries, provinces));
    EXPECT_EQ(Joined(provinces), c.sProvinces);
    EXPECT_EQ(Joined(countries), c.sCountries);
  }
  std::vector<std::string> countries, provinces;
  EXPECT_TRUE(CountryDetect_Compute(nullptr, countries, provinces));
  EXPECT_TRUE(countries.empty() && provinces.empty());
}

TEST_F(CountryDetectTest, WalkHelpers) {
  const int nShenzhen = g_pLocationDict->Find(G("深圳").c_str());
  const int nTokyo = g_pLocationDict->Find(G("东京").c_str());
  const int nIsland = g_pLocationDict->Find(G("孤岛").c_str());
  // 深圳 has two containers, 广州 and 广东省, and one of them has to be chosen: the walk goes by way of
  // 广州.
  EXPECT_EQ(location::GetMapID(nShenzhen), g_pLocationDict->Find(G("广州").c_str()));
  // A place that contains only itself counts as having no container, like 中国, which lists none; -1
  // ends the walk in both cases.
  EXPECT_EQ(location::GetMapID(nIsland), -1);
  EXPECT_EQ(location::GetMapID(g_pLocationDict->Find(G("中国").c_str())), -1);
  EXPECT_EQ(location::GetMapID(-1), -1);
  std::map<int, int> counts;
  // The counting form returns the number of containers and adds one to the count of each, the
  // place itself included when it is listed: 东京 gives 东京 and 日本, hence 2.
  EXPECT_EQ(location::GetMapID(nTokyo, counts), 2);
  EXPECT_EQ(counts, (std::map<int, int>{{nTokyo, 1}, {g_pLocationDict->Find(G("日本").c_str()), 1}}));
  // On equal counts the lower id wins: 3 and 5 both have 2, so 3 is taken. A count of 0 is no
  // candidate, so a map holding only such entries gives -1, as an empty one does.
  EXPECT_EQ(location::GetBestMappedID({{3, 2}, {5, 2}, {7, 1}}), 3);
  EXPECT_EQ(location::GetBestMappedID({{3, 1}, {5, 2}}), 5);
  EXPECT_EQ(location::GetBestMappedID({}), -1);
  EXPECT_EQ(location::GetBestMappedID({{4, 0}}), -1);
}

// List 1 of a document holds the place names that are read; the provinces go to list 7 and the
// countries to list 6, each joined with "#".
TEST_F(CountryDetectTest, DocumentListsAreJoinedAndStayBelow600Bytes) {
  _tPellanData doc(0);
  std::strcpy(doc.GetElement(1), G("天河区#成都#华盛顿").c_str());
  EXPECT_TRUE(GetCountryProvince(&doc));
  EXPECT_EQ(std::string(doc.GetElement(7)), G("广东省#四川省"));
  EXPECT_EQ(std::string(doc.GetElement(6)), G("中国#美国"));

  // Forty provinces of 28 bytes each: only those that keep list 7 below 600 bytes are taken.
  std::vector<Place> places = {{"中国", 1, {}}};
  std::string list1;
  for (int k = 0; k < 40; ++k) {
    // The two digits are k % 10 and k / 10, so k = 12 ends in 21 and k = 21 in 12. All forty names
    // differ, and all have the same length: 13 characters of two bytes in GBK plus 2 digits, 28
    // bytes.
    const std::string name = "很长很长很长很长的省份名称" + std::to_string(k % 10) + std::to_string(k / 10);
    places.push_back({name, 2, {"中国"}});
    list1 += (list1.empty() ? "" : "#") + name;
  }
  // The fixture has started on the small tables, so they are released before the start on the new
  // ones; TearDown then releases the second set.
  CountryDetect_Exit();
  WriteTables("long", places);
  ASSERT_EQ(CountryDetect_Init("long"), 1);
  _tPellanData big(0);
  // The joined names need 40 x 28 + 39 = 1159 bytes and a terminator, so list 1 is enlarged before
  // the copy.
  ASSERT_TRUE(big.Resize(1, 2000));
  std::strcpy(big.GetElement(1), G(list1).c_str());
  std::vector<std::string> countries, provinces;
  CountryDetect_Compute(big.GetElement(1), countries, provinces);
  // The computation itself has no length limit; the cut is made only when the lists are written
  // into the document.
  ASSERT_EQ(provinces.size(), 40u);
  EXPECT_TRUE(GetCountryProvince(&big));
  const std::string list7 = big.GetElement(7);
  EXPECT_LT(list7.size(), 600u);
  // With separators, n names take 29n - 1 bytes: 20 names make 579, and a 21st would make 608. The
  // lower bound catches a list that is cut too early.
  EXPECT_GT(list7.size(), 500u);
  EXPECT_NE(list7.back(), '#') << "a name left out takes its separator with it";
  // List 7 must be a prefix of the full list: names are taken in order.
  EXPECT_EQ(G(Joined(provinces)).substr(0, list7.size()), list7);
}

TEST(CountryDetectInit, EveryFileIsNeeded) {
  for (const char* sMissing : {"location.pdat", "location.wordlist", "location.map", "location.ung"}) {
    SCOPED_TRACE(sMissing);
    // A directory for each case, so that just one file is missing at a time.
    const std::string dir = std::string("missing-") + sMissing;
    WriteTables(dir, FixturePlaces());
    std::filesystem::remove(dir + "/Data/" + sMissing);
    EXPECT_EQ(CountryDetect_Init(dir.c_str()), 0);
    // All four pointers must be null whichever file is missing, so tables loaded before the
    // failure are released too. The computation then still returns true, with empty lists.
    EXPECT_EQ(g_pLocationDict, nullptr);
    EXPECT_EQ(g_pLocationWordList, nullptr);
    EXPECT_EQ(g_pLocationMap, nullptr);
    EXPECT_EQ(g_pLocationUnigram, nullptr);
    std::vector<std::string> countries, provinces;
    EXPECT_TRUE(CountryDetect_Compute(G("天河区").c_str(), countries, provinces));
    EXPECT_TRUE(countries.empty() && provinces.empty());
  }
}

}  // namespace

namespace {

// Rows of a division table of the shared open data (header skipped, quotes removed).
std::vector<std::vector<std::string>> CsvRows(const std::string& sFile) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(testutil::Slurp(sFile));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    std::string field;
    while (std::getline(f, field, ',')) {
      // Quotes go after the split, so the tables must have no commas inside a field. The carriage
      // return of a CRLF line would otherwise stay on the last field and spoil comparisons.
      field.erase(std::remove(field.begin(), field.end(), '"'), field.end());
      field.erase(std::remove(field.begin(), field.end(), '\r'), field.end());
      fields.push_back(field);
    }
    // Callers read the first two fields unchecked and rely on this.
    if (fields.size() >= 2) rows.push_back(fields);
  }
  return rows;
}

// The tables the build generates from iso-codes and the China division tables.
class LocationTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(PROJECT_BUILD_DIR) + "/Data/location.pdat"))
        << "build/Data has no location tables (iso-codes missing)";
    ASSERT_EQ(CountryDetect_Init(PROJECT_BUILD_DIR), 1);
  }
  void TearDown() override { CountryDetect_Exit(); }
  // Provinces and countries of a "#"-separated UTF-8 list, joined in UTF-8.
  std::pair<std::string, std::string> Compute(const std::string& sPlaces) {
    std::vector<std::string> countries, provinces;
    CountryDetect_Compute(G(sPlaces).c_str(), countries, provinces);
    // Provinces come first in the pair, the reverse of the argument order above.
    return {Joined(provinces), Joined(countries)};
  }
};

TEST_F(LocationTables, PlacesOfChinaAndAbroad) {
  struct Case {
    const char* sPlaces;
    const char* sProvinces;
    const char* sCountries;
  };
  const std::vector<Case> cases = {
      {"天河区", "广东省", "中国"},
      {"广州", "广东省", "中国"},
      {"广州市#深圳市", "广东省", "中国"},
      {"广东", "广东省", "中国"},
      {"北京", "北京市", "中国"},
      {"海淀区", "北京市", "中国"},
      {"成都#拉萨", "四川省#西藏自治区", "中国"},
      {"新疆", "新疆维吾尔自治区", "中国"},
      {"华盛顿", "", "美国"},
      {"东京#大阪", "", "日本"},
      {"伦敦#巴黎", "", "英国#法国"},
      {"北海道", "北海道", "日本"},
      {"美国#日本", "", "美国#日本"},
      {"火星#不存在的地方", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sPlaces);
    const auto result = Compute(c.sPlaces);
    EXPECT_EQ(result.first, c.sProvinces);
    EXPECT_EQ(result.second, c.sCountries);
  }
}

// Every province is found from its own name and from each county whose name is unique in China.
TEST_F(LocationTables, EveryProvinceFromItsNameAndItsCounties) {
  const std::string dir = testutil::SharedData("places/");
  std::map<std::string, std::string> provinces;
  for (const auto& row : CsvRows(dir + "provinces.csv")) provinces[row[0]] = row[1];
  ASSERT_EQ(provinces.size(), 31u);
  for (const auto& p : provinces) EXPECT_EQ(Compute(p.second), std::make_pair(p.second, std::string("中国")));
  std::map<std::string, std::vector<std::string>> countyProvinces;
  // 市辖区 is a generic name shared by many cities and says nothing about the province. Field 3 is
  // the province code; a code absent from the provinces table would add an entry to the map and
  // make the final size comparison fail.
  for (const auto& row : CsvRows(dir + "areas.csv"))
    if (row.size() >= 4 && row[1] != "市辖区") countyProvinces[row[1]].push_back(provinces[row[3]]);
  std::set<std::string> reached;
  size_t nUnique = 0;
  for (const auto& county : countyProvinces) {
    // A name listed twice is left out even if both counties lie in one province, since each row
    // adds an entry.
    if (county.second.size() != 1) continue;
    ++nUnique;
    const auto result = Compute(county.first);
    EXPECT_EQ(result, std::make_pair(county.second[0], std::string("中国"))) << county.first;
    reached.insert(result.first);
  }
  // Guards against a short or unread table, with which the loop would pass without checking much.
  EXPECT_GT(nUnique, 2000u);
  EXPECT_EQ(reached.size(), provinces.size());
}

// Every country of the generated list gives itself.
TEST_F(LocationTables, EveryCountryGivesItself) {
  std::istringstream in(testutil::Slurp(std::string(PROJECT_BUILD_DIR) + "/data-work/location.txt"));
  std::string line;
  size_t nCountries = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string rest = line.substr(tab);
    // Keeps the lines whose level is exactly 1, with or without containers after it; a level such
    // as 10 matches neither form.
    if (rest != "\t1" && rest.compare(0, 3, "\t1\t") != 0) continue;
    ++nCountries;
    EXPECT_EQ(Compute(line.substr(0, tab)), std::make_pair(std::string(), line.substr(0, tab)));
  }
  EXPECT_GT(nCountries, 240u);
}

}  // namespace
