// The scan engine: scan modes on a table of texts, offsets of hits in the caller's text, scoring,
// the word check against the segmenter, file scans and the statistics report.
#include "Vorsk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "Pinyin.h"
#include "ScanFilter.h"
#include "ScannerTestUtil.h"
#include "VorskData.h"
#include "VorskGlobals.h"
#include "VorskLibrary.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "dict/RKTEncript.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "lexicon/UserDictAccess.h"
#include "text/LineCut.h"

using scannertest::TempDir;
using testutil::G;

namespace {

namespace fs = std::filesystem;

std::string DataDir() { return std::string(PROJECT_BUILD_DIR) + "/Data"; }
std::string U(const std::string& gbk) { return testutil::Iconv(gbk, "CP936", "UTF-8"); }

const char kKeywords[] =
    "苹果 水果 3 1\n"
    "火车 交通 5 1\n"
    "中国 国家 6 1\n"
    "足球 运动 7 1\n"
    "晴天 天气 -3\n"
    "东西 杂项 5\n"
    "东西 好物 -2\n"
    "篮球 运动 -1\n"
    "比赛 运动 -1\n"
    "篮球+比赛 运动 4\n";

// A keyword dictionary over the built pinyin tables and glyph map, in a folder of its own.
class VorskTest : public ::testing::Test {
 protected:
  // The tables are loaded once and lent to the library's state for each test.
  static void SetUpTestSuite() {
    s_pinyin = std::make_unique<CPinyin>(DataDir().c_str());
    ASSERT_EQ(s_pinyin->Load(), 1) << "build the data_directory target";
    s_glyph = std::make_unique<CStrTran>((DataDir() + "/").c_str(), "Xing", "Zi", "");
    ASSERT_TRUE(s_glyph->Load());
  }
  static void TearDownTestSuite() {
    s_pinyin.reset();
    s_glyph.reset();
  }
  void SetUp() override {
    VorskLibrary().pPinyin.swap(s_pinyin);
    VorskLibrary().pGlyphMap.swap(s_glyph);
    ASSERT_NE(VorskPinyin(), nullptr);
    ASSERT_NE(VorskGlyphMap(), nullptr);
    VorskLibrary().coding.Close();
    data = std::make_unique<CVorskData>(dir.Path().c_str(), 1);
    Import(kKeywords);
    vorsk = std::make_unique<CVorsk>(data.get());
  }
  void TearDown() override {
    vorsk.reset();
    data.reset();
    VorskLibrary().pPinyin.swap(s_pinyin);
    VorskLibrary().pGlyphMap.swap(s_glyph);
    VorskLibrary().coding.Close();
  }
  // The library's caller encoding nEncode, as its start puts it in place: through the code tables
  // of the data directory when bTables, else without a translator.
  static void UseEncoding(int nEncode, bool bTables) {
    edge::CallerCoding::Plan plan;
    if (!bTables) plan.nLastTable = 0;
    ASSERT_TRUE(VorskLibrary().coding.Open(DataDir(), nEncode, plan)) << GetLastErrorMessage();
    ASSERT_EQ(VorskEncodeType(), nEncode);
    ASSERT_EQ(VorskCodeTranslator() != nullptr, bTables);
  }
  void Import(const std::string& utf8) {
    testutil::WriteFile(dir / "list.txt", G(utf8));
    ASSERT_GT(data->ImportUserDict((dir / "list.txt").c_str(), true, true), 0);
  }
  // The detailed scan of a UTF-8 test text given in GBK; the record comes back in `result`.
  std::string ScanGbk(const std::string& utf8, int mode, _tScanResult& result) {
    return vorsk->ScanDetail(G(utf8).c_str(), result, mode);
  }
  std::vector<std::string> Rules(const _tScanResult& r) {
    std::vector<std::string> out;
    for (std::string_view s : r.vecRule) out.push_back(U(std::string(s)));
    return out;
  }

