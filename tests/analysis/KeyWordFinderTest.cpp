// The finder's document scan over hand-made word records: positions, neighbours, sentences,
// stop words, extraction lists, the sentiment score and the reset. No tables are loaded: without
// a processor 0 every word counts as unknown with probability 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "analysis/KeyWordFinder.h"
#include "KeyWordTestUtil.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/Unigram.h"

using kwtest::Doc;
using kwtest::HandleOf;
using kwtest::Tok;
using testutil::G;

namespace {

using KeyWordScan = kwtest::NoTables;

const std::string kMark = "\xC4\xA9##\xC4\xA9";

TEST(KeyWordNeighbours, AddKeepsHandlesSortedAndCounts) {
  // Insertion order against the order a sorted list must have, including the "step back" cases.
  std::vector<_word_freq> list;
  const int order[] = {50, 10, 30, 20, 40, 10, 60, 0, 35, 30, 5};
  for (int h : order) Add(h, list);
  std::vector<std::pair<int, int>> got;
  for (const _word_freq& e : list) got.push_back({e.handle, e.freq});
  const std::vector<std::pair<int, int>> want = {{0, 1}, {5, 1}, {10, 2}, {20, 1}, {30, 2},
                                                 {35, 1}, {40, 1}, {50, 1}, {60, 1}};
  EXPECT_EQ(got, want);
  int pos = -1;
  EXPECT_TRUE(Find(35, list, pos));
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(Find(36, list, pos));
  EXPECT_EQ(pos, 6);
  EXPECT_FALSE(Find(-1, list, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(Find(99, list, pos));
  EXPECT_EQ(pos, 9);
}

TEST(KeyWordNeighbours, FindInsertionPointMatchesLowerBoundOnRandomLists) {
  unsigned seed = 7;
  for (int round = 0; round < 200; ++round) {
    std::vector<_word_freq> list;
    const int n = round % 17;
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      Add(static_cast<int>(seed >> 16) % 40, list);
    }
    for (int h = -1; h <= 41; ++h) {
      int pos = -1;
      const bool found = Find(h, list, pos);
      size_t lb = 0;
      while (lb < list.size() && list[lb].handle < h) ++lb;
      EXPECT_EQ(found, lb < list.size() && list[lb].handle == h);
      EXPECT_EQ(pos, static_cast<int>(lb));
    }
  }
}

TEST(KeyWordRecords, ReplaceLineCharTurnsEachBreakIntoOneBlank) {
  char s[] = "a\r\nb\tc";
  EXPECT_STREQ(replacelinechar(s), "a  b c");
}

TEST(KeyWordRecords, TagRulesOfANewWord) {
  struct Row {
    const char* word;
    const char* tag;
    bool stop;
    double weight;
  } rows[] = {
      {"w1", "u", true, 0},   {"w2", "wfs", true, 0}, {"w3", "c", true, 0},    {"w4", "o", true, 0},
      {"w5", "p", true, 0},   {"w6", "q", true, 0},   {"w7", "r", true, 0},    {"w8", "e", true, 0},
      {"w9", "y", true, 0},   {"<a", "n", true, 0},   {">b", "n", true, 0},    {"k1", "keyword", false, 1000},
      {"k2", "KEY", false, 1000}, {"v1", "vshi", true, 0}, {"v2", "VShi", true, 0}, {"n1", "n", false, 0},
      {"k3", "q_key", true, 0},
  };
  for (const Row& r : rows) {
    _tWordAV w(r.word, r.tag, 0, 1);
    EXPECT_EQ(w.is_stopword, r.stop) << r.word << "/" << r.tag;
    EXPECT_EQ(w.weight, r.weight) << r.word << "/" << r.tag;
  }
}

TEST(KeyWordRecords, EntropyMatchesTheFormula) {
  // Reference values computed by hand: w = min(|LV|,|RV|) + unit - sum p ln p, then the length
  // divisor |trunc(bytes/2 - 3)| + 1.
  _tWordAV w("abcdef", "n", 0, 1);
  w.freq = 4;
  w.vecLV = {{1, 2}, {2, 2}};
  w.vecRV = {{3, 1}, {4, 1}, {5, 2}};
  const double h = -(0.5 * std::log(0.5)) * 2 - (0.25 * std::log(0.25)) * 2 - 0.5 * std::log(0.5);
  EXPECT_NEAR(w.ComputeAVEntropy(), 2 + 1 + h, 1e-12);  // 6 bytes: no divisor
  _tWordAV s("ab", "n", 0, 1);  // 2 bytes: divided by |trunc(1 - 3)| + 1 = 3
  s.freq = 1;
  s.vecLV = {{1, 1}};
  s.vecRV = {{2, 1}};
  EXPECT_NEAR(s.ComputeAVEntropy(), (1 + 1) / 3.0, 1e-12);
  EXPECT_NEAR(s.ComputeAVEntropy(), (2.0 / 3 + 2) / 3.0, 1e-12);  // weights accumulate
  _tWordAV multi("abcd", "n_new", 32, 2);  // more than one unit needs freq >= 2 and > 3 neighbours
  multi.freq = 2;
  multi.vecLV = {{1, 1}, {2, 1}};
  multi.vecRV = {{3, 2}};
  EXPECT_EQ(multi.ComputeAVEntropy(), -1);
  _tWordAV stop("de", "u", 11, 1);
  EXPECT_EQ(stop.ComputeAVEntropy(), -1);
}

// n: noun 0, v: verb 2, wfs: full stop 81, wcm: comma 85.
Tok N(const std::string& w) { return {G(w), "n", 0}; }
Tok V(const std::string& w) { return {G(w), "v", 2}; }
Tok Stop() { return {G("。"), "wfs", 81}; }
Tok Comma() { return {G("，"), "wcm", 85}; }
Tok Blank(const std::string& b) { return {b, "", 1}; }

TEST_F(KeyWordScan, PositionsNeighboursAndSentences) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d({N("经济"), V("发展"), Comma(), N("经济"), V("增长"), Stop(), N("市场"), V("开放")});
  EXPECT_EQ(d.ScanInto(f), d.text.size());
  EXPECT_EQ(f.DocLength(), d.text.size());
  const int mark = HandleOf(f, kMark);
  EXPECT_EQ(mark, 0);
  const int econ = HandleOf(f, G("经济"));
  EXPECT_EQ(f.Words()[econ].freq, 2);
  EXPECT_EQ(f.Words()[econ].vecInvertList, (std::vector<int>{0, 3}));
  EXPECT_EQ(f.Positions().size(), 8u);
  // Left neighbours of 经济: the mark (text start) and the comma (a stop word still counts as a
  // neighbour of a word after it); right neighbours: 发展 and 增长.
  ASSERT_EQ(f.Words()[econ].vecLV.size(), 2u);
  EXPECT_EQ(f.Words()[econ].vecLV[0].handle, mark);
  ASSERT_EQ(f.Words()[econ].vecRV.size(), 2u);
  EXPECT_TRUE(f.Words()[HandleOf(f, G("，"))].vecRV.empty());  // stop words collect none
  ASSERT_EQ(f.Sentences().size(), 2u);
  EXPECT_EQ(f.Sentences()[0].line, G("经济发展，经济增长。"));
  EXPECT_EQ(f.Sentences()[0].start_pos, 0);
  EXPECT_EQ(f.Sentences()[0].end_pos, 5);
  EXPECT_EQ(f.Sentences()[1].line, G("市场开放"));
  EXPECT_EQ(f.Sentences()[1].start_pos, 6);
  EXPECT_EQ(f.Sentences()[1].end_pos, 7);
  EXPECT_EQ(f.Text(), d.text + " ");
}

TEST_F(KeyWordScan, ShortSentencesAndTailsAreNotStoredButPositionsGoOn) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  // "好。" is 4 bytes: not stored; the next sentence starts after it; a 1-byte tail is dropped.
  Doc d({N("好"), Stop(), N("经济"), V("发展"), Stop(), {"x", "n", 0}});
  d.ScanInto(f);
  ASSERT_EQ(f.Sentences().size(), 1u);
  EXPECT_EQ(f.Sentences()[0].line, G("经济发展。"));
  EXPECT_EQ(f.Sentences()[0].start_pos, 2);
}

