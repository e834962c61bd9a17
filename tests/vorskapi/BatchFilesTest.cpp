// The directory scan's rows of Result.xls, and the records it keeps as it writes them instead of
// reading its result files back: a record counts as coming back only when reading its line gives
// the table row and the order it would have from the file, whatever the writer of the line does to
// its characters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BatchFiles.h"
#include "ScanResult.h"
#include "base/IconvConvert.h"

namespace {

using LineWriter = std::function<std::string(_tScanResult&)>;

// The line as a GBK caller's result file holds it.
std::string GbkLine(_tScanResult& record) {
  std::string line;
  record.WriteJson(line, true);
  return line + "\n";
}

// The line as a UTF-8 caller's result file holds it: converted, after the byte-order mark.
std::string Utf8Line(_tScanResult& record) {
  std::string line;
  record.WriteJson(line, true);
  std::string utf8;
  if (!ConvertCodeSet(line, "GBK", "UTF-8", utf8)) utf8 = line;
  return "\xEF\xBB\xBF" + utf8 + "\n";
}

// A writer that gives one character back as another (中 as 国).
std::string SwappingLine(_tScanResult& record) {
  std::string line = Utf8Line(record);
  for (size_t at = line.find("\xE4\xB8\xAD"); at != std::string::npos; at = line.find("\xE4\xB8\xAD", at)) {
    line.replace(at, 3, "\xE5\x9B\xBD");
  }
  return line;
}

_tScanResult Record(const std::string& sDetail) {
  _tScanResult r;
  r.org_file = "/data/arc.zip";
  r.filename = "/data/arc.zip!/inner/\xD0\xC2\xCE\xC5.txt";  // 新闻
  r.line_id = 3;
  r.illegal.scan_val = 7.5;
  r.illegal.hit_count = 2;
  r.illegal.AddClass("\xBE\xAD\xBC\xC3", 2);  // 经济
  r.illegal.AddKey("\xB1\xA8\xB8\xE6");      // 报告
  r.legal.scan_val = -1.25;
  r.legal.hit_count = 1;
  r.legal.AddClass("\xC3\xF1\xC9\xFA", 1);  // 民生
  r.legal.AddKey("red car");
  r.AddRule("a+b");
  std::string sText = sDetail;
  r.AddDetail(sText);
  return r;
}

struct CharsetCase {
  const char* sName;
  std::function<void(_tScanResult&)> change;
  bool bUtf8Back;  // comes back through the UTF-8 writer
  bool bSwapBack;  // through the writer that swaps 中
  bool bGbkBack;   // through the GBK writer
};

class ResultCharsetCases : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(ResultCharsetCases, KeptOnlyWhereTheFileGivesTheSameRow) {
  const CharsetCase& c = GetParam();
  struct Writer {
    LineWriter write;
    bool bUtf8;
    bool bExpected;
  };
  for (const Writer& w : {Writer{Utf8Line, true, c.bUtf8Back}, Writer{SwappingLine, true, c.bSwapBack},
                          Writer{GbkLine, false, c.bGbkBack}}) {
    SCOPED_TRACE(w.bUtf8 ? "UTF-8" : "GBK");
    CResultCharset charset;
    charset.Probe(w.write, w.bUtf8);
    _tScanResult record = Record("\xD6\xD0\xB9\xFA\xBE\xAD\xBC\xC3 report");  // 中国经济
    c.change(record);
    const std::string line = w.write(record);  // sets the score
    std::vector<_tScanResult> back;
    ParseResultText(line, w.bUtf8, back);
    const bool bSame = back.size() == 1 && ResultRow(1, back[0]) == ResultRow(1, record) &&
                       back[0].line_id == record.line_id && std::signbit(back[0].score) == std::signbit(record.score);
    EXPECT_EQ(charset.ComesBack(record), w.bExpected);
    if (charset.ComesBack(record)) {
      EXPECT_TRUE(bSame) << line;
    }
  }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Records, ResultCharsetCases,
    ::testing::Values(
        CharsetCase{"Plain", [](_tScanResult&) {}, true, false, true},
        CharsetCase{"AsciiOnly",
                    [](_tScanResult& r) {
                      r = _tScanResult();
                      r.filename = "a/b.txt";
                      r.illegal.scan_val = 3;
                      r.illegal.hit_count = 1;
                      r.illegal.AddKey("drugs");
                      std::string d = "drugs are \"bad\" \\ here";
                      r.AddDetail(d);
                    },
                    true, true, true},
        CharsetCase{"BeyondGb2312Rows", [](_tScanResult& r) { r.illegal.AddKey("\xD6\xEC\xE9\x46\xBB\xF9"); },  // 朱镕基
                    true, false, true},
        CharsetCase{"TrailBackslash", [](_tScanResult& r) { r.illegal.AddKey("\x81\x5C"); }, true, false, true},
        CharsetCase{"LoneLeadByte", [](_tScanResult& r) { r.filename += "\xB1"; }, false, false, false},
        CharsetCase{"LeadBeforeAscii", [](_tScanResult& r) { r.org_file += "\xB1\x30"; }, false, false, false},
        CharsetCase{"NulInText", [](_tScanResult& r) { r.filename += std::string(1, '\0') + "x"; }, false, false, false},
        CharsetCase{"ControlCharacter", [](_tScanResult& r) { r.filename += "\x01"; }, true, false, true},
        CharsetCase{"NoFileName", [](_tScanResult& r) { r.filename.clear(); }, false, false, false},
        CharsetCase{"ValueNotANumber", [](_tScanResult& r) { r.illegal.scan_val = kNan; }, false, false, false},
        CharsetCase{"ValueBelowNormal", [](_tScanResult& r) { r.legal.scan_val = -1e-310; }, false, false, false},
        CharsetCase{"NegativeZero", [](_tScanResult& r) { r.legal.scan_val = -0.0; }, true, false, true},
        CharsetCase{"SwappedCharacterGone",
                    [](_tScanResult& r) {
                      r.vecDetail.clear();
                      std::string d = "\xB9\xFA\xBC\xD2";  // 国家
                      r.AddDetail(d);
                    },
                    true, true, true}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.sName); });