  static std::unique_ptr<CPinyin> s_pinyin;
  static std::unique_ptr<CStrTran> s_glyph;
  TempDir dir;
  std::unique_ptr<CVorskData> data;
  std::unique_ptr<CVorsk> vorsk;
};
std::unique_ptr<CPinyin> VorskTest::s_pinyin;
std::unique_ptr<CStrTran> VorskTest::s_glyph;

// Each pass on a text of its own, in each scan mode: the rules the record names ("" entries: no
// answer). Without a started core the word check is left out.
TEST_F(VorskTest, ModesOnATableOfTexts) {
  struct Case {
    const char* what;
    const char* text;
    int mode;
    std::vector<std::string> rules;
    double illegal;
  };
  const Case cases[] = {
      {"direct", "我爱吃苹果。", 2, {"苹果"}, 3 * 4 / 6.0},
      {"direct in mode 0", "我爱吃苹果。", 0, {"苹果"}, 2.0},
      {"direct not in mode 3", "我爱吃苹果。", 3, {}, 0},
      {"variant glyph, mode 0", "我爱吃蘋果。", 0, {"[形变]苹果-->蘋果"}, 2 * 2.0},
      {"traditional form, mode 0", "坐火車去北京", 0, {"[形变]火车-->火車"}, 2 * 5 * 4 / 6.0},
      {"traditional form, mode 3", "坐火車去北京", 3, {"[形变]火车-->火車"}, 2 * 5 * 4 / 6.0},
      {"no glyph pass in mode 2", "坐火車去北京", 2, {}, 0},
      {"homophone", "我爱钟国", 0, {"[音变]中国-->钟国"}, 1.5 * 6 * 4 / 6.0 * 8 / 9.0},
      {"pinyin letters", "我爱zhongguo啊", 0, {"[音变]中国-->zhongguo"}, 1.5 * 6 * 4 / 6.0 * 8 / 9.0},
      {"initials alone", "他说 zg 很好", 0, {"[音变]中国-->zg"}, 1.5 * 6 * 4 / 6.0 * 2 / 9.0},
      {"initials inside a word", "他说zgx很好", 0, {}, 0},
      {"no pinyin pass in mode 2", "我爱钟国", 2, {}, 0},
      {"pinyin in mode 1", "我爱钟国", 1, {"[音变]中国-->钟国"}, 1.5 * 6 * 4 / 6.0 * 8 / 9.0},
      {"complex rule", "篮球比赛开始了", 2, {"篮球+比赛"}, 4},
      {"complex rule in mode 1", "篮球比赛开始了", 1, {"篮球+比赛"}, 4},
      {"single character only", "中", 2, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _tScanResult result;
    const std::string answer = ScanGbk(c.text, c.mode, result);
    EXPECT_EQ(Rules(result), c.rules);
    EXPECT_NEAR(result.illegal.scan_val, c.illegal, 1e-9);
    EXPECT_EQ(answer.empty(), c.illegal == 0 && c.rules.empty());
  }
}

TEST_F(VorskTest, ScoringSidesAndRepeats) {
  _tScanResult result;
  // Three hits of one rule text: 5 x 4/6 once and a tenth of it twice; both sides of 东西.
  ScanGbk("东西，东西，东西", 2, result);
  EXPECT_NEAR(result.illegal.scan_val, 5 * 4 / 6.0 * 1.2, 1e-9);
  EXPECT_NEAR(result.legal.scan_val, -2 * 4 / 6.0 * 1.2, 1e-9);
  EXPECT_EQ(result.illegal.hit_count, 3);
  EXPECT_EQ(result.legal.hit_count, 3);
  ASSERT_EQ(result.illegal.vecClass.size(), 1u);
  EXPECT_EQ(U(result.illegal.vecClass[0].word), "杂项");
  EXPECT_EQ(result.illegal.vecClass[0].freq, 3);
  EXPECT_EQ(U(result.legal.vecClass[0].word), "好物");
  EXPECT_EQ(vorsk->GetKeyFreq(data->KeyDict()->Find(G("东西").c_str())), 3);
  EXPECT_EQ(vorsk->GetLineCount(), 1u);

  // The answer is the record's JSON; the class string of Scan ends every class with "#".
  _tScanResult second;
  EXPECT_EQ(U(vorsk->Scan(G("火车和足球").c_str(), second)), "交通/1#运动/1#");
}

TEST_F(VorskTest, DetailWindowsBySize) {
  const std::string hit = G("足球");
  struct Case {
    size_t size;
    bool whole;
    bool tags;
  };
  for (const Case& c : {Case{260, true, false}, Case{261, false, false}, Case{1024, false, false},
                        Case{1025, false, true}}) {
    SCOPED_TRACE(c.size);
    // Filler before and after the keyword, sentences ended every 40 bytes.
    std::string text;
    while (text.size() + hit.size() < c.size / 2) text += text.size() % 10 == 8 ? G("。") : G("天");
    text += hit;
    while (text.size() < c.size) text += text.size() % 10 == 9 ? ";" : "a";
    _tScanResult result;
    vorsk->ScanDetail(text.c_str(), result, 2);
    ASSERT_EQ(result.vecDetail.size(), 1u);
    const std::string detail(result.vecDetail[0]);
    if (c.whole) {
      EXPECT_EQ(detail, text);
    } else {
      EXPECT_LT(detail.size(), text.size());
    }
    EXPECT_EQ(detail.find("<class name=") != std::string::npos, c.tags);
    // Every context shows its hit, whatever the text's size.
    EXPECT_NE(detail.find(hit), std::string::npos);
  }
}

// Offsets of the hits name the keyword's place in the caller's own text, whatever the library's
// encoding: GBK as given, UTF-8 through the code translator, and detection.
TEST_F(VorskTest, HitOffsetsMapToTheCallersText) {
  ASSERT_EQ(CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str()), 0);
  // Blanks, punctuation and full-width letters before the hits are dropped or folded by the
  // normalisation, so the engine's offsets differ from the caller's.
  const std::string text = "，。 今天 ＡＢ 坐火車去，看 足球 和 苹果！ 钟国";
  const std::vector<std::string> surfaces = {"火車", "足球", "苹果"};
  struct Setup {
    const char* what;
    int encoding;
    bool tables;
    bool utf8Input;
  };
  for (const Setup& s : {Setup{"GBK", 0, false, false}, Setup{"UTF-8", 1, true, true},
                         Setup{"detected UTF-8", -1, false, true}, Setup{"detected GBK", -1, false, false}}) {
    SCOPED_TRACE(s.what);
    UseEncoding(s.encoding, s.tables);
    const std::string input = s.utf8Input ? text : G(text);
    for (const std::string& surface : surfaces) {
      // One hit per scan: the keyword's own text, the others cut away.
      const size_t at = text.find(surface);
      const std::string piece = text.substr(0, at + surface.size());
      const std::string callerPiece = s.utf8Input ? piece : G(piece);
      _tScanResult result;
      vorsk->ScanDetail(callerPiece.c_str(), result, 0);
      ASSERT_FALSE(vorsk->GetHits().empty()) << surface;
      const _tScanHit& hit = vorsk->GetHits().back();
      const std::string expected = s.utf8Input ? surface : G(surface);
      EXPECT_EQ(callerPiece.substr(hit.nOffset, hit.nLength), expected);
    }
    // The homophone hit of the pinyin pass names its characters too.
    _tScanResult result;
    const std::string tail = s.utf8Input ? text.substr(text.find("钟国") - 4) : G(text.substr(text.find("钟国") - 4));
    vorsk->ScanDetail(tail.c_str(), result, 0);
    ASSERT_EQ(vorsk->GetHits().size(), 1u);
    EXPECT_EQ(vorsk->GetHits()[0].nPass, 2);
    EXPECT_EQ(tail.substr(vorsk->GetHits()[0].nOffset, vorsk->GetHits()[0].nLength), s.utf8Input ? "钟国" : G("钟国"));
    // The answer leaves in the caller's encoding (UTF-8 for detection).
    const std::string answer = vorsk->WriteJson(result);
    if (s.encoding != 0) {
      EXPECT_NE(answer.find("中国"), std::string::npos);
    } else {
      EXPECT_NE(answer.find(G("中国")), std::string::npos);
    }
  }
  CodeTrans_Destroy();
}

// Every hit of the direct pass is the longest keyword at its start, at every start a keyword has:
// random texts and keyword lists (fixed seed) against a naive scan of the same list.
TEST_F(VorskTest, DirectPassEqualsNaiveLongestMatch) {
  const std::vector<std::string> alphabet = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "，"};
  std::mt19937 rng(20261217);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> keywords;
    std::string list;
    const int nKeys = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < nKeys; ++k) {
      std::string w;
      const int len = 2 + static_cast<int>(rng() % 3);
      // Keywords draw on the first six characters only: the others end every walk.
      for (int c = 0; c < len; ++c) w += alphabet[rng() % 6];
      if (std::find(keywords.begin(), keywords.end(), w) != keywords.end()) continue;
      keywords.push_back(w);
      list += w + " c 1\n";
    }
    Import(list);
    std::string text;
    const int nChars = static_cast<int>(rng() % 60);
    for (int c = 0; c < nChars; ++c) text += alphabet[rng() % alphabet.size()];
    const std::string gbk = G(text);

    std::vector<std::pair<size_t, size_t>> expected;
    std::vector<std::string> gbkKeys;
    for (const std::string& w : keywords) gbkKeys.push_back(G(w));
    for (size_t i = 0; i < gbk.size(); i += 2) {
      size_t best = 0;
      for (const std::string& w : gbkKeys) {
        if (w.size() > best && gbk.compare(i, w.size(), w) == 0) best = w.size();
      }
      if (best > 0) expected.emplace_back(i, best);
    }
    _tScanResult result;
    vorsk->ScanDetail(gbk.c_str(), result, 2);
    std::vector<std::pair<size_t, size_t>> found;
    for (const _tScanHit& hit : vorsk->GetHits()) {
      found.emplace_back(hit.nOffset, hit.nLength);
      EXPECT_EQ(gbk.substr(hit.nOffset, hit.nLength), hit.sKeyword);
    }
    EXPECT_EQ(found, expected) << U(gbk) << "\n" << list;
  }
}