TEST_F(KeyWordScan, BlankAndOverlongRecordsBecomeTheMark) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  const std::string sLong(31, 'a');
  Doc d({N("经济"), Blank(" "), N("市场"), {sLong, "n", 0}, N("开放")});
  d.ScanInto(f);
  EXPECT_EQ(d.recs[1].iPOS, 1);  // the caller's record is marked as a break
  EXPECT_EQ(HandleOf(f, sLong), -1);
  const int mark = HandleOf(f, kMark);
  EXPECT_EQ(f.Positions()[1], mark);
  EXPECT_EQ(f.Positions()[3], mark);
  // The overlong word collects no neighbours (stop word) but is the left neighbour of 开放.
  const _tWordAV& open = f.Words()[HandleOf(f, G("开放"))];
  ASSERT_EQ(open.vecLV.size(), 1u);
  EXPECT_EQ(open.vecLV[0].handle, mark);
}

TEST_F(KeyWordScan, LineBreakRunsWithinTenBytesRecordNothing) {
  CKeyWordFinder f(nullptr, nullptr, KWF_SENTIMENT);
  Doc d({Blank("\r\n"), Blank("\n"), Blank(" ")});
  d.ScanInto(f);
  EXPECT_TRUE(f.Positions().empty());
  EXPECT_EQ(f.m_pPellanData->sentiment_score, 0);
}

