// Keyword weighting, the list writer in its formats and limits, the JSON layout against jsoncpp,
// the author rule, the fallback ranking, the English merge and the string hashes.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <memory>

#include "analysis/KeyWordFinder.h"
#include "analysis/KeyWordHash.h"
#include "segmenter/EnglishParser.h"
#include "KeyWordTestUtil.h"

using kwtest::Doc;
using kwtest::HandleOf;
using kwtest::Tok;
using testutil::G;

namespace {

using KeyWordWeight = kwtest::NoTables;
using KeyWordList = kwtest::NoTables;

_tWordAV Word(const std::string& w, const std::string& tag, double weight, int freq) {
  _tWordAV r(w.c_str(), tag.c_str(), 0, 1);
  r.weight = weight;
  r.freq = freq;
  return r;
}

// A finder used only as a list writer over the given words, ranked in the given order.
struct Writer {
  CKeyWordFinder f{nullptr, nullptr, 0};
  std::vector<_tWordAV> words;
  std::vector<_tWordAVWeight> ranking;
  std::vector<_tWordAV> out;

  explicit Writer(const std::vector<_tWordAV>& w) : words(w) {
    for (size_t k = 1; k < words.size(); ++k) ranking.push_back({static_cast<int>(k), words[k].weight});
  }
  std::string Write(int nFormat, int nLimit, bool bVector = false) {
    return f.GenerateResultString(nLimit, words, ranking, out, bVector, nFormat);
  }
};

Writer ThreeWords() {
  return Writer({Word("<mark>", "", 0, 1), Word("alpha", "n", 12.5, 3), Word("beta", "v", 2.25, 2),
                 Word("gamma", "n", 0.5, 1)});
}

TEST_F(KeyWordList, TextAndCsvFormats) {
  Writer w = ThreeWords();
  EXPECT_EQ(w.Write(0, -1), "alpha/n/12.50/3#beta/v/2.25/2#");
  EXPECT_EQ(w.Write(2, -1), "Word,POS,Weight,Frequency\r\nalpha,n,12.50,3\r\nbeta,v,2.25,2\r\n");
  EXPECT_EQ(w.Write(3, -1), "alpha,n,12.50,3\r\nbeta,v,2.25,2\r\n");
  EXPECT_EQ(w.Write(-7, -1), "alpha,n,12.50,3\r\nbeta,v,2.25,2\r\n");
}

TEST_F(KeyWordList, LimitsAndTheWeightFloor) {
  Writer w = ThreeWords();
  // No limit: the first two entries whatever their weight, then only entries of 1.0 or more.
  EXPECT_EQ(w.Write(0, -1), "alpha/n/12.50/3#beta/v/2.25/2#");
  EXPECT_EQ(w.Write(0, -5), "alpha/n/12.50/3#beta/v/2.25/2#");
  EXPECT_EQ(w.Write(0, 1, true), "alpha/n/12.50/3#");
  ASSERT_EQ(w.out.size(), 1u);
  EXPECT_EQ(w.out[0].word, "alpha");
  Writer low({Word("<mark>", "", 0, 1), Word("a1", "n", 0.5, 1), Word("a2", "n", 0.25, 1), Word("a3", "n", 0.1, 1)});
  EXPECT_EQ(low.Write(0, 2), "a1/n/0.50/1#a2/n/0.25/1#");
  // A limit of 0 lists nothing at all.
  EXPECT_EQ(w.Write(0, 0), "");
  EXPECT_EQ(w.Write(1, 0), "null");
  EXPECT_EQ(w.Write(2, 0), "Word,POS,Weight,Frequency\r\n");
}

TEST_F(KeyWordList, EmptyRankingNamesTheFirstWordUnlessItIsAStopWord) {
  Writer w({Word("<mark>", "", 0, 1), Word("alpha", "n", 0.5, 3)});
  w.ranking.clear();
  EXPECT_EQ(w.Write(0, -1), "alpha/n/0.50#");
  EXPECT_EQ(w.Write(3, -1), "alpha,n,0.50,3\r\n");
  EXPECT_EQ(w.Write(2, -1), "Word,POS,Weight,Frequency\r\n");
  w.words[1].is_stopword = true;  // e.g. a blacklisted word
  EXPECT_EQ(w.Write(0, -1), "");
  EXPECT_EQ(w.Write(1, -1), "null");
}

// jsoncpp at its default settings over the same entries: the outside reference for ASCII words.
std::string JsoncppDefault(const std::vector<_tWordAV>& words) {
  Json::Value v;
  for (const _tWordAV& w : words) {
    Json::Value o;
    o["word"] = w.word;
    o["pos"] = w.pos;
    o["weight"] = w.weight;
    o["freq"] = w.freq;
    v.append(o);
  }
  return Json::writeString(Json::StreamWriterBuilder(), v);
}

TEST_F(KeyWordList, JsonIsJsoncppDefaultLayoutByteForByte) {
  Writer w({Word("<mark>", "", 0, 1), Word("alpha", "n", 12.3, 3), Word("be\"ta\\", "v", 1000, 2),
            Word("tab\there", "n", 1.0 / 3, 1)});
  const std::string s = w.Write(1, -1, true);
  EXPECT_EQ(s, JsoncppDefault(w.out));
  EXPECT_EQ(s.substr(0, 40), "[\n\t{\n\t\t\"freq\" : 3,\n\t\t\"pos\" : \"n\",\n\t\t\"wei");
  EXPECT_NE(s.find("\"weight\" : 12.300000000000001"), std::string::npos);
  EXPECT_NE(s.find("\"weight\" : 1000.0"), std::string::npos);
}

TEST_F(KeyWordList, JsonKeepsGbkBytesRawAndEscapesControlBytes) {
  const std::string gbk = G("经济发展");
  // 淺 and 禱 end in the byte of a backslash: it stays part of its character, unescaped.
  const std::string trail = G("淺禱") + "\\";
  Writer w({Word("<mark>", "", 0, 1), Word(gbk + "\x01\b\f\n\r", "n", 2, 1), Word(std::string("\x7f\xff\x80"), "n", 2, 1),
            Word(trail, "n", 2, 1)});
  const std::string s = w.Write(1, -1);
  EXPECT_NE(s.find("\"word\" : \"" + gbk + "\\u0001\\b\\f\\n\\r\""), std::string::npos);
  // Bytes that start no GBK character become '?'.
  EXPECT_NE(s.find("\"word\" : \"\x7f??\""), std::string::npos);
  EXPECT_NE(s.find("\"word\" : \"" + G("淺禱") + "\\\\\""), std::string::npos);
  for (char c : s) EXPECT_FALSE(c > 0 && c < 0x20 && c != '\n' && c != '\t') << "raw control byte";
}

// Person words A, B, C with one left and one right neighbour each weigh 2 from the entropy,
// x 1.1 x 3 (no dictionary) x 0.8 = 5.28; the second is divided by 1.2, the third by 2.2.
TEST_F(KeyWordWeight, PersonGroupDampingAndLists) {
  CKeyWordFinder f(nullptr, nullptr, KWF_PERSON | KWF_PLACE);
  Doc d({{G("王小明"), "nr", 24}, {G("访问"), "v", 2}, {G("李大伟"), "nr", 24}, {G("会见"), "v", 2},
         {G("赵国强"), "nr", 24}, {G("抵达"), "v", 2}, {G("北京市"), "ns", 29}, {G("离开"), "v", 2},
         {G("北京市"), "ns", 29}, {G("前往"), "v", 2}});
  d.ScanInto(f);
  const std::string list = f.GetKeyWordList(0, -1);
  auto W = [&](const char* w) { return f.Words()[HandleOf(f, G(w))].weight; };
  EXPECT_NEAR(W("王小明"), 5.28, 1e-9);
  EXPECT_NEAR(W("李大伟"), 5.28 / 1.2, 1e-9);
  EXPECT_NEAR(W("赵国强"), 5.28 / 2.2, 1e-9);
  // 北京市: two left and two right neighbours seen once each of 2: 2 + 1 + 4 x 0.5 ln 2.
  const double place = (2 + 1 + 4 * 0.5 * std::log(2.0)) * 1.1 * 3 * 0.8;
  EXPECT_NEAR(W("北京市"), place, 1e-9);
  EXPECT_EQ(std::string(f.GetExtractElement(0)), G("王小明#李大伟#赵国强#"));
  EXPECT_EQ(std::string(f.GetExtractElement(1)), G("北京市#"));
  EXPECT_EQ(list.substr(0, G("北京市").size()), G("北京市"));
  // Verbs: 2 (one neighbour each side; 4 bytes, no length divisor) x 1.2 x 0.8.
  EXPECT_NEAR(W("访问"), 1.92, 1e-9);
  CKeyWordFinder plain(nullptr, nullptr, 0);
  d.ScanInto(plain);
  plain.GetKeyWordList(0, -1);
  EXPECT_STREQ(plain.GetExtractElement(1), "");
}

TEST_F(KeyWordWeight, AuthorNearTheReporterMark) {
  CKeyWordFinder f(nullptr, nullptr, KWF_AUTHOR);
  // 张三丰 stands 6 bytes after 记者: d = 6 - 4 = 2.
  Doc d({{G("本报"), "n", 0}, {G("记者"), "n", 0}, {G("从"), "p", 9}, {G("张三丰"), "nr", 24}, {G("报道"), "v", 2},
         {G("，"), "wcm", 85}, {G("经济"), "n", 0}, {G("发展"), "v", 2}, {G("。"), "wfs", 81},
         {G("长长长长长长长长长长的句子"), "n", 0}, {G("里"), "f", 0}, {G("李四光"), "nr", 24}, {G("说"), "v", 2},
         {G("很多"), "m", 18}, {G("话"), "n", 0}, {G("。"), "wfs", 81}});
  d.ScanInto(f);
  f.GetKeyWordList(0, -1);
  EXPECT_EQ(std::string(f.GetExtractElement(4)), G("张三丰#"));
  // A list has been written: the document text is gone, so a later pass finds no author.
  EXPECT_TRUE(f.Text().empty());
  CKeyWordFinder g(nullptr, nullptr, KWF_AUTHOR);
  d.ScanInto(g);
  std::vector<_tWordAV> words;
  std::vector<_tWordAVWeight> ranking;
  g.GenerateResultString(-1, words, ranking, words, false, 0);
  g.GetKeyWordList(0, -1);
  EXPECT_STREQ(g.GetExtractElement(4), "");
}

// 摄 after a name marks its photographer, found from the name's first place in the text however
// many persons come before; a person far from every mark is not an author.
TEST_F(KeyWordWeight, AuthorByThePhotoMarkAfterManyPersons) {
  std::vector<Tok> toks = {{G("开头的一句话"), "n", 0}};  // no person in the text's first 30 bytes
  const std::vector<std::string> persons = {G("李四光"), G("赵国强"), G("钱学森"), G("孙中山"), G("周树人")};
  for (int round = 0; round < 3; ++round) {
    for (const std::string& person : persons) {
      for (const Tok& t : {Tok{G("长长长长长长长长长长的句子"), "n", 0}, Tok{person, "nr", 24}, Tok{G("说"), "v", 2},
                           Tok{G("。"), "wfs", 81}}) {
        toks.push_back(t);
      }
    }
  }
  for (const Tok& t : {Tok{G("王小明"), "nr", 24}, Tok{G("摄"), "v", 2}, Tok{G("。"), "wfs", 81}}) toks.push_back(t);
  CKeyWordFinder f(nullptr, nullptr, KWF_AUTHOR | KWF_PERSON);
  Doc d(toks);
  d.ScanInto(f);
  f.GetKeyWordList(0, -1);
  EXPECT_EQ(std::string(f.GetExtractElement(4)), G("王小明#"));
  const std::string named = f.GetExtractElement(0);
  for (const std::string& person : persons) EXPECT_NE(named.find(person + "#"), std::string::npos) << named;
}

TEST_F(KeyWordWeight, WeakDocumentsFallBackToAtMostFourEntries) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  // Every word once, two bytes each: 2 / 3 x 1.2 x 0.8 = 0.64, so the second entry is below 1.0.
  Doc d({{G("甲"), "n", 0}, {G("丁"), "nt", 31}, {"ab", "n", 0}, {G("己"), "v", 2}, {G("庚"), "nz", 32}});
  d.ScanInto(f);
  const std::string list = f.GetKeyWordList(0, -1);
  // Fallback weights: bytes x class factor x 1.5 (unknown word); ASCII: bytes x 0.5 x 1.5.
  auto W = [&](const std::string& w) { return f.Words()[HandleOf(f, w)].weight; };
  EXPECT_EQ(f.Ranking().size(), 4u);
  EXPECT_NEAR(W(G("庚")), 2 * 0.6 * 1.5, 1e-9);
  EXPECT_NEAR(W(G("甲")), 2 * 0.1 * 1.5, 1e-9);
  EXPECT_NEAR(W(G("丁")), 2 * 1.0 * 1.5, 1e-9);
  EXPECT_NEAR(W("ab"), 2 * 0.5 * 1.5, 1e-9);
  EXPECT_EQ(list.substr(0, G("丁").size()), G("丁"));
}