// The contexts of texts over 260 bytes: the sentence around each hit within 15 bytes, the hit
// included, clipped at the neighbouring hits, as the sentence bounds of the whole text give them (random texts and
// lists, fixed seed; texts that normalising leaves as they are).
TEST_F(VorskTest, ContextsFollowTheSentenceBoundsClippedAtNeighbours) {
  const std::vector<std::string> alphabet = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "。", "!", ";"};
  std::mt19937 rng(20261218);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string list;
    std::vector<std::string> keywords;
    for (int k = 0; k < 1 + static_cast<int>(rng() % 10); ++k) {
      std::string w;
      for (int c = 0, len = 2 + static_cast<int>(rng() % 3); c < len; ++c) w += alphabet[rng() % 6];
      if (std::find(keywords.begin(), keywords.end(), w) != keywords.end()) continue;
      keywords.push_back(w);
      list += w + " c 1\n";
    }
    Import(list);
    // Medium texts (context before the hit) and long ones (with class tags and the rest of the
    // sentence after the hit).
    const size_t nSize = round % 2 == 0 ? 300 + rng() % 700 : 1100 + rng() % 900;
    std::string text;
    while (text.size() < nSize) {
      const size_t c = rng() % 20;
      text += c < 7 ? G(alphabet[rng() % 6]) : c < 16 ? G(alphabet[6]) : G(alphabet[7 + rng() % 3]);
    }
    _tScanResult result;
    vorsk->ScanDetail(text.c_str(), result, 2);
    const std::vector<_tScanHit>& hits = vorsk->GetHits();
    std::vector<std::string> expected;
    for (size_t k = 0; k < hits.size(); ++k) {
      const size_t hitStart = hits[k].nGbkOffset, hitEnd = hitStart + hits[k].nGbkLength;
      ASSERT_EQ(hits[k].nOffset, hitStart) << "the text is its own normal form";
      size_t nStart = FindSentenceStart(text.c_str(), text.size(), hitStart, 15);
      if (k > 0 && static_cast<size_t>(hits[k - 1].nGbkOffset + hits[k - 1].nGbkLength) > nStart) nStart = hitStart;
      nStart = std::min(nStart, hitStart);
      std::string detail = text.substr(nStart, hitStart - nStart);
      size_t nEnd = FindSentenceEnd(text.c_str(), text.size(), hitEnd, 15);
      if (k + 1 < hits.size() && static_cast<size_t>(hits[k + 1].nGbkOffset) < nEnd) nEnd = hitEnd;
      nEnd = std::max(nEnd, hitEnd);
      if (text.size() > 1024) {
        detail += "<class name=\"c\" weight=1>" + hits[k].sKeyword + "</class>" + text.substr(hitEnd, nEnd - hitEnd);
      } else {
        // Every context shows its hit.
        detail += text.substr(hitStart, nEnd - hitStart);
        EXPECT_NE(detail.find(hits[k].sKeyword), std::string::npos);
      }
      if (!detail.empty() && std::find(expected.begin(), expected.end(), detail) == expected.end()) {
        expected.push_back(detail);
      }
    }
    EXPECT_EQ(result.vecDetail.ToVector(), expected) << U(text) << "\n" << list;
  }
}