TEST_F(KeyWordScan, ClosingQuoteAfterASentenceEndJoinsThatSentence) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d({N("经济"), V("发展"), Stop(), {G("”"), "wrq", 91}, N("市场"), V("开放"), N("很好")});
  d.ScanInto(f);
  ASSERT_EQ(f.Sentences().size(), 2u);
  EXPECT_EQ(f.Sentences()[0].line, G("经济发展。”"));
  EXPECT_EQ(f.Sentences()[0].end_pos, 3);
  EXPECT_EQ(f.Sentences()[1].start_pos, 4);
  EXPECT_EQ(f.Sentences()[1].line, G("市场开放很好"));
}

TEST_F(KeyWordScan, LaterTextsStartTheirSentencesAtTheirOwnPositions) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc a({N("经济"), V("发展"), Stop()});
  Doc b({N("市场"), V("开放"), Stop()});
  a.ScanInto(f);
  b.ScanInto(f);
  ASSERT_EQ(f.Sentences().size(), 2u);
  EXPECT_EQ(f.Sentences()[1].start_pos, 3);
  EXPECT_EQ(f.Sentences()[1].end_pos, 5);
  EXPECT_EQ(f.DocLength(), a.text.size() + b.text.size());
}

TEST_F(KeyWordScan, WordAfterAWyWordIsCountedTwice) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d({N("甲"), N("乙"), {G("“"), "wyz", 80}, N("丙"), N("丁")});
  d.ScanInto(f);
  const _tWordAV& c = f.Words()[HandleOf(f, G("丙"))];
  EXPECT_EQ(c.freq, 2);
  EXPECT_EQ(c.vecInvertList.size(), 1u);
  // 丙 is a right neighbour of 乙 (the word before the "wy" word); 乙 a left neighbour of 丙.
  const int yi = HandleOf(f, G("乙"));
  int pos = 0;
  std::vector<_word_freq> rv = f.Words()[yi].vecRV;
  EXPECT_TRUE(Find(HandleOf(f, G("丙")), rv, pos));
  std::vector<_word_freq> lv = c.vecLV;
  EXPECT_TRUE(Find(yi, lv, pos));
}

TEST_F(KeyWordScan, StopWordRulesFromTablesAndTags) {
  CPDAT black(0);
  black.AddWordInit();
  black.AddWord(G("禁词").c_str());
  black.AddWordComplete();
  CUnigram uni;  // threshold 1001 x 10 / 20 = 500: handle 3 (1000) is common, handle 4 (1) rare
  ASSERT_TRUE(kwtest::LoadUnigram(uni, 20, 1001, {0, 0, 0, 1000, 1, 0}, "uni.bin"));
  g_pKeyBlackList = &black;
  g_pKeyPOSBlacklist = "#nz#";
  CKeyWordFinder f(&uni, nullptr, 0);
  ASSERT_EQ(f.CnWordThreshold(), 500);
  Doc d({{G("禁词"), "n", 0}, {G("专名"), "nz", 32}, {"http", "xu", 96}, {"x", "x", 99},
         {G("的"), "n", 0, 3}, {G("上面"), "f", 0, 3}, {G("三"), "m", 18, 3}, {G("书"), "n", 0, 4}});
  d.ScanInto(f);
  g_pKeyBlackList = nullptr;
  g_pKeyPOSBlacklist.clear();
  auto stop = [&](const std::string& w) { return f.Words()[HandleOf(f, w)].is_stopword; };
  EXPECT_TRUE(stop(G("禁词")));
  EXPECT_TRUE(stop(G("专名")));
  EXPECT_TRUE(stop("http"));
  EXPECT_FALSE(stop("x"));       // "x" alone is no stop tag
  EXPECT_TRUE(stop(G("的")));    // common one-character word
  EXPECT_TRUE(stop(G("上面")));  // common word tagged f
  EXPECT_FALSE(stop(G("三")));   // numerals stay
  EXPECT_FALSE(stop(G("书")));   // rare
}

