// Scan records, their JSON line, and the result and statistics filters.
#include "ScanResult.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "ScanFilter.h"
#include "ScannerTestUtil.h"
#include "base/Globals.h"

using scannertest::TempDir;
using testutil::G;

namespace {

_tScanResult Fixture() {
  _tScanResult r;
  r.org_file = "a.zip";
  r.filename = "b.txt";
  r.line_id = 2;
  r.illegal.scan_val = 10.0 / 3;
  r.illegal.hit_count = 2;
  r.illegal.AddClass(G("水果"), 1);
  r.illegal.AddClass(G("水果"), 1);
  r.illegal.AddKey(G("苹果"));
  r.legal.scan_val = -0.25;
  r.legal.hit_count = 1;
  r.legal.AddClass("ok", 1);
  r.AddRule(G("苹果"));
  std::string detail = "x\ty\r\nz";
  r.AddDetail(detail);
  return r;
}

// What jsoncpp's own compact writer makes of the line read back (members by name, doubles with 17
// significant digits, strings raw, a line feed at the end).
std::string JsoncppLine(const std::string& line) {
  Json::Value root;
  Json::CharReaderBuilder reading;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(reading.newCharReader());
  if (!reader->parse(line.data(), line.data() + line.size(), &root, &errors)) return "unreadable: " + errors;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  builder["precision"] = 17;
  return Json::writeString(builder, root) + "\n";
}

// Records made from a fixed seed (std::mt19937_64's sequence is fixed by the standard; each draw
// is a statement of its own, so no compiler's order of evaluation changes the records): texts of
// GBK characters (some with a trail byte 0x5C), cut characters, quotes, backslashes and control
// bytes; numbers of every size and sign; lists empty, short and repeated.
std::vector<_tScanResult> SampleRecords() {
  std::mt19937_64 rng(2026);
  const std::string pieces[] = {"a",        "\"",       "\\",       "\n",       "\x01",     "\x7f",    "/",
                                "\xC6\xBB", "\xB9\xFB", "\x81\x5C", "\x95\x5C", "\x80",     "\xFF",    "\xB0",
                                "\t",       "x y",      "abcdefgh", "\x1f",     "\r",       "\xD6\xD0\xB9\xFA"};
  auto text = [&] {
    std::string s;
    const uint64_t nLimit = rng() % 4 == 0 ? 30 : 5;
    for (int n = static_cast<int>(rng() % nLimit); n > 0; --n) s += pieces[rng() % 20];
    return s;
  };
  const double values[] = {0,   -0.25, 1e-7, 10.0 / 3, 1e21, 123456789012.0, -7,    -0.0, 42,
                           1e15, 0.1,   0.3,  2.0 / 3, 1e-4, 99.999999999999986, 1e300, -1e-300};
  std::vector<_tScanResult> records(1);  // the empty record first
  for (int round = 0; round < 120; ++round) {
    _tScanResult r;
    r.filename = text();
    r.org_file = text();
    r.line_id = static_cast<int>(rng() % 100) - 5;
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) r.AddRule(text());
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) {
      std::string d = text();
      r.AddDetail(d);
    }
    for (_tScanResultBasic* side : {&r.illegal, &r.legal}) {
      const double v = values[rng() % 17];
      if (rng() % 3 == 0) {
        const double mantissa = static_cast<double>(rng() >> 11);
        side->scan_val = std::ldexp(mantissa, static_cast<int>(rng() % 120) - 100);
      } else {
        side->scan_val = v;
      }
      side->hit_count = static_cast<int>(rng() % 9);
      for (int n = static_cast<int>(rng() % 3); n > 0; --n) {
        const std::string sClass = text();
        side->AddClass(sClass, static_cast<int>(rng() % 5));
      }
      for (int n = static_cast<int>(rng() % 3); n > 0; --n) side->AddKey(text());
    }
    if (rng() % 3 == 0) r.illegal.vecKey = r.vecRule;
    if (rng() % 3 == 0) r.legal.vecKey = r.illegal.vecKey;
    records.push_back(std::move(r));
  }
  return records;
}