// Texts of many hits report their progress to the log only: the caller's standard output stays
// untouched.
TEST_F(VorskTest, LongTextsWriteNothingToStandardOutput) {
  std::string text;
  for (int k = 0; k < 1200; ++k) text += G("足球，");
  testing::internal::CaptureStdout();
  _tScanResult result;
  vorsk->ScanDetail(text.c_str(), result, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(vorsk->GetHits().size(), 1200u);
}

TEST_F(VorskTest, EmptyDictionaryAndEnglishText) {
  CVorskData empty((dir / "none").c_str(), 3);
  CVorsk nothing(&empty);
  _tScanResult result;
  EXPECT_STREQ(nothing.ScanDetail(G("苹果").c_str(), result, 2), "");
  EXPECT_EQ(GetLastErrorMessage(), "Keyword Dictionary is Empty!");
  // A text without Chinese characters is scanned like any other.
  Import("football sport 5\n苹果 水果 3\n");
  EXPECT_STRNE(vorsk->ScanDetail("we like football very much", result, 2), "");
  EXPECT_EQ(vorsk->GetHits().size(), 1u);
  EXPECT_STRNE(vorsk->ScanDetail(G("我们 like football").c_str(), result, 2), "");
}

TEST_F(VorskTest, PinyinPassDropsDeletedKeywords) {
  _tScanResult result;
  ASSERT_STRNE(ScanGbk("我爱钟国", 0, result).c_str(), "");
  testutil::WriteFile(dir / "del.txt", G("中国\n"));
  ASSERT_EQ(data->DeleteUserDict((dir / "del.txt").c_str()), 1);
  _tScanResult after;
  EXPECT_EQ(ScanGbk("我爱钟国", 0, after), "");
  EXPECT_TRUE(after.vecRule.empty());
}

// ---- file scans ----

TEST_F(VorskTest, PerLineScanWritesOneUnitPerHitLine) {
  // Extracted text is UTF-8 and is scanned so with the library in GBK.
  testutil::WriteFile(dir / "in.txt", "今天天气不错\n\n   我们去踢足球\n好东西\n什么也没有\n");
  const std::string out = dir / "in.vk";
  ASSERT_EQ(vorsk->ScanLine((dir / "in.txt").c_str(), out.c_str(), false, 0), 0);
  const std::string units = testutil::Slurp(out);
  // Line 2 hits (illegal), line 3 is legal only, lines 1 and 4 hit nothing.
  std::vector<_tScanResult> records;
  for (size_t pos = 0; pos < units.size();) {
    const size_t end = units.find("\n\n", pos);
    ASSERT_NE(end, std::string::npos);
    _tScanResult r;
    ASSERT_TRUE(r.ReadJson(units.substr(pos, end - pos + 1).c_str()));
    records.push_back(r);
    pos = end + 2;
  }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].line_id, 2);
  EXPECT_EQ(records[1].line_id, 3);
  EXPECT_LT(records[1].legal.scan_val, 0);
  EXPECT_EQ(vorsk->GetHitCount(), 2u);
  EXPECT_EQ(vorsk->GetLineCount(), 4u);

  // Scrambled: every unit XORed from key byte 0.
  const std::string scrambled = dir / "in2.vk";
  ASSERT_EQ(vorsk->ScanLine((dir / "in.txt").c_str(), scrambled.c_str(), true, 0), 0);
  std::string bytes = testutil::Slurp(scrambled);
  ASSERT_EQ(bytes.size(), units.size());
  const size_t first = units.find("\n\n") + 2;
  std::string unit1 = bytes.substr(0, first), unit2 = bytes.substr(first);
  CRKTEncript key(GetResultFileKey());
  key.Encrypt(unit1);
  key.Encrypt(unit2);
  EXPECT_EQ(unit1 + unit2, units);

  // UTF-8 callers get the byte-order mark first.
  UseEncoding(1, false);
  ASSERT_EQ(vorsk->ScanLine((dir / "in.txt").c_str(), out.c_str(), false, 0), 0);
  EXPECT_EQ(testutil::Slurp(out).compare(0, 3, "\xEF\xBB\xBF"), 0);
  VorskLibrary().coding.Close();

  EXPECT_EQ(vorsk->ScanLine((dir / "missing.txt").c_str(), out.c_str(), false, 0), -1);
  EXPECT_EQ(GetLastErrorMessage(), "Cannot read file " + (dir / "missing.txt"));
}