TEST_F(KeyWordScan, CommonWordThresholdDoesNotOverflow) {
  CUnigram uni;  // total x 10 passes 32 bits
  ASSERT_TRUE(kwtest::LoadUnigram(uni, 100, 2000000000, {2000000000}, "uni.bin"));
  CKeyWordFinder f(&uni, nullptr, 0);
  EXPECT_EQ(f.CnWordThreshold(), 200000000);
  CKeyWordFinder empty(nullptr, nullptr, 0);
  EXPECT_EQ(empty.CnWordThreshold(), INT_MAX);
}

TEST_F(KeyWordScan, UserTagListsAndTimeAndGWords) {
  CKeyWordFinder f(nullptr, "nr#ns#nr", KWF_TIME_WORD | KWF_G_WORD);
  ASSERT_EQ(f.m_pPellanData->entity_count, 16u);
  Doc d({{G("张三"), "nr", 24}, {G("北京"), "ns", 29}, {G("今天"), "t", 52}, {G("电"), "gn", 0}, {G("李四"), "nr", 24},
         {G("张三"), "nr", 24}});
  d.ScanInto(f);
  EXPECT_EQ(std::string(f.GetExtractElement(13)), G("张三#李四#"));
  EXPECT_EQ(std::string(f.GetExtractElement(14)), G("北京#"));
  EXPECT_STREQ(f.GetExtractElement(15), "");
  EXPECT_EQ(std::string(f.GetExtractElement(12)), G("今天#"));
  EXPECT_EQ(std::string(f.GetExtractElement(5)), G("电#"));
  EXPECT_EQ(f.GetExtractElement(16), nullptr);
  EXPECT_EQ(f.GetExtractElement(-1), nullptr);
}

TEST_F(KeyWordScan, ExtractListsStopBelow600Bytes) {
  CKeyWordFinder f(nullptr, "n", 1);
  std::vector<Tok> toks;
  for (int k = 0; k < 200; ++k) {
    char w[8];
    std::snprintf(w, sizeof w, "w%04d", k);
    toks.push_back({w, "n", 0});
  }
  Doc d(toks);
  d.ScanInto(f);
  const std::string list = f.GetExtractElement(13);
  // Each entry is 6 bytes; an entry is taken while length + 5 + 1 + 10 <= 599.
  EXPECT_EQ(list.size(), 588u);
  EXPECT_EQ(list.substr(0, 12), "w0000#w0001#");
}

TEST_F(KeyWordScan, SentimentScoreIsRescaledAndKeptByReset) {
  CPDAT senti(0);
  senti.AddWordInit();
  const int good = senti.AddWord(G("好").c_str());
  const int bad = senti.AddWord(G("坏").c_str());
  senti.AddWordComplete();
  CUnigram scores(4);
  scores.AddFreq(good, 3);
  scores.AddFreq(bad, -700);
  g_pSentiDict = &senti;
  g_pSentiScore = &scores;
  auto Run = [](const char* word, int nOthers) {
    std::vector<Tok> toks = {{G(word), "a", 3}};
    for (int k = 1; k < 1000; ++k) toks.push_back({"w" + std::to_string(k % nOthers), "n", 0});
    CKeyWordFinder f(nullptr, nullptr, KWF_SENTIMENT | KWF_SENTI_WORD);
    Doc d(toks);
    d.ScanInto(f);
    std::pair<int, std::string> out = {f.m_pPellanData->sentiment_score,
                                       std::string(f.GetExtractElement(9)) + "|" + f.GetExtractElement(10)};
    f.Reset();
    EXPECT_EQ(f.m_pPellanData->sentiment_score, out.first);
    return out;
  };
  const auto pos = Run("好", 50);
  EXPECT_EQ(pos.first, 1);  // trunc(3 x 200 / 1000) = 0, positive sum: 1
  EXPECT_EQ(pos.second, G("好") + "/3#|");
  const auto neg = Run("坏", 50);
  EXPECT_EQ(neg.first, -100);  // -140 clamped
  EXPECT_EQ(neg.second, "|" + G("坏") + "/-700#");
  g_pSentiDict = nullptr;
  g_pSentiScore = nullptr;
}