TEST(ScanResult, JsonLineLayout) {
  _tScanResult empty;
  std::string line;
  // No rule: "Rules":null; no detail, class or key: those members are left out.
  // Members in ascending byte order (capitals first); no rule: "Rules":null.
  EXPECT_EQ(std::string(empty.WriteJson(line)),
            "{\"Rules\":null,\"filename\":\"\",\"illegal\":{\"hit_count\":0,\"scan_val\":0.0},"
            "\"legal\":{\"hit_count\":0,\"scan_val\":0.0},\"line_id\":0,\"org_file\":\"\",\"score\":0.0}\n");
  EXPECT_EQ(line.find("Details"), std::string::npos);
  EXPECT_EQ(line.find("classes"), std::string::npos);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

  _tScanResult r = Fixture();
  r.WriteJson(line);
  EXPECT_EQ(line.rfind("{\"Details\":[\"x y  z\"],\"Rules\":[\"" + G("苹果") + "\"],\"filename\":\"b.txt\",", 0), 0u);
  // The line is JSON for an outside reader; the score is illegal + 2 x legal.
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  ASSERT_TRUE(reader->parse(line.data(), line.data() + line.size(), &root, &errors));
  EXPECT_DOUBLE_EQ(root["score"].asDouble(), 10.0 / 3 - 0.5);
  EXPECT_EQ(root["illegal"]["classes"][0]["freq"].asInt(), 2);
}

// The line is what jsoncpp's own compact writer makes of it, for the sample records.
TEST(ScanResult, JsonLineEqualsJsoncppWriter) {
  std::string line;
  for (_tScanResult& r : SampleRecords()) {
    r.WriteJson(line);
    ASSERT_EQ(line, JsoncppLine(line));
  }
}

// The lines of the sample records are byte for byte those kept from an earlier build
// (tests/fixtures/scanner/scan_records.jsonl): answers and ".vk" result files stay as they were.
// Each record has two lines there: its line for byte readers, then its line for readers of
// double-byte text.
TEST(ScanResult, JsonLinesEqualTheKeptOutput) {
  std::string lines;
  std::string line;
  for (_tScanResult& r : SampleRecords()) {
    lines += r.WriteJson(line);
    lines += r.WriteJson(line, true);
  }
  const std::string kept = testutil::Slurp(testutil::Fixture("scanner/scan_records.jsonl"));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(lines.size(), kept.size());
  // Line by line, so that a difference names its record.
  size_t nPos = 0;
  size_t nKept = 0;
  for (int n = 0; nPos < lines.size() && nKept < kept.size(); ++n) {
    const size_t nEnd = lines.find('\n', nPos);
    const size_t nKeptEnd = kept.find('\n', nKept);
    ASSERT_EQ(lines.substr(nPos, nEnd - nPos), kept.substr(nKept, nKeptEnd - nKept)) << "line " << n + 1;
    nPos = nEnd + 1;
    nKept = nKeptEnd + 1;
  }
  EXPECT_EQ(lines, kept);
}

// Numbers as jsoncpp writes them ("%.17g"): random values of every size, sums of keyword values,
// and binary fractions whose decimal digits run past 17 (among them ties at the 17th digit).
TEST(ScanResult, JsonNumbersEqualJsoncppWriter) {
  std::mt19937_64 rng(17);
  std::vector<double> values;
  for (int k = 0; k < 3000; ++k) {
    values.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 100));
    values.push_back(static_cast<double>(rng() % 100000) / 6.0 * (rng() % 2 == 0 ? 0.1 : 1.0));
  }
  for (int k = 1; k < 80; ++k) {
    for (int a = 1; a < 60; a += 2) values.push_back(std::ldexp(a * 12345.0 + 1, -k));
  }
  for (double v : {1e-4, 9.9999999999999991e-05, 0.0001000000000000001, 99.999999999999986, 999999999999999.88,
                   1e15 - 0.5, 0.1, 0.3, 2.0 / 3, -1.0 / 3, 12.833333333333334}) {
    values.push_back(v);
  }
  for (double v : values) {
    for (double sign : {1.0, -1.0}) {
      _tScanResult r;
      r.illegal.scan_val = sign * v;
      r.legal.scan_val = v / 7;
      std::string line;
      r.WriteJson(line);
      ASSERT_EQ(line, JsoncppLine(line)) << v;
    }
  }
}