TEST_F(VorskTest, FileScansAnswerPerItem) {
  testutil::WriteFile(dir / "火车.txt", "今天去踢足球\n");
  EXPECT_EQ(U(vorsk->ScanFile((dir / "火车.txt").c_str())), "交通/1#\n交通/1#运动/1#");
  const std::string detail = vorsk->ScanFileDetail((dir / "火车.txt").c_str());
  EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 3);
  EXPECT_EQ(vorsk->GetFileCount(), 2u);
}

TEST_F(VorskTest, StatisticsReportReadByTheFilter) {
  _tScanResult result;
  ScanGbk("火车，火车，足球", 2, result);
  ScanGbk("苹果", 2, result);
  const std::string report = dir / "KeyStat.xls";
  ASSERT_TRUE(vorsk->FreqStat(report.c_str()));
  const std::string text = U(testutil::Slurp(report));
  EXPECT_NE(text.find("规则编号\t关键词\t类别\t权重\t命中次数\n"), std::string::npos);
  EXPECT_NE(text.find("\t火车\t交通\t5\t2\n"), std::string::npos);
  // Keywords by hits: 火车 (2) first.
  EXPECT_LT(text.find("火车\t交通"), text.find("足球\t运动"));
  EXPECT_EQ(StatAnalysis(report.c_str(), (dir / "filtered.txt").c_str(), 4.0f), 2);
  const std::string filtered = U(testutil::Slurp(dir / "filtered.txt"));
  EXPECT_EQ(filtered.rfind("规则编号\t关键词\t类别\t权重\t命中次数\n", 0), 0u);
  // Grouped by class (交通 before 运动 in GBK order), weights with two decimals.
  EXPECT_LT(filtered.find("\t火车\t交通\t5.00\t2\n"), filtered.find("\t足球\t运动\t7.00\t1\n"));

  // An instance that scanned nothing reports zeros, not nan or inf.
  CVorsk idle(data.get());
  ASSERT_TRUE(idle.FreqStat(report.c_str()));
  const std::string idleText = testutil::Slurp(report);
  EXPECT_EQ(idleText.find("nan"), std::string::npos);
  EXPECT_EQ(idleText.find("inf"), std::string::npos);
  EXPECT_FALSE(idle.FreqStat((dir / "no/such/dir/x").c_str()));
  EXPECT_EQ(GetLastErrorMessage(), "Error open  " + (dir / "no/such/dir/x"));

  // Adding an instance: its counts join; adding one to itself changes nothing.
  idle.AddFreqStatfromInstance(vorsk.get());
  idle.AddFreqStatfromInstance(&idle);
  EXPECT_EQ(idle.GetLineCount(), 2u);
  EXPECT_EQ(idle.GetKeyFreq(data->KeyDict()->Find(G("火车").c_str())), 2);
}

}  // namespace