TEST_F(KeyWordScan, ResetEmptiesTheDocumentOnly) {
  CKeyWordFinder f(nullptr, "n", 1);
  Doc d({N("经济"), V("发展"), Stop()});
  d.ScanInto(f);
  f.Reset();
  EXPECT_TRUE(f.Words().empty());
  EXPECT_TRUE(f.Positions().empty());
  EXPECT_TRUE(f.Sentences().empty());
  EXPECT_EQ(f.DocLength(), 0u);
  EXPECT_EQ(std::string(f.GetExtractElement(13)), G("经济#"));
  EXPECT_EQ(f.Text(), d.text + " ");  // the kept text survives a reset
  d.ScanInto(f);
  EXPECT_EQ(HandleOf(f, kMark), 0);
  EXPECT_EQ(f.Words()[HandleOf(f, G("经济"))].freq, 1);
}

TEST_F(KeyWordScan, EmptyInputsScanNothing) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  result_t r{};
  EXPECT_EQ(f.Scan(nullptr, 1, &r), 0u);
  EXPECT_EQ(f.Scan("abc", 0, &r), 0u);
  EXPECT_EQ(f.Scan("abc", 1, nullptr), 0u);
  EXPECT_TRUE(f.Words().empty());
  EXPECT_EQ(f.DocLength(), 6u);  // counted before the checks
}

// A long text with every case the scan has (sentence ends, closing quotes after them, "wy" words,
// line breaks, time and "g" words near both ends, user-tag words) scanned with all its records
// at once and with its records handed over in runs of many sizes: one and the same document.
TEST_F(KeyWordScan, RecordsInRunsScanAsTheWholeText) {
  std::vector<Tok> toks;
  for (int k = 0; k < 3000; ++k) {
    toks.push_back(N(k % 7 == 0 ? "电" : (k % 3 == 0 ? "经济" : "市场")));
    if (k % 2 == 0) toks.push_back({G("“"), "wyz", 80});
    toks.push_back({"w" + std::to_string(k % 41), "n", 0});
    if (k % 5 == 0) toks.push_back({G("今天"), "t", 52});
    // A "g" word only in the middle stays out of list 5; the one at both ends goes in.
    if (k % 13 == 0) toks.push_back({G(k >= 20 ? "网" : "讯"), "gn", 0});
    toks.push_back(k % 4 == 0 ? Stop() : Comma());
    if (k % 4 == 0 && k % 8 == 0) toks.push_back({G("”"), "wrq", 91});
    if (k % 17 == 0) toks.push_back(Blank("\n"));
    if (k % 19 == 0) toks.push_back(Blank("\r\n"));
  }
  for (int k = 0; k < 10; ++k) toks.push_back({G("讯"), "gn", 0});
  const unsigned int nBits = KWF_TIME_WORD | KWF_G_WORD;
  Doc whole(toks);
  CKeyWordFinder ref(nullptr, "n#t", nBits);
  ASSERT_EQ(whole.ScanInto(ref), whole.text.size());
  ASSERT_GT(whole.recs.size(), 10000u);  // the window drops its front more than once
  EXPECT_EQ(std::string(ref.GetExtractElement(5)), G("讯#"));
  const std::string sRefText = ref.Text();  // the ranking empties the kept text
  const std::string sRefKeys = ref.GetKeyWordList(0, 20);
  EXPECT_FALSE(sRefKeys.empty());
  for (size_t nRun : {size_t{1}, size_t{2}, size_t{31}, size_t{32}, size_t{1000}, size_t{4099}, toks.size()}) {
    SCOPED_TRACE(nRun);
    Doc d(toks);
    CKeyWordFinder f(nullptr, "n#t", nBits);
    f.BeginRecords(d.text.c_str());
    f.AddRecords(d.recs.data(), 0);
    for (size_t k = 0; k < d.recs.size(); k += nRun) f.AddRecords(d.recs.data() + k, std::min(nRun, d.recs.size() - k));
    ASSERT_EQ(f.EndRecords(), d.text.size());
    EXPECT_EQ(f.Positions(), ref.Positions());
    ASSERT_EQ(f.Words().size(), ref.Words().size());
    for (size_t h = 0; h < f.Words().size(); ++h) {
      const _tWordAV& a = f.Words()[h];
      const _tWordAV& b = ref.Words()[h];
      EXPECT_EQ(a.word, b.word);
      EXPECT_EQ(a.freq, b.freq);
      EXPECT_EQ(a.vecInvertList, b.vecInvertList);
      ASSERT_EQ(a.vecLV.size(), b.vecLV.size());
      ASSERT_EQ(a.vecRV.size(), b.vecRV.size());
      for (size_t k = 0; k < a.vecLV.size(); ++k) EXPECT_EQ(a.vecLV[k].freq, b.vecLV[k].freq);
      for (size_t k = 0; k < a.vecRV.size(); ++k) EXPECT_EQ(a.vecRV[k].freq, b.vecRV[k].freq);
    }
    ASSERT_EQ(f.Sentences().size(), ref.Sentences().size());
    for (size_t k = 0; k < f.Sentences().size(); ++k) {
      EXPECT_EQ(f.Sentences()[k].line, ref.Sentences()[k].line);
      EXPECT_EQ(f.Sentences()[k].start_pos, ref.Sentences()[k].start_pos);
      EXPECT_EQ(f.Sentences()[k].end_pos, ref.Sentences()[k].end_pos);
    }
    EXPECT_TRUE(f.Text() == sRefText);
    EXPECT_EQ(f.DocLength(), ref.DocLength());
    for (int nList : {5, 12, 13, 14}) EXPECT_STREQ(f.GetExtractElement(nList), ref.GetExtractElement(nList));
    EXPECT_EQ(f.GetKeyWordList(0, 20), sRefKeys);
  }
  // Without its sentences and text the document is the same to keywords and new words.
  Doc d(toks);
  CKeyWordFinder bare(nullptr, "n#t", nBits);
  bare.KeepText(false);
  d.ScanInto(bare);
  EXPECT_TRUE(bare.Sentences().empty());
  EXPECT_TRUE(bare.Text().empty());
  EXPECT_EQ(bare.Positions(), ref.Positions());
  EXPECT_EQ(bare.GetKeyWordList(0, 20), sRefKeys);
  CKeyWordFinder withSentences(nullptr, "n#t", nBits);
  Doc e(toks);
  e.ScanInto(withSentences);
  EXPECT_EQ(bare.GetNewWordList(0, -1), std::string(withSentences.GetNewWordList(0, -1)));
}