TEST_F(KeyWordWeight, EnglishWordsWithOneBaseFormMerge) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  CEnglish parser;
  english_term_result t;
  t.start = 0;
  t.length = 4;
  t.word = "test";
  CopyTagName(t.sPOS, "n");
  parser.m_vecResult.push_back(t);
  ASSERT_EQ(f.Scan("test", &parser), 1u);
  ASSERT_TRUE(f.IsEnglishDocument());
  std::vector<_tWordAV> words = {Word("Runs", "v", 5, 2), Word("running", "v", 3, 1), Word("other", "n", 2, 1)};
  words[0].original_word = "run";
  words[1].original_word = "RUN";
  std::vector<_tWordAVWeight> ranking = {{0, 5}, {1, 3}, {2, 2}};
  EXPECT_EQ(f.MergeEnglishSameWords(words, ranking), 1);
  ASSERT_EQ(ranking.size(), 2u);
  EXPECT_EQ(ranking[0].weight, 8);
  EXPECT_EQ(words[0].freq, 3);
  EXPECT_EQ(ranking[1].index, 2);
}

TEST(KeyWordHash, OutsideReferenceValues) {
  EXPECT_EQ(CHash::Strhash("abc"), 96354u);              // Java "abc".hashCode()
  EXPECT_EQ(CHash::Strhash("hello world"), 1794106052u); // Java, wrapped in 32 bits
  EXPECT_EQ(CHash::HfIp("abcde"), 0x64636204u);
  EXPECT_EQ(CHash::ELFhash("printf"), 0x077905a6u);      // System V ABI ELF hash
  EXPECT_EQ(CHash::_hf("abc"), 1770u);                   // 3 x (97 + 2 x 98 + 3 x 99)
  EXPECT_EQ(CHash::_hf("\xff"), 3u);                     // signed byte -1
  EXPECT_EQ(CHash::Strhash(nullptr), 0u);
}

TEST(KeyWordHash, FingerprintHashesTheSixBestWords) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  EXPECT_EQ(f.FingerPrint(), 0u);
  Doc d({{G("王小明"), "nr", 24}, {G("访问"), "v", 2}, {G("李大伟"), "nr", 24}, {G("会见"), "v", 2}});
  d.ScanInto(f);
  f.GetKeyWordList(0, 50);
  std::string s;
  for (size_t n = 0; n < f.Ranking().size() && n < 6; ++n) s += f.Words()[f.Ranking()[n].index].word;
  EXPECT_EQ(s.substr(0, G("王小明").size()), G("王小明"));
  EXPECT_EQ(f.FingerPrint(), CHash::Strhash(s.c_str()));
}

}  // namespace