// The keywords that a text holds by their own adjacent characters, and only those: keywords from
// every region of GBK (symbols; GB2312's hanzi; lead bytes 0x81-0xA0; trail bytes 0x40-0xA0 under
// lead bytes 0xAA-0xFE and 0xA8-0xA9, trail bytes 0x5C and 0x7C among them), keywords with blanks
// and punctuation, numbers; GBK callers and UTF-8 callers through the code translator, in every
// scan mode that reads the text directly.
TEST_F(VorskTest, KeywordsMatchWhereTheirOwnCharactersStandTogether) {
  Import(
      "朱镕基 人名 5\n彭珮云 人名 5\n王堃 人名 5\n臺灣 地名 5\n〇〇七 代号 5\n※★ 符号 5\n丂丄 生僻 5\n"
      "乗晐 生僻 5\n[red car] vehicle 5 1\ndrugs crime 5\n年以 虚词 1\n25亿 数目 1\n5亿 数目 1\n"
      "2.5亿 数目 1\nU.S.A 国家 2\n");
  ASSERT_EQ(CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str()), 0);
  struct Case {
    const char* text;
    std::vector<std::string> keys;  // the keywords hit, in text order
  } cases[] = {
      {"会见朱镕基总理", {"朱镕基"}},
      {"彭珮云和王堃到了臺灣", {"彭珮云", "王堃", "臺灣"}},
      {"代号〇〇七，符号※★", {"〇〇七", "※★"}},
      {"字丂丄与乗晐", {"丂丄", "乗晐"}},
      {"a red car here", {"red car"}},
      {"a red \t car here", {"red car"}},
      {"a RED CAR", {"red car"}},
      {"bored cars", {}},
      {"drugs are bad", {"drugs"}},
      {"no drugstore", {}},
      {"去年，以来", {}},
      {"去年以来", {"年以"}},
      {"增长2.5亿元", {"2.5亿"}},
      {"增长２．５亿元", {"2.5亿"}},
      {"增长25亿元", {"25亿"}},
      {"增长125亿元", {}},
      {"the U.S.A team", {"U.S.A"}},  // named as the list writes it
      {"the USA team", {}},
  };
  struct Caller {
    const char* what;
    int encoding;
  };
  for (const Caller& caller : {Caller{"GBK", 0}, Caller{"UTF-8", 1}}) {
    UseEncoding(caller.encoding, caller.encoding != 0);
    for (const Case& c : cases) {
      for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(std::string(caller.what) + " mode " + std::to_string(mode) + ": " + c.text);
        const std::string input = caller.encoding == 0 ? G(c.text) : std::string(c.text);
        _tScanResult result;
        vorsk->ScanDetail(input.c_str(), result, mode);
        std::vector<std::string> keys;
        for (const _tScanHit& hit : vorsk->GetHits()) {
          if (hit.nPass == 0) keys.push_back(U(hit.sKeyword));
        }
        EXPECT_EQ(keys, c.keys);
        for (const _tScanHit& hit : vorsk->GetHits()) {
          // Each hit names its own characters in the caller's text.
          EXPECT_LE(hit.nOffset + hit.nLength, input.size());
        }
      }
    }
  }
  VorskLibrary().coding.Close();
  CodeTrans_Destroy();
}