TEST_F(KeyWordScan, RecordsInRunsWithoutRecordsScanNothing) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  f.BeginRecords("abc");
  f.AddRecords(nullptr, 0);
  EXPECT_EQ(f.EndRecords(), 0u);
  EXPECT_TRUE(f.Words().empty());
  EXPECT_TRUE(f.Text().empty());
  EXPECT_EQ(f.DocLength(), 3u);  // counted as Scan counts it
}

TEST_F(KeyWordScan, RecordsOutsideTheTextReadAsBlanks) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d({N("经济"), V("发展")});
  d.recs[1].start = 2;
  d.recs[1].length = 100;
  d.ScanInto(f);
  EXPECT_EQ(f.Positions().size(), 2u);
  EXPECT_EQ(f.Positions()[1], HandleOf(f, kMark));
}

TEST_F(KeyWordScan, ExportWritesWordsAndSentences) {
  CKeyWordFinder f(nullptr, nullptr, 0);
  Doc d({{"alpha", "n", 0}, {"beta", "v", 2}, {".", "wfs", 81}, {"gamma", "n", 0}, {"delta", "n", 0}});
  d.ScanInto(f);
  std::vector<_tWordAV> words(f.Words().begin(), f.Words().end());
  ASSERT_TRUE(f.Export(words, "dump.txt"));
  const std::string s = testutil::Slurp("dump.txt");
  EXPECT_NE(s.find("No:2\tword=alpha\tpos=n\tfreq=1\tLV=1\tRV=1\tis_stopword=0\tunit_count=1\tweight=0.00\n"
                   "Inverted List(0,)\nLV(" + kMark + "(1),)\nRV(beta(1),)\n"),
            std::string::npos);
  EXPECT_NE(s.find(")\n Sentence Information:\nNo:1\tlinealphabeta.\nweight=0.00\nwordid_list_size=0()\n"),
            std::string::npos);
  EXPECT_FALSE(f.Export(words, "no/such/dir/x.txt"));
}

}  // namespace
