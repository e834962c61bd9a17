// Keyword lists (text, JSON, CSV), new words, summaries by length and by rate and fingerprints of
// real news paragraphs, compared with the kept golden files (tests/fixtures/analysis; run with
// KW_GOLDEN_UPDATE=1 to rewrite them after a deliberate change and check the diff by hand).
//
// The finder reads the corpus's own segmentation and tags, and runs without processor 0 (every
// word unknown, probability 0), so the expected values follow from the formulas alone and do not
// move when the segmenter or the generated dictionaries change. The processor's calls over the
// same paragraphs are checked for consistency between the formats.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "KeyWordTestUtil.h"
#include "processor/MainSystem.h"

using kwtest::Doc;
using kwtest::Tok;
using testutil::G;

namespace {

std::string U(const std::string& gbk) { return testutil::Iconv(gbk, "CP936", "UTF-8"); }

// Tag id of a PKU tag name: the first id of the tag table whose PKU name it is.
int TagId(const std::string& sTag) {
  static const std::map<std::string, int> ids = [] {
    std::map<std::string, int> m;
    std::istringstream in(testutil::Slurp(testutil::Fixture("../../data/tags.tsv")));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream row(line);
      std::string id, map0, map1, pku;
      std::getline(row, id, '\t');
      std::getline(row, map0, '\t');
      std::getline(row, map1, '\t');
      std::getline(row, pku, '\t');
      m.emplace(pku, std::atoi(id.c_str()));
    }
    return m;
  }();
  const auto it = ids.find(sTag);
  return it != ids.end() ? it->second : 21;
}

// Punctuation carries the subtype the processor's tag map gives it.
int PunctId(const std::string& w) {
  static const std::map<std::string, int> ids = {{"。", 81}, {"？", 82}, {"！", 88}, {"；", 89}, {"…", 90},
                                                 {"……", 90}, {"”", 91}, {"’", 91}, {"）", 91}, {"》", 91},
                                                 {"，", 85}, {"、", 86}, {"：", 84}, {"“", 80}, {"（", 79}};
  const auto it = ids.find(w);
  return it != ids.end() ? it->second : 78;
}

// One paragraph of "word/tag  word/tag" (UTF-8, bracketed compounds read as their words) as GBK
// records, ended by a line break as in a file.
Doc Paragraph(const std::string& sLine) {
  std::vector<Tok> toks;
  std::istringstream in(sLine);
  std::string item;
  while (in >> item) {
    if (item[0] == '[') item.erase(0, 1);
    const size_t slash = item.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    std::string tag = item.substr(slash + 1);
    const size_t close = tag.find(']');
    if (close != std::string::npos) tag.erase(close);
    const std::string word = item.substr(0, slash);
    toks.push_back({G(word), tag, tag == "w" ? PunctId(word) : TagId(tag)});
  }
  toks.push_back({"\r\n", "", 1});
  return Doc(toks);
}

std::vector<Doc> Paragraphs(const std::string& sFile) {
  std::vector<Doc> paras;
  std::istringstream in(testutil::Slurp(sFile));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) paras.push_back(Paragraph(line));
  }
  return paras;
}

// A fresh finder holding the document (one scan per paragraph).
std::unique_ptr<CKeyWordFinder> Finder(std::vector<Doc>& paras) {
  std::unique_ptr<CKeyWordFinder> f(new CKeyWordFinder(nullptr, nullptr, KWF_KEYWORD));
  for (Doc& d : paras) d.ScanInto(*f);
  return f;
}

std::string Analyse(std::vector<Doc>& paras) {
  std::string out;
  out += "== keywords, text, 10\n" + U(Finder(paras)->GetKeyWordList(0, 10)) + "\n";
  out += "== keywords, JSON, 5\n" + U(Finder(paras)->GetKeyWordList(1, 5)) + "\n";
  out += "== keywords, CSV, 10\n" + U(Finder(paras)->GetKeyWordList(2, 10));
  out += "== summary, 200 bytes\n" + U(Finder(paras)->GetSummary(200, 0, false)) + "\n";
  out += "== summary, rate 0.3\n" + U(Finder(paras)->GetSummary(0, 0.3, false)) + "\n";
  std::unique_ptr<CKeyWordFinder> f = Finder(paras);
  f->GetKeyWordList(0, 50);
  out += "== fingerprint\n" + std::to_string(f->FingerPrint()) + "\n";
  return out;
}