// Complex rules weigh on every text, beside plain hits: a rule hit carries its class, rule text and
// keys, and a text with more hits never scores lower.
TEST_F(VorskTest, RulesCountBesidePlainHits) {
  Import("篮球 运动 -1\n比赛 运动 -1\n足球 运动 7\n篮球+比赛 赛事 4\n-足球+比赛 非足球 2\n");
  struct Case {
    const char* text;
    std::vector<std::string> rules;
    std::vector<std::string> classes;
  } cases[] = {
      {"篮球比赛开始了", {"篮球+比赛", "-足球+比赛"}, {"赛事", "非足球"}},
      {"篮球比赛和足球", {"足球", "篮球+比赛"}, {"运动", "赛事"}},
      {"足球比赛", {"足球"}, {"运动"}},
  };
  double fLast = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    _tScanResult result;
    ASSERT_STRNE(ScanGbk(c.text, 2, result).c_str(), "");
    EXPECT_EQ(Rules(result), c.rules);
    std::vector<std::string> classes;
    for (const _stTermFreq& entry : result.illegal.vecClass) classes.push_back(U(entry.word));
    EXPECT_EQ(classes, c.classes);
  }
  // The rule's keys come with it.
  _tScanResult rule;
  ScanGbk("篮球比赛开始了", 2, rule);
  std::vector<std::string> keys;
  for (std::string_view k : rule.illegal.vecKey) keys.push_back(U(std::string(k)));
  EXPECT_EQ(keys, (std::vector<std::string>{"篮球", "比赛"}));
  // More hits never score lower: adding a plain hit to a text that satisfies a rule.
  for (const char* text : {"篮球比赛", "篮球比赛足球"}) {
    _tScanResult result;
    ScanGbk(text, 2, result);
    result.WriteJson(keys.emplace_back());
    EXPECT_GE(result.illegal.scan_val, fLast) << text;
    fLast = result.illegal.scan_val;
  }
}