// For readers of GBK text, a string's bytes from 0x80 up go out as whole two-byte characters, or
// as '?' where they start none; the rest is escaped as usual. Random byte strings (fixed seed),
// long and short, against that rule written out byte by byte.
TEST(ScanResult, DoubleByteStringsFollowTheCharacterRule) {
  auto reference = [](const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        const unsigned char t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c == 0x80 || c == 0xFF || t < 0x40 || t == 0x7F || t == 0xFF) {
          out += '?';
        } else {
          out += s.substr(i, 2);
          ++i;
        }
      } else if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        const char* named = c == '\b' ? "\\b" : c == '\f' ? "\\f" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += named != nullptr ? named : buf;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out + "\"";
  };
  const unsigned char pieces[] = {0x80, 0xFF, 0x81, 0x40, 0x7F, 0xB0, 0xA1, 0x5C, '"', '\n', 0x01, 'a', ' '};
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    std::string s;
    for (int n = static_cast<int>(rng() % (round % 2 == 0 ? 6 : 60)); n > 0; --n) {
      // Mostly whole characters and plain letters, so that long plain runs occur.
      const unsigned kind = rng() % 4;
      if (kind == 0) {
        s += static_cast<char>(pieces[rng() % sizeof pieces]);
      } else if (kind == 1) {
        s += "abcdefgh";
      } else {
        s += G("苹果中国");
      }
    }
    _tScanResult r;
    r.filename = s;
    r.vecDetail.push_back(s);
    std::string line;
    r.WriteJson(line, true);
    const std::string expected = "{\"Details\":[" + reference(s) + "],\"Rules\":null,\"filename\":" + reference(s) +
                                 ",\"illegal\":{\"hit_count\":0,\"scan_val\":0.0},\"legal\":{\"hit_count\":0,"
                                 "\"scan_val\":0.0},\"line_id\":0,\"org_file\":\"\",\"score\":0.0}\n";
    ASSERT_EQ(line, expected) << round;
  }
}

TEST(ScanResult, ReadBackGivesTheSameRecord) {
  _tScanResult r = Fixture();
  std::string line;
  r.WriteJson(line);
  _tScanResult back;
  ASSERT_TRUE(back.ReadJson(line.c_str()));
  std::string again;
  back.WriteJson(again);
  EXPECT_EQ(again, line);
  EXPECT_EQ(back.illegal.scan_val, r.illegal.scan_val);  // fractions kept exactly
  EXPECT_EQ(back.vecDetail, r.vecDetail);

  _tScanResult bad;
  bad.filename = "kept?";
  EXPECT_FALSE(bad.ReadJson("{\"Rules\":"));
  EXPECT_EQ(GetLastErrorMessage(), "Read Record Infor Error!");
  EXPECT_TRUE(bad.filename.empty());
}

// Every field of two records, the numbers bit for bit.
void ExpectSameRecord(const _tScanResult& a, const _tScanResult& b, const std::string& line) {
  SCOPED_TRACE(line);
  EXPECT_EQ(a.filename, b.filename);
  EXPECT_EQ(a.org_file, b.org_file);
  EXPECT_EQ(a.line_id, b.line_id);
  EXPECT_EQ(std::memcmp(&a.score, &b.score, sizeof a.score), 0) << a.score << " " << b.score;
  EXPECT_EQ(a.vecRule, b.vecRule);
  EXPECT_EQ(a.vecDetail, b.vecDetail);
  const _tScanResultBasic* sa[2] = {&a.illegal, &a.legal};
  const _tScanResultBasic* sb[2] = {&b.illegal, &b.legal};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(std::memcmp(&sa[k]->scan_val, &sb[k]->scan_val, sizeof(double)), 0)
        << sa[k]->scan_val << " " << sb[k]->scan_val;
    EXPECT_EQ(sa[k]->hit_count, sb[k]->hit_count);
    EXPECT_EQ(sa[k]->vecKey, sb[k]->vecKey);
    ASSERT_EQ(sa[k]->vecClass.size(), sb[k]->vecClass.size());
    for (size_t i = 0; i < sa[k]->vecClass.size(); ++i) {
      EXPECT_EQ(sa[k]->vecClass[i].word, sb[k]->vecClass[i].word);
      EXPECT_EQ(sa[k]->vecClass[i].freq, sb[k]->vecClass[i].freq);
    }
  }
}