class KeyWordGolden : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { m_guard.reset(new Guard()); }
  void TearDown() override { m_guard.reset(); }

 private:
  struct Guard : kwtest::NoTables {
    Guard() { SetUp(); }
    ~Guard() override { TearDown(); }
    void TestBody() override {}
  };
  std::unique_ptr<Guard> m_guard;
};

TEST_P(KeyWordGolden, MatchesKeptResults) {
  const std::string base = testutil::Fixture(std::string("analysis/") + GetParam());
  std::vector<Doc> paras = Paragraphs(base + ".seg");
  ASSERT_FALSE(paras.empty());
  const std::string got = Analyse(paras);
  const char* update = std::getenv("KW_GOLDEN_UPDATE");
  if (update != nullptr && *update == '1') {
    ASSERT_TRUE(testutil::WriteFile(base + ".golden", got));
  }
  EXPECT_EQ(got, testutil::Slurp(base + ".golden"));
}

INSTANTIATE_TEST_SUITE_P(News, KeyWordGolden, ::testing::Values("news-grain", "news-spring", "news-tibet"));

// New words need the dictionaries (a pair joins only dictionary words): processor 0 over the
// generated data directory. Only the words are kept, as their weights follow the tables' counts.
class NewWordGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(NewWordGolden, MatchesKeptWords) {
  ASSERT_TRUE(kwtest::LoadBuildData()) << "build/Data not generated";
  const std::string base = testutil::Fixture(std::string("analysis/") + GetParam());
  std::vector<Doc> paras = Paragraphs(base + ".seg");
  std::unique_ptr<CKeyWordFinder> f = Finder(paras);
  std::string got;
  for (const _tWordAV& w : f->GetNewWordListE(0, -1)) got += U(w.word) + "/" + w.pos + "/" + std::to_string(w.freq) + "\n";
  const char* update = std::getenv("KW_GOLDEN_UPDATE");
  if (update != nullptr && *update == '1') {
    ASSERT_TRUE(testutil::WriteFile(base + ".newwords", got));
  }
  EXPECT_EQ(got, testutil::Slurp(base + ".newwords"));
}

INSTANTIATE_TEST_SUITE_P(News, NewWordGolden, ::testing::Values("news-grain", "news-spring", "news-tibet"));

// The processor's calls over the raw paragraphs: the three formats list the same words, the calls
// repeat exactly, and the fingerprint is the hash of the best words.
class KeyWordEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyWordEndToEnd, FormatsAgreeAndCallsRepeat) {
  ASSERT_TRUE(kwtest::LoadBuildData()) << "build/Data not generated";
  const std::string text = G(testutil::Slurp(testutil::Fixture(std::string("analysis/") + GetParam() + ".txt")));
  ASSERT_FALSE(text.empty());
  CMainSystem p;
  const std::string text0 = p.GetKeyWords(text.c_str(), 10, 0);
  const std::string json = p.GetKeyWords(text.c_str(), 10, 1);
  const std::string csv = p.GetKeyWords(text.c_str(), 10, 2);
  EXPECT_EQ(text0, std::string(p.GetKeyWords(text.c_str(), 10, 0)));
  Json::Value v;
  std::string errs;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &v, &errs)) << errs;
  ASSERT_TRUE(v.isArray());
  ASSERT_GE(v.size(), 2u);
  std::istringstream lines(csv);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "Word,POS,Weight,Frequency\r");
  size_t at = 0;
  for (const Json::Value& e : v) {
    const std::string entry = e["word"].asString() + "/" + e["pos"].asString() + "/";
    EXPECT_EQ(text0.compare(at, entry.size(), entry), 0);
    at = text0.find('#', at) + 1;
    std::string row;
    std::getline(lines, row);
    EXPECT_EQ(row.substr(0, e["word"].asString().size() + 1), e["word"].asString() + ",");
  }
  const std::string summary = p.GetSummary(text.c_str(), 200, 0, false);
  EXPECT_FALSE(summary.empty());
  EXPECT_LT(summary.size(), 200u);
  EXPECT_EQ(p.GetFinger(text.c_str()), p.GetFinger(text.c_str()));
}

INSTANTIATE_TEST_SUITE_P(News, KeyWordEndToEnd, ::testing::Values("news-grain", "news-spring", "news-tibet"));

}  // namespace