// Mode 0 runs the glyph pass wherever the text has variant forms, also beside direct hits, and
// counts a place once.
TEST_F(VorskTest, GlyphVariantsBesideDirectHits) {
  _tScanResult result;
  ScanGbk("我爱吃苹果，坐火車去看足球", 0, result);
  EXPECT_EQ(Rules(result), (std::vector<std::string>{"苹果", "足球", "[形变]火车-->火車"}));
  std::vector<int> passes;
  for (const _tScanHit& hit : vorsk->GetHits()) passes.push_back(hit.nPass);
  EXPECT_EQ(passes, (std::vector<int>{0, 1, 0}));  // in text order
  // A variant form at the text's start, at its very end, and after a one-byte character.
  for (const char* text : {"火車和苹果", "苹果和火車", "苹果a火車"}) {
    _tScanResult placed;
    ScanGbk(text, 0, placed);
    EXPECT_EQ(Rules(placed), (std::vector<std::string>{"苹果", "[形变]火车-->火車"})) << text;
  }
  // A text without variant forms: the direct hits alone, each place once.
  ScanGbk("苹果和苹果", 0, result);
  EXPECT_EQ(vorsk->GetHits().size(), 2u);
  // A keyword written in traditional characters is found directly; the place is not counted again.
  Import("臺灣 地名 5\n台湾 地名 5\n");
  _tScanResult twice;
  ScanGbk("去臺灣", 0, twice);
  EXPECT_EQ(vorsk->GetHits().size(), 1u);
  EXPECT_EQ(twice.illegal.hit_count, 1);
}

// BIG5 callers get the rule prefixes whole: BIG5 has no simplified 变.
TEST_F(VorskTest, RulePrefixesSurviveBig5Answers) {
  ASSERT_EQ(CodeTrans_Initialize((DataDir() + "/CodeTrans.model").c_str()), 0);
  UseEncoding(2, true);
  _tScanResult result;
  const std::string answer = vorsk->ScanDetail(testutil::Iconv("坐火車去北京", "UTF-8", "BIG5").c_str(), result, 0);
  EXPECT_NE(answer.find(testutil::Iconv("[形變]", "UTF-8", "BIG5")), std::string::npos) << answer;
  _tScanResult sound;
  const std::string homophone = vorsk->ScanDetail(testutil::Iconv("我愛鐘國", "UTF-8", "BIG5").c_str(), sound, 0);
  EXPECT_NE(homophone.find(testutil::Iconv("[音變]", "UTF-8", "BIG5")), std::string::npos) << homophone;
  VorskLibrary().coding.Close();
  CodeTrans_Destroy();
}

// The pinyin pass in mode 0, beside direct hits: evasions by homophone and by written pinyin are
// found, spellings never run across digits or punctuation.
TEST_F(VorskTest, SoundVariantsInTheDefaultModeOnlyWhereNothingElseHit) {
  struct Case {
    const char* text;
    std::vector<std::string> rules;
  } cases[] = {
      {"我爱钟国", {"[音变]中国-->钟国"}},
      {"我爱zhong guo", {"[音变]中国-->zhong guo"}},
      {"我爱吃苹果，我爱钟国", {"苹果"}},
      {"我爱吃苹果，种1国", {"苹果"}},
      {"种1国", {}},
      {"种，国", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    _tScanResult result;
    ScanGbk(c.text, 0, result);
    EXPECT_EQ(Rules(result), c.rules);
  }
}