// The record a line gives through a jsoncpp tree, as the library read every line before.
_tScanResult ThroughJsoncpp(const std::string& line) {
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  _tScanResult r;
  EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &root, &errors)) << line;
  r.ReadJson(root);
  return r;
}

TEST(ScanResult, ReadJsonGivesWhatTheJsoncppTreeGives) {
  std::vector<std::string> lines;
  for (_tScanResult& r : SampleRecords()) {
    std::string line;
    r.WriteJson(line);
    line.pop_back();
    lines.push_back(line);
  }
  const std::string side = R"({"classes":[{"freq":2,"word":"c1"}],"hit_count":2,"keys":["k"],"scan_val":1.5})";
  // Lines of other writers: members in another order, escapes, numbers and members the library
  // never writes, blanks and text after the object.
  const std::string others[] = {
      R"({"score":3.0,"org_file":"o","line_id":7,"legal":)" + side + R"(,"illegal":)" + side +
          R"(,"filename":"f","Rules":["r"],"Details":["d"]})",
      R"({"filename":"\u00e9\u4e2d\/\"\\\b\f\n\r\t","Rules":null})",
      R"({"filename":"\ud83d\ude00 pair","Rules":null})",
      R"({"filename":"a","line_id":-0,"score":-0.0})",
      R"({"filename":"a","line_id":1.0,"score":1e2})",
      R"({"filename":"a","line_id":2147483648,"score":5e-324})",
      R"({"filename":"a","line_id":-2147483648,"score":-1.7976931348623157e308})",
      R"({"filename":"a","line_id":"7","score":"1"})",
      R"({"filename":"a","score":123456789012345678901234567890})",
      R"({"filename":"a","illegal":null,"legal":{"classes":[1,{"word":"w"}],"keys":[1,"k"]}})",
      R"({"filename":"a","Rules":["r",null],"Details":null})",
      R"({"filename":"a","extra":{"x":[1,2]},"score":2.5})",
      R"({"filename":"a","filename":"b"})",
      R"({"filename":"a","illegal":{"hit_count":1,"hit_count":2}})",
      R"( { "filename" : "a" , "score" : 2.5 } )",
      R"({"filename":"a"} trailing)",
      R"({"filename":"a",/* note */"score":1.0})",
      R"({})",
  };
  for (const std::string& line : others) lines.push_back(line);
  for (const std::string& line : lines) {
    _tScanResult direct;
    direct.filename = "stale";
    ASSERT_TRUE(direct.ReadJson(line.c_str())) << line;
    ExpectSameRecord(direct, ThroughJsoncpp(line), line);
  }
}

TEST(ScanResult, ClassStringsOrderAndLists) {
  _tScanResultBasic side;
  std::string s;
  EXPECT_STREQ(side.GetClassStr(s), "");
  side.AddClass("A", 2);
  EXPECT_STREQ(side.GetClassStr(s), "A/2");
  EXPECT_FALSE(side.AddClass("A", 0));
  EXPECT_TRUE(side.AddClass("B", 1));
  side.AddClass("C", 3);
  // Every class keeps its count, the last one too.
  EXPECT_STREQ(side.GetClassStr(s), "A/2#B/1#C/3");
  EXPECT_TRUE(side.AddKey("k"));
  EXPECT_FALSE(side.AddKey("k"));

  _tScanResult a, b, c;
  a.score = 2;
  b.score = 1;
  c.score = 1;
  c.illegal.scan_val = 5;
  std::vector<_tScanResult> v = {b, a, c};
  std::stable_sort(v.begin(), v.end());
  EXPECT_EQ(v[0].score, 2);
  EXPECT_EQ(v[1].illegal.scan_val, 5);

  _tScanResult r;
  EXPECT_FALSE(r.AddRule(""));
  EXPECT_TRUE(r.AddRule("x"));
  EXPECT_FALSE(r.AddRule("x"));
  std::string empty;
  r.AddDetail(empty);
  EXPECT_TRUE(r.vecDetail.empty());
  r.filename = "f";
  r.reset();
  EXPECT_EQ(r.filename, "f");
  EXPECT_TRUE(r.vecRule.empty());
}