// A writer whose lines cannot be read back keeps nothing.
TEST(ResultCharset, UnreadableWriterKeepsNothing) {
  CResultCharset charset;
  charset.Probe([](_tScanResult&) { return std::string("not json\n"); }, true);
  _tScanResult record = Record("x");
  record.filename = "a.txt";
  EXPECT_FALSE(charset.ComesBack(record));
  EXPECT_FALSE(CResultCharset().ComesBack(record)) << "nothing comes back before a probe";
}

// Rows of Result.xls: rank, values with two decimals, texts in double quotes (inner quotes
// doubled), lists joined by "#" without marks for empty items, the file's own name where no
// outermost file is known.
TEST(ResultRow, FieldsQuotedAndJoined) {
  _tScanResult r;
  r.filename = "say \"hi\".txt";
  r.illegal.scan_val = 2.005;
  r.legal.scan_val = -1.5;
  r.score = -0.996;
  r.illegal.AddClass("c\"1", 2);
  r.illegal.AddClass("", 1);
  r.illegal.AddClass("c2", 1);
  r.illegal.vecKey.push_back("a");
  r.illegal.vecKey.push_back("");
  r.illegal.vecKey.push_back("b\"");
  r.legal.vecKey.push_back("x");
  r.vecDetail.push_back("one");
  r.vecDetail.push_back("two \"2\"");
  const std::string row = ResultRow(12, r);
  EXPECT_EQ(row, "12\t-1.00\t\"say \"\"hi\"\".txt\"\t2.00\t\"c\"\"1/2#c2/1\"\t\"a#b\"\"\"\t-1.50\t\"\"\t\"x\"\t"
                 "\"one#two \"\"2\"\"\"\t\"say \"\"hi\"\".txt\"\n");
  std::string appended = "before\n";
  AppendResultRow(appended, 12, r);
  EXPECT_EQ(appended, "before\n" + row);
  r.org_file = "arc.zip";
  const std::string withOrg = ResultRow(1, r);
  EXPECT_EQ(withOrg.substr(withOrg.rfind('\t')), "\t\"arc.zip\"\n");
}

}  // namespace