class ScanFilterTest : public ::testing::Test {
 protected:
  std::string Report(const std::string& rows) {
    testutil::WriteFile(dir / "stat.xls", G("测试时间:\tnow\n\n规则编号\t关键词\t类别\t权重\t命中次数\n" + rows));
    return dir / "stat.xls";
  }
  TempDir dir;
};

TEST_F(ScanFilterTest, StatisticsRowsByThresholdAndClass) {
  const std::string in = Report("1\t苹果\t水果\t3\t5\n2\t香蕉\t水果\t3\t9\n3\t火车\t交通\t-2\t1\n4\t足球\t运动\t7\t2\n5\t残");
  const std::string out = dir / "out.txt";
  EXPECT_EQ(StatAnalysis(in.c_str(), out.c_str(), 0), 3);
  const std::string text = testutil::Iconv(testutil::Slurp(out), "CP936", "UTF-8");
  EXPECT_EQ(text,
            "规则编号\t关键词\t类别\t权重\t命中次数\n"
            "2\t香蕉\t水果\t3.00\t9\n1\t苹果\t水果\t3.00\t5\n4\t足球\t运动\t7.00\t2\n");
  EXPECT_EQ(StatAnalysis(in.c_str(), out.c_str(), 2.5f), 3);
  EXPECT_EQ(StatAnalysis(in.c_str(), out.c_str(), 5), 1);

  testutil::WriteFile(dir / "none.txt", "no header\n");
  EXPECT_EQ(StatAnalysis((dir / "none.txt").c_str(), out.c_str(), 0), 0);
  EXPECT_EQ(GetLastErrorMessage(), "Cannot find valid data in " + (dir / "none.txt"));
  EXPECT_EQ(StatAnalysis((dir / "missing").c_str(), out.c_str(), 0), 0);
  EXPECT_EQ(GetLastErrorMessage(), "Failed open file " + (dir / "missing"));
  // A file that ends right at the header word.
  testutil::WriteFile(dir / "cut.txt", G("命中次数"));
  EXPECT_EQ(StatAnalysis((dir / "cut.txt").c_str(), out.c_str(), 0), 0);
  EXPECT_EQ(StatAnalysis(in.c_str(), (dir / "no/dir/out").c_str(), 0), 0);
}

TEST_F(ScanFilterTest, ResultRecordsByScore) {
  const std::string in = dir / "res.txt";
  testutil::WriteFile(in,
                      "\xEF\xBB\xBF###,a.txt,3,2.5,kw,B,line one\r\n"
                      "###,b.txt,1,9,kw,A,line two\n"
                      "###,c.txt,1,9,kw,A\n"
                      "###,d.txt,7,0.5,k2,A,last line  \t\n");
  const std::string out = dir / "out.txt";
  EXPECT_EQ(ResultAnalysis(in.c_str(), out.c_str(), 1), 2);
  const std::string text = testutil::Slurp(out);
  EXPECT_EQ(text, "\xEF\xBB\xBF###,b.txt,1,9.00,kw,A,line two\n###,a.txt,3,2.50,kw,B,line one\n");
  EXPECT_EQ(ResultAnalysis(in.c_str(), out.c_str(), 0), 3);
  // Filtering its own output again gives the same bytes.
  const std::string first = testutil::Slurp(out);
  const std::string out2 = dir / "out2.txt";
  EXPECT_EQ(ResultAnalysis(out.c_str(), out2.c_str(), 0), 3);
  EXPECT_EQ(testutil::Slurp(out2), first);

  testutil::WriteFile(dir / "end.txt", "###");
  EXPECT_EQ(ResultAnalysis((dir / "end.txt").c_str(), out.c_str(), 0), 0);
}

}  // namespace
