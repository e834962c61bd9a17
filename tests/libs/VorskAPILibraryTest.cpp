// The keyword-scan library as a client sees it: loaded with dlopen, started on the build's data in
// GBK, UTF-8 and with detection, a keyword list imported, every export called on the sample news
// text; the handle table; directory scans (one thread against eight, a scan killed half-way and
// resumed), the merge and the descrambling of scrambled result files.
#include <gtest/gtest.h>
#include <json/json.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LibHarness.h"
#include "TestUtil.h"
#include "VorskAPI.h"

namespace {

namespace fs = std::filesystem;
using testutil::G;

struct VorskApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, VK_Init);
  LIBTEST_FN(Exit, VK_Exit);
  LIBTEST_FN(NewInstance, VK_NewInstance);
  LIBTEST_FN(DeleteInstance, VK_DeleteInstance);
  LIBTEST_FN(ImportUserDict, VK_ImportUserDict);
  LIBTEST_FN(DeleteUserDict, VK_DeleteUserDict);
  LIBTEST_FN(ExportDict, VK_ExportDict);
  LIBTEST_FN(Scan, VK_Scan);
  LIBTEST_FN(ScanDetail, VK_ScanDetail);
  LIBTEST_FN(ScanLine, VK_ScanLine);
  LIBTEST_FN(ScanFile, VK_ScanFile);
  LIBTEST_FN(ScanFileDetail, VK_ScanFileDetail);
  LIBTEST_FN(ScanStat, VK_ScanStat);
  LIBTEST_FN(ScanAddStat, VK_ScanAddStat);
  LIBTEST_FN(StatResultFilter, VK_StatResultFilter);
  LIBTEST_FN(ScanResultFilter, VK_ScanResultFilter);
  LIBTEST_FN(ScanDir, VK_ScanDir);
  LIBTEST_FN(MergeResult, VK_MergeResult);
  LIBTEST_FN(Decrypt, VK_Decrypt);
  LIBTEST_FN(GetLastErrorMsg, VK_GetLastErrorMsg);
};

std::string Std(const char* s) { return s != nullptr ? s : "(null)"; }

// The keyword list (UTF-8): keyword, class, weight, pinyin flag; a rule; a keyword with a second,
// legal (negative) class: a keyword counts when its first class weighs more than 0.
const char kKeywords[] =
    "经济 经济类 5 1\n"
    "报告 文件 3 0\n"
    "教育 社会 2 0\n"
    "粮食 农业 2 0\n"
    "粮食 民生 -2 0\n"
    "幻灯片 文件 2 0\n"
    "苹果 水果 3 0\n"
    "农民+增收 农村 4\n";

class VorskLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("VorskAPI"));
    start_ = libtest::StartDir();
  }
  void TearDown() override {
    if (api_.get() && api_->Exit) api_->Exit();
  }
  // Starts the library and imports the keyword list (in the encoding's text form) into filter 0.
  void StartWithKeywords(int nEncode, bool bUtf8List) {
    ASSERT_EQ(api_->Init(start_.c_str(), nEncode, ""), 1) << Std(api_->GetLastErrorMsg());
    const std::string list = fs::absolute("keywords.txt").string();
    ASSERT_TRUE(testutil::WriteFile(list, bUtf8List ? std::string(kKeywords) : G(kKeywords)));
    ASSERT_EQ(api_->ImportUserDict(list.c_str(), true, false, 0), 8) << Std(api_->GetLastErrorMsg());
  }
  // Scans every file below tree again through the single-file call, into the folder disk, and
  // merges what the merge reads from the disk there into its Result.xls.
  void MergeFromTheDisk(const std::string& tree, const std::string& disk, int bEncript) {
    fs::create_directories(disk);
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      if (!entry.is_regular_file()) continue;
      const std::string vk = disk + "/" + std::to_string(n++) + ".vk";
      ASSERT_EQ(api_->ScanLine(entry.path().c_str(), vk.c_str(), 0, bEncript, 0), 0) << entry.path();
    }
    ASSERT_GT(api_->MergeResult(disk.c_str()), 0);
  }
  libtest::Client<VorskApi> api_;
  std::string start_;
};

Json::Value ParseJson(const std::string& s) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  reader->parse(s.data(), s.data() + s.size(), &root, &errors);
  return root;
}

std::set<std::string> Keys(const Json::Value& side) {
  std::set<std::string> keys;
  for (const Json::Value& k : side["keys"]) keys.insert(k.asString());
  return keys;
}

// ---- every export on the sample text, in each encoding ----

class VorskEncodings : public VorskLibrary, public ::testing::WithParamInterface<libtest::EncodingCase> {};

TEST_P(VorskEncodings, EveryExportOnTheNewsText) {
  const libtest::EncodingCase& c = GetParam();
  StartWithKeywords(c.nEncode, c.nEncode == 1);
  const auto A = [&](const char* utf8) { return libtest::InAnswerEncoding(utf8, c); };
  const std::string news = libtest::InEncoding(libtest::NewsUtf8(), c);

  const std::string detail = Std(api_->ScanDetail(news.c_str(), 0, 0));
  EXPECT_TRUE(libtest::IsValidAnswer(detail, c)) << detail;
  const Json::Value record = ParseJson(detail);
  ASSERT_TRUE(record.isObject()) << detail;
  // The rule 农民+增收 counts beside the plain keywords, with its keys.
  EXPECT_EQ(Keys(record["illegal"]),
            (std::set<std::string>{A("经济"), A("报告"), A("教育"), A("粮食"), A("农民"), A("增收")}))
      << detail;
  EXPECT_EQ(Keys(record["legal"]), (std::set<std::string>{A("粮食")})) << detail;
  EXPECT_LT(record["legal"]["scan_val"].asDouble(), 0);
  // A keyword of 2 characters (4 bytes) of weight 5: 5 x 4 / 6 for its first hit.
  EXPECT_GT(record["illegal"]["scan_val"].asDouble(), 5.0 * 4 / 6);

  const std::string classes = Std(api_->Scan(news.c_str(), 0));
  EXPECT_NE(classes.find(A("经济类") + "/"), std::string::npos) << classes;
  EXPECT_NE(classes.find(A("文件") + "/"), std::string::npos) << classes;
  EXPECT_EQ(Std(api_->ScanDetail(libtest::InEncoding("今天天气很好，我们去公园散步。", c).c_str(), 0, 0)), "");

  const std::string file = fs::absolute("news.txt").string();
  ASSERT_TRUE(testutil::WriteFile(file, "第一行没有词。\n\n" + libtest::NewsUtf8() + "\n最后一行。\n"));
  EXPECT_NE(Std(api_->ScanFile(file.c_str(), 0)).find(A("经济类")), std::string::npos);
  const std::string fileDetail = Std(api_->ScanFileDetail(file.c_str(), 0));
  EXPECT_TRUE(libtest::IsValidAnswer(fileDetail, c)) << fileDetail;
  EXPECT_EQ(Keys(ParseJson(fileDetail)["illegal"]).count(A("经济")), 1u) << fileDetail;
  const std::string vk = fs::absolute("news.vk").string();
  ASSERT_EQ(api_->ScanLine(file.c_str(), vk.c_str(), 0, 0, 0), 0) << Std(api_->GetLastErrorMsg());
  std::string units = testutil::Slurp(vk);
  const bool bBom = units.compare(0, 3, "\xEF\xBB\xBF") == 0;
  EXPECT_EQ(bBom, c.bUtf8Answer) << "a byte-order mark for UTF-8 answers";
  if (bBom) units.erase(0, 3);
  const Json::Value unit = ParseJson(units.substr(0, units.find('\n')));
  EXPECT_EQ(unit["line_id"].asInt(), 2) << units;
  EXPECT_EQ(units.size() - units.find("\n\n"), 2u) << "one unit: the JSON line and one more line feed";

  const std::string stat = fs::absolute("stat.xls").string();
  EXPECT_EQ(api_->ScanStat(stat.c_str(), 0), 1);
  EXPECT_NE(testutil::Slurp(stat).find(G("命中次数")), std::string::npos);
  const std::string filtered = fs::absolute("stat_filtered.xls").string();
  EXPECT_GE(api_->StatResultFilter(stat.c_str(), filtered.c_str(), 2.5f), 2);
  const std::string records = fs::absolute("records.txt").string();
  ASSERT_TRUE(testutil::WriteFile(records, G("###,a.txt,1,5.00,经济,经济类,第一行\n###,b.txt,2,1.00,报告,文件,第二行\n")));
  EXPECT_EQ(api_->ScanResultFilter(records.c_str(), fs::absolute("records_filtered.txt").c_str(), 2.0f), 1);

  const int second = api_->NewInstance(0);
  ASSERT_GT(second, 0);
  EXPECT_NE(Std(api_->Scan(news.c_str(), second)), "");
  EXPECT_EQ(api_->ScanAddStat(fs::absolute("second.xls").c_str(), second), 1);

  const std::string exported = fs::absolute("export.txt").string();
  EXPECT_EQ(api_->ExportDict(exported.c_str(), 0), 7);
  EXPECT_EQ(testutil::Slurp(exported).compare(0, 18, "Word\tClass\tWeight\n"), 0);
  const std::string deletions = fs::absolute("delete.txt").string();
  ASSERT_TRUE(testutil::WriteFile(deletions, c.nEncode == 1 ? std::string("经济\n") : G("经济\n")));
  EXPECT_EQ(api_->DeleteUserDict(deletions.c_str(), 0), 1);
  EXPECT_EQ(Keys(ParseJson(Std(api_->ScanDetail(news.c_str(), 2, second)))["illegal"]).count(A("经济")), 0u)
      << "a deletion through one handle changes the dictionary of every instance on the filter";

  api_->Scan(news.c_str(), 99);
  EXPECT_TRUE(libtest::IsValidAnswer(Std(api_->GetLastErrorMsg()), c));
  EXPECT_EQ(Std(api_->GetLastErrorMsg()), "Vorskner not init!");
}

INSTANTIATE_TEST_SUITE_P(Encodings, VorskEncodings, ::testing::ValuesIn(libtest::EncodingCases()),
                         [](const auto& info) { return std::string(info.param.sName); });

// BIG5 (encoding 2): a text in traditional characters scanned with a keyword list in BIG5 gives
// the record the same text and list give in GBK, answered in BIG5. Traditional characters stay
// traditional in GBK (the direct pass finds keywords of GB2312 characters), so the keywords are
// words written alike in both scripts; the two answers read the same once both are UTF-8.
TEST_F(VorskLibrary, Big5TextGivesTheHitsOfTheSameTextInGbk) {
  const std::string keywords =
      "教育 edu 3 1\n政府 gov 5 0\n工作 work 2 0\n投入 invest 4 0\n科技 tech 2 0\n科技 risk -2 0\n";
  const std::string news =
      "新華社北京三月五日電 國務院總理在政府工作報告中說，今年經濟社會發展的主要預期目標是國內生產總值增長"
      "百分之七左右。報告指出，要加快推進經濟結構調整。在農業方面，國家將加大對農村基礎設施建設的投入，"
      "保障糧食生產，促進農民持續增收。教育和科技是國家發展的根本，政府將增加教育經費。";
  struct Run {
    int nEncode;
    const char* sCode;
    std::string detail, classes;  // the answers, as UTF-8
  };
  std::vector<Run> runs = {{0, "CP936", "", ""}, {2, "BIG5", "", ""}};
  for (Run& run : runs) {
    SCOPED_TRACE(run.sCode);
    const auto In = [&](const std::string& utf8) {
      const std::string out = testutil::Iconv(utf8, "UTF-8", run.sCode);
      EXPECT_FALSE(out.empty()) << "every character has a " << run.sCode << " code";
      return out;
    };
    ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), run.nEncode, ""), 1) << Std(api_->GetLastErrorMsg());
    const std::string list = fs::absolute(std::string("keywords_") + run.sCode + ".txt").string();
    ASSERT_TRUE(testutil::WriteFile(list, In(keywords)));
    ASSERT_EQ(api_->ImportUserDict(list.c_str(), true, false, 0), 6) << Std(api_->GetLastErrorMsg());
    const std::string text = In(news);
    run.detail = testutil::Iconv(Std(api_->ScanDetail(text.c_str(), 0, 0)), run.sCode, "UTF-8");
    run.classes = testutil::Iconv(Std(api_->Scan(text.c_str(), 0)), run.sCode, "UTF-8");
    api_->Exit();
  }
  const Json::Value record = ParseJson(runs[1].detail);
  ASSERT_TRUE(record.isObject()) << runs[1].detail;
  EXPECT_EQ(Keys(record["illegal"]), (std::set<std::string>{"教育", "政府", "工作", "投入", "科技"})) << runs[1].detail;
  EXPECT_EQ(Keys(record["legal"]), (std::set<std::string>{"科技"}));
  // 政府 twice, 工作 once, 投入 once, 教育 twice, 科技 once.
  EXPECT_EQ(record["illegal"]["hit_count"].asInt(), 7);
  EXPECT_NE(record["Details"][0].asString().find("國務院總理"), std::string::npos) << "the text comes back in BIG5";
  EXPECT_EQ(runs[1].detail, runs[0].detail);
  EXPECT_EQ(runs[1].classes, "gov/2#work/1#invest/1#edu/2#tech/1#");
  EXPECT_EQ(runs[1].classes, runs[0].classes);
}

// ---- start, stop and the handle table ----

TEST_F(VorskLibrary, StartStopAndHandles) {
  api_->Exit();  // harmless before a start
  EXPECT_EQ(api_->NewInstance(0), -1);
  EXPECT_EQ(Std(api_->GetLastErrorMsg()), "Not Init, no operation!");
  EXPECT_EQ(api_->Scan("x", 0), nullptr) << "no handle works before the start";
  EXPECT_EQ(api_->StatResultFilter("missing.xls", "out.xls", 0), 0) << "the filters need no start";

  ASSERT_EQ(api_->Init(start_.c_str(), 0, ""), 1) << Std(api_->GetLastErrorMsg());
  EXPECT_EQ(api_->Init(start_.c_str(), 1, ""), 1) << "a repeated start changes nothing";
  EXPECT_EQ(api_->NewInstance(-1), -1);
  EXPECT_EQ(Std(api_->GetLastErrorMsg()), "nFilterIndex is negative!");
  EXPECT_EQ(api_->NewInstance(3), 1) << "filters 1 and 2 stay unloaded";
  EXPECT_EQ(api_->NewInstance(1), 2);
  EXPECT_EQ(api_->NewInstance(0), 3);
  EXPECT_EQ(api_->DeleteInstance(2), 1);
  EXPECT_EQ(api_->DeleteInstance(2), 1) << "an empty slot";
  EXPECT_EQ(api_->DeleteInstance(77), 0);
  EXPECT_EQ(api_->NewInstance(1), 4) << "handles are never reused";
  // A filter without files scans nothing until an import through one of its handles.
  EXPECT_EQ(Std(api_->ScanDetail(G("经济报告").c_str(), 2, 1)), "");

  const std::string gbk = G("经济报告");
  struct BadHandle {
    int handle;
    const char* lastError;
  };
  for (const BadHandle& bad : {BadHandle{-1, "Vorskner not init!"}, BadHandle{5, "Vorskner not init!"},
                               BadHandle{2, "Vorskner not init!"}}) {
    SCOPED_TRACE(bad.handle);
    EXPECT_EQ(api_->Scan(gbk.c_str(), bad.handle), nullptr);
    EXPECT_EQ(api_->ScanDetail(gbk.c_str(), 0, bad.handle), nullptr);
    EXPECT_EQ(api_->ScanFile("x.txt", bad.handle), nullptr);
    EXPECT_EQ(api_->ScanFileDetail("x.txt", bad.handle), nullptr);
    EXPECT_EQ(api_->ScanLine("x.txt", "x.vk", bad.handle, 0, 0), -2) << "told apart from a finished scan (0)";
    EXPECT_EQ(api_->ScanStat("s.xls", bad.handle), 0);
    EXPECT_EQ(api_->ScanAddStat("s.xls", bad.handle), 0);
    EXPECT_EQ(api_->ImportUserDict("k.txt", true, false, bad.handle), 0);
    EXPECT_EQ(api_->DeleteUserDict("k.txt", bad.handle), 0);
    EXPECT_EQ(api_->ExportDict("e.txt", bad.handle), 0);
    EXPECT_EQ(Std(api_->GetLastErrorMsg()), bad.lastError);
  }
  api_->Exit();
  EXPECT_EQ(api_->Scan(gbk.c_str(), 0), nullptr) << "handles die with the stop";
  api_->Exit();
}

TEST_F(VorskLibrary, StartNeedsTheDetectionModelButNotTheOptionalTables) {
  for (const char* optional : {"Xing.pdat", "pinyin.pdat"}) fs::remove(fs::path(start_) / "Data" / optional);
  ASSERT_EQ(api_->Init(start_.c_str(), 0, ""), 1) << Std(api_->GetLastErrorMsg());
  api_->Exit();
  const std::string other = libtest::StartDir();
  fs::remove(fs::path(other) / "Data" / "CodeTrans.model");
  EXPECT_EQ(api_->Init(other.c_str(), 0, ""), 0);
  EXPECT_EQ(Std(api_->GetLastErrorMsg()), "Failed read " + other + "/Data/CodeTrans.model");
}

// The count of files and the hit rows of a statistics report.
std::string ReportRows(const std::string& report) {
  const size_t header = report.find(G("命中次数") + "\n");
  return header == std::string::npos ? "" : report.substr(header);
}

TEST_F(VorskLibrary, AddingInstanceZeroToItselfDoublesNothing) {
  StartWithKeywords(0, false);
  const std::string news = G(libtest::NewsUtf8());
  ASSERT_NE(Std(api_->Scan(news.c_str(), 0)), "");
  ASSERT_EQ(api_->ScanStat("before.xls", 0), 1);
  EXPECT_EQ(api_->ScanAddStat("added.xls", 0), 1);
  ASSERT_EQ(api_->ScanStat("after.xls", 0), 1);
  EXPECT_EQ(ReportRows(testutil::Slurp("after.xls")), ReportRows(testutil::Slurp("before.xls")));
  // With instance 0 deleted, another instance still writes its report and adds nothing.
  const int other = api_->NewInstance(0);
  ASSERT_EQ(api_->DeleteInstance(0), 1);
  EXPECT_EQ(api_->ScanAddStat("other.xls", other), 1);
  EXPECT_TRUE(fs::exists("other.xls"));
}

// ---- directory scans ----

// A tree of mixed documents (the extraction fixtures), two files of one name in different folders,
// and texts with several hit lines.
std::string MakeTree(const std::string& name, bool bBigFile) {
  const fs::path root = fs::absolute(name);
  fs::remove_all(root);
  fs::create_directories(root / "docs");
  for (const auto& entry : fs::directory_iterator(testutil::Fixture("docextract"))) {
    if (entry.is_regular_file() && entry.path().extension() != ".sh") fs::copy(entry.path(), root / "docs");
  }
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  testutil::WriteFile((root / "a" / "news.txt").string(), libtest::NewsUtf8() + "\n");
  testutil::WriteFile((root / "b" / "news.txt").string(), "苹果和梨。\n今天没有新闻。\n幻灯片报告。\n");
  for (int i = 0; i < 6; ++i) {
    std::string text;
    for (int line = 0; line <= i; ++line) text += "第" + std::to_string(line) + "行的经济报告和教育。\n";
    testutil::WriteFile((root / ("lines" + std::to_string(i) + ".txt")).string(), text);
  }
  if (bBigFile) {
    std::string text;
    // The extractor takes the first 9216 bytes of a file: about 600 hit lines, over 64 KB of results.
    for (int line = 0; line < 1000; ++line) text += "经济报告。\n";
    testutil::WriteFile((root / "big.txt").string(), text);
  }
  return root.string();
}

std::string ResultTable(const std::string& out) { return testutil::Slurp(out + "/Result.xls"); }

size_t RowCount(const std::string& table) {
  size_t n = 0;
  for (char c : table) n += c == '\n';
  return n - 2;  // the header starts with a line feed and ends with one
}

class VorskAPIConcurrency : public VorskLibrary {};

TEST_F(VorskAPIConcurrency, EightThreadsMergeAsOne) {
  StartWithKeywords(0, false);
  const std::string tree = MakeTree("tree", false);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const std::string one = fs::absolute("one" + std::to_string(mode)).string();
    const std::string eight = fs::absolute("eight" + std::to_string(mode)).string();
    const int found = api_->ScanDir(tree.c_str(), one.c_str(), nullptr, 1, 0, mode);
    ASSERT_GT(found, 10) << Std(api_->GetLastErrorMsg());
    EXPECT_EQ(api_->ScanDir(tree.c_str(), eight.c_str(), nullptr, 8, 0, mode), found);
    const std::string table = ResultTable(one);
    EXPECT_EQ(table.compare(0, 113, "\nNo.\tScore\tFilename\tIllegal_Score\tIllegal_Class\tIllegal_Keys\tLegal_Score\t"
                                    "Legal_Class\tLegal_Keys\tDetail\tOrg_File\r\n"),
              0);
    // Mode 0: one row per hit line (1+...+6 lines, the news, b/news.txt's two lines, the fixtures').
    EXPECT_GE(RowCount(table), mode == 0 ? 21u + 1 + 2 : 8u) << table;
    EXPECT_EQ(ResultTable(eight), table);
    EXPECT_NE(table.find("/a/news.txt"), std::string::npos);
    EXPECT_NE(table.find("/b/news.txt"), std::string::npos) << "files of one name in two folders both kept";
    // The merge removed the result files the scan wrote and kept the tables.
    for (const std::string& out : {one, eight}) {
      for (const auto& entry : fs::directory_iterator(out)) EXPECT_NE(entry.path().extension(), ".vk") << entry.path();
    }
  }
  EXPECT_EQ(api_->ScanDir(tree.c_str(), "zero", nullptr, 0, 0, 0), -1);
  EXPECT_EQ(api_->ScanDir(tree.c_str(), "neg", nullptr, -3, 0, 0), -1);
  EXPECT_EQ(api_->ScanDir(nullptr, nullptr, nullptr, 2, 0, 0), 0) << "nothing to resume; never the whole machine";
}

// The rows of Result.xls, each split into its fields.
std::vector<std::vector<std::string>> TableRows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(table);
  std::string line;
  std::getline(in, line);  // the empty first line
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

// A merge of many records (enough to be sorted in parts on several threads) ranks them as one
// stable sort would: by score, then the illegal score, then file and line, then as read (files in
// the order of their names, lines in file order). Scores, files and lines repeat so that every tie
// is met; the Details text tells each record apart.
TEST_F(VorskAPIConcurrency, ManyRecordsMergeInTheOrderOfOneStableSort) {
  StartWithKeywords(0, false);
  const fs::path dir = fs::absolute("many");
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Row {
    double score;
    double illegal;
    std::string file;
    int line;
    std::string detail;
  };
  std::vector<Row> read;
  unsigned seed = 12345;
  const auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const int kFiles = 8;
  const int kLines = 3000;
  for (int f = 0; f < kFiles; ++f) {
    std::string text;
    for (int k = 0; k < kLines; ++k) {
      // Illegal 0-3 and legal 0, 0.5 or 1: score 2 is reached as 2 + 0 and as 0 + 2 x 1.
      const double illegal = next(4);
      const double legal = next(3) * 0.5;
      Row row{illegal + 2 * legal, illegal, "/t/f" + std::to_string(next(40)) + ".txt", static_cast<int>(next(20)),
              "d" + std::to_string(read.size())};
      char side[160];
      std::string line = "{\"Details\":[\"" + row.detail + "\"],\"Rules\":null,\"filename\":\"" + row.file + "\",";
      std::snprintf(side, sizeof side, "\"illegal\":{\"classes\":[],\"hit_count\":1,\"keys\":[],\"scan_val\":%g},", illegal);
      line += side;
      std::snprintf(side, sizeof side, "\"legal\":{\"classes\":[],\"hit_count\":1,\"keys\":[],\"scan_val\":%g},", legal);
      line += side;
      std::snprintf(side, sizeof side, "\"line_id\":%d,\"org_file\":\"\",\"score\":%g}\n", row.line, row.score);
      line += side;
      text += line;
      read.push_back(row);
    }
    ASSERT_TRUE(testutil::WriteFile((dir / ("r" + std::to_string(f) + ".vk")).string(), text));
  }
  std::stable_sort(read.begin(), read.end(), [](const Row& a, const Row& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.illegal != b.illegal) return a.illegal > b.illegal;
    if (a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
  ASSERT_EQ(api_->MergeResult(dir.c_str()), kFiles * kLines) << Std(api_->GetLastErrorMsg());
  const auto rows = TableRows(ResultTable(dir.string()));
  ASSERT_EQ(rows.size(), read.size());
  size_t nWrong = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_GE(rows[i].size(), 10u) << i;
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    if (rows[i][9] != "\"" + read[i].detail + "\"" && nWrong++ < 5) {
      ADD_FAILURE() << "row " << i + 1 << ": " << rows[i][9] << " where " << read[i].detail << " belongs";
    }
  }
  EXPECT_EQ(nWrong, 0u);
}

// Files listed as finished in the progress logs of the start folder.
size_t FinishedInLogs(const std::string& start) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(start)) {
    if (entry.path().extension() != ".vklog") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) n += line.find("\"filename\"") != std::string::npos;
  }
  return n;
}

// The files the progress logs of the start folder list as finished, by their real paths. A line a
// kill cut short is passed over, as a resume passes it over.
std::set<std::string> LoggedAsFinished(const std::string& start) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(start)) {
    if (entry.path().extension() != ".vklog") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(": {");
      if (at == std::string::npos) continue;
      const Json::Value record = ParseJson(line.substr(at + 2));
      if (record.isObject() && record["filename"].isString()) {
        names.insert(fs::weakly_canonical(record["filename"].asString()).string());
      }
    }
  }
  return names;
}

// The files below a folder that any process opens while this watches (inotify on every folder of
// the tree as it stands when the watch starts).
class OpenedFiles {
 public:
  explicit OpenedFiles(const fs::path& root) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    Watch(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_directory()) Watch(entry.path());
    }
  }
  ~OpenedFiles() {
    if (m_fd >= 0) close(m_fd);
  }
  // The files opened so far; false when the kernel's queue overflowed (events were lost).
  bool Read(std::set<std::string>& names) {
    alignas(inotify_event) char buf[65536];
    bool bWhole = m_fd >= 0;
    for (ssize_t n; m_fd >= 0 && (n = read(m_fd, buf, sizeof buf)) > 0;) {
      for (const char* p = buf; p < buf + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        bWhole = bWhole && (event->mask & IN_Q_OVERFLOW) == 0;
        if ((event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0 && event->len > 0) {
          names.insert((m_dirs[event->wd] / event->name).string());
        }
        p += sizeof(inotify_event) + event->len;
      }
    }
    return bWhole;
  }

 private:
  void Watch(const fs::path& dir) {
    const int wd = inotify_add_watch(m_fd, dir.c_str(), IN_OPEN);
    if (wd >= 0) m_dirs[wd] = fs::weakly_canonical(dir);
  }
  int m_fd;
  std::map<int, fs::path> m_dirs;
};

// A start folder whose Word converter holds a document holding the word "HOLD" for as long as the
// flag file exists (the mark file appears when it starts holding) and then fails it; once the flag
// is gone it takes such a document as plain text. Every other document goes to the shipped
// converter. A test can so stop a directory scan at a file of its choice, without a clock.
struct HoldingConverter {
  fs::path flag;
  fs::path mark;
  explicit HoldingConverter(const std::string& start)
      : flag(fs::absolute("hold.flag")), mark(fs::absolute("hold.mark")) {
    const fs::path scrivel = fs::path(start) / "Data" / "Scrivel";
    const fs::path shipped = fs::read_symlink(scrivel);
    fs::remove(scrivel);
    fs::create_directories(scrivel / "antiword");
    for (const auto& entry : fs::directory_iterator(shipped)) {
      if (entry.path().filename() != "antiword") fs::create_symlink(entry.path(), scrivel / entry.path().filename());
    }
    const fs::path script = scrivel / "antiword" / "antiword";
    testutil::WriteFile(script.string(),
                        "#!/bin/sh\n"
                        "if grep -q HOLD -- \"$3\"; then\n"
                        "  if [ -e '" + flag.string() + "' ]; then\n"
                        "    : > '" + mark.string() + "'\n"
                        "    while [ -e '" + flag.string() + "' ]; do sleep 0.05; done\n"
                        "    exit 1\n"
                        "  fi\n"
                        "  cat -- \"$3\" > \"$3.txt\"\n"
                        "  exit 0\n"
                        "fi\n"
                        "exec '" + (shipped / "antiword" / "antiword").string() + "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    testutil::WriteFile(flag.string(), "");
  }
  // Lets a held document go (the holder then fails it); later ones are read.
  void Release() { fs::remove(flag); }
  ~HoldingConverter() { Release(); }
};

// Polls (never for a fixed time) until ready() holds; false when the child ended first or nothing
// came of it within minutes.
bool WaitWhileRunning(pid_t child, const std::function<bool()>& ready) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!ready()) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != 0 || std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST_F(VorskAPIConcurrency, ScanKilledHalfWayAndResumedMergesAsOneRun) {
  const std::string tree = MakeTree("tree", true);
  // More files than a scan thread logs at once, so that a batch of them is logged before the held
  // document; some with hits, some without.
  fs::create_directories(fs::path(tree) / "more");
  for (int i = 0; i < 80; ++i) {
    testutil::WriteFile(tree + "/more/p" + std::to_string(i) + ".txt",
                        i % 3 == 0 ? "今天天气很好。\n" : "第" + std::to_string(i) + "篇的经济报告。\n");
  }
  // The held document comes last: the scan takes files in the order of their change times (in
  // seconds), so its change time is made later than every other file's.
  const fs::path held = fs::path(tree) / "held.doc";
  testutil::WriteFile(held.string(), "HOLD 教育报告。\n");
  time_t tLatest = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    struct stat st;
    if (entry.path() != held && stat(entry.path().c_str(), &st) == 0) tLatest = std::max(tLatest, st.st_ctime);
  }
  for (struct stat st; stat(held.c_str(), &st) == 0 && st.st_ctime <= tLatest;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(chmod(held.c_str(), 0644), 0);  // a new change time
  }
  HoldingConverter converter(start_);
  const std::string out = fs::absolute("resumed").string();
  {
    // The list is imported before the child starts, so both processes scan with it.
    StartWithKeywords(0, false);
    api_->Exit();
  }
  // The child's work folders (the held document's is left by the kill) go with the test's folder.
  const std::string childTmp = fs::absolute("child-tmp").string();
  fs::create_directories(childTmp);
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setenv("TMPDIR", childTmp.c_str(), 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
    if (api_->Init(start_.c_str(), 0, "") != 1) _exit(2);
    api_->ScanDir(tree.c_str(), out.c_str(), nullptr, 1, 0, 0);
    _exit(0);
  }
  // Killed while the held document is being read, once a batch of files is logged as finished:
  // every file before it was scanned, some logged and some not.
  const bool bHeld = WaitWhileRunning(child, [&] { return fs::exists(converter.mark) && FinishedInLogs(start_) > 0; });
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  converter.Release();
  ASSERT_TRUE(bHeld) << "the scan never reached the held document with files logged; status " << status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  const std::set<std::string> logged = LoggedAsFinished(start_);
  EXPECT_GT(logged.size(), 0u);
  EXPECT_EQ(logged.count(fs::weakly_canonical(held).string()), 0u) << "the held document never finished";

  // A whole scan of the tree, and the files it reads.
  ASSERT_EQ(api_->Init(start_.c_str(), 0, ""), 1) << Std(api_->GetLastErrorMsg());
  const std::string reference = fs::absolute("reference").string();
  std::set<std::string> all;
  int found = 0;
  {
    OpenedFiles opened(tree);
    found = api_->ScanDir(tree.c_str(), reference.c_str(), nullptr, 1, 0, 0);
    ASSERT_TRUE(opened.Read(all)) << "file events were lost";
  }
  ASSERT_GT(found, 10);
  EXPECT_EQ(all.size(), static_cast<size_t>(found)) << "every file found is read";
  api_->Exit();
  std::set<std::string> left;
  for (const std::string& name : all) {
    if (logged.count(name) == 0) left.insert(name);
  }
  for (const std::string& name : logged) EXPECT_EQ(all.count(name), 1u) << name << " is not a file the scan reads";
  EXPECT_GT(left.size(), 0u);

  ASSERT_EQ(api_->Init(start_.c_str(), 0, ""), 1);
  std::set<std::string> read;
  int resumed = 0;
  {
    OpenedFiles opened(tree);
    resumed = api_->ScanDir(nullptr, nullptr, nullptr, 4, 0, 0);
    ASSERT_TRUE(opened.Read(read)) << "file events were lost";
  }
  EXPECT_EQ(resumed, found) << Std(api_->GetLastErrorMsg());
  EXPECT_EQ(ResultTable(out), ResultTable(reference));
  // The resumed scan read exactly the files the killed one had not logged as finished: none lost,
  // none scanned twice.
  EXPECT_EQ(read, left);
  std::printf("%zu of %d files logged as finished before the kill\n", logged.size(), found);
  EXPECT_EQ(FinishedInLogs(start_), 0u) << "the logs of a finished scan are removed";
  EXPECT_EQ(api_->ScanDir("", nullptr, nullptr, 4, 0, 0), 0) << "nothing left to resume";
}

// A scan stopped in its merge before the table is on the disk (here: Result.xls cannot be written,
// as after a kill at that step) keeps its progress logs and its result files, and a resume, with
// nothing left to scan, merges them into the whole table.
TEST_F(VorskLibrary, AScanStoppedBeforeItsTableResumesToTheWholeTable) {
  StartWithKeywords(0, false);
  const std::string tree = MakeTree("tree", false);
  const std::string reference = fs::absolute("reference").string();
  const int found = api_->ScanDir(tree.c_str(), reference.c_str(), nullptr, 1, 0, 0);
  ASSERT_GT(found, 10) << Std(api_->GetLastErrorMsg());
  const std::string out = fs::absolute("stopped").string();
  fs::create_directories(fs::path(out) / "Result.xls");
  EXPECT_EQ(api_->ScanDir(tree.c_str(), out.c_str(), nullptr, 4, 0, 0), found);
  size_t nLogs = 0;
  for (const auto& entry : fs::directory_iterator(start_)) nLogs += entry.path().extension() == ".vklog";
  EXPECT_GT(nLogs, 0u) << "the logs outlive a merge without its table";
  size_t nResults = 0;
  for (const auto& entry : fs::directory_iterator(out)) nResults += entry.path().extension() == ".vk";
  EXPECT_GT(nResults, 0u) << "no result file is removed before the table is in place";

  fs::remove(fs::path(out) / "Result.xls");
  EXPECT_EQ(api_->ScanDir(nullptr, nullptr, nullptr, 4, 0, 0), found) << Std(api_->GetLastErrorMsg());
  EXPECT_EQ(ResultTable(out), ResultTable(reference));
  EXPECT_EQ(FinishedInLogs(start_), 0u) << "the logs of a scan whose table is written are removed";
  for (const auto& entry : fs::directory_iterator(out)) EXPECT_NE(entry.path().extension(), ".vk") << entry.path();
  EXPECT_EQ(api_->ScanDir(nullptr, nullptr, nullptr, 4, 0, 0), 0) << "nothing left to resume";
}

// ---- merge and descrambling ----

TEST_F(VorskLibrary, MergeRemovesOnlyItsOwnResultFiles) {
  StartWithKeywords(1, true);
  const fs::path dir = fs::absolute("merge");
  fs::create_directories(dir / "sub");
  EXPECT_EQ(api_->MergeResult(dir.c_str()), 0);
  EXPECT_EQ(ResultTable(dir.string()).size(), 113u) << "the header alone";

  // A result file of a single-file scan (no directory scan wrote it): read, never removed; its BOM
  // skipped. Its file name holds double quotes.
  const std::string file = fs::absolute("q\"1\".txt").string();
  ASSERT_TRUE(testutil::WriteFile(file, "经济报告一行。\n"));
  ASSERT_EQ(api_->ScanLine(file.c_str(), (dir / "sub" / "own.vk").c_str(), 0, 0, 0), 0);
  const std::string good = testutil::Slurp((dir / "sub" / "own.vk").string());
  ASSERT_EQ(good.compare(0, 3, "\xEF\xBB\xBF"), 0);
  ASSERT_TRUE(testutil::WriteFile((dir / "bad.vk").string(), "{not json\n"));
  EXPECT_EQ(api_->MergeResult(dir.c_str()), 1);
  const std::string table = ResultTable(dir.string());
  EXPECT_NE(table.find("q\"\"1\"\".txt\""), std::string::npos) << "quotes inside a field are doubled: " << table;
  EXPECT_TRUE(fs::exists(dir / "sub" / "own.vk"));
  EXPECT_TRUE(fs::exists(dir / "bad.vk"));
  EXPECT_EQ(api_->MergeResult(dir.c_str()), 1) << "the same records again, not twice";

  // A table that cannot be written: -1, and nothing removed.
  fs::remove(dir / "Result.xls");
  fs::create_directories(dir / "Result.xls");
  EXPECT_EQ(api_->MergeResult(dir.c_str()), -1);
  EXPECT_TRUE(fs::exists(dir / "sub" / "own.vk"));
}

TEST_F(VorskLibrary, DescramblingRestoresEveryUnit) {
  for (int nEncode : {0, 1}) {
    SCOPED_TRACE(nEncode);
    StartWithKeywords(nEncode, nEncode == 1);
    const fs::path dir = fs::absolute("scrambled" + std::to_string(nEncode));
    fs::create_directories(dir / "x");
    const std::string file = fs::absolute("three.txt").string();
    ASSERT_TRUE(testutil::WriteFile(file, "经济一行。\n没有。\n报告两行。\n教育三行。\n"));
    const std::string plain = fs::absolute("plain.vk").string();
    ASSERT_EQ(api_->ScanLine(file.c_str(), plain.c_str(), 0, 0, 0), 0);
    ASSERT_EQ(api_->ScanLine(file.c_str(), (dir / "x" / "s.vk").c_str(), 0, 1, 0), 0);
    ASSERT_EQ(api_->ScanLine(file.c_str(), (dir / "s.vk").c_str(), 0, 1, 0), 0);
    const std::string expected = testutil::Slurp(plain);
    ASSERT_NE(testutil::Slurp((dir / "s.vk").string()), expected);
    const fs::path out = fs::absolute("descrambled" + std::to_string(nEncode));
    EXPECT_EQ(api_->Decrypt(dir.c_str(), out.c_str()), 2);
    EXPECT_EQ(testutil::Slurp((out / "s.vk.txt").string()), expected);
    EXPECT_EQ(testutil::Slurp((out / "x%2Fs.vk.txt").string()), expected) << "no two results share a name";
    api_->Exit();
  }
}

}  // namespace

namespace {

// ---- whole files ----

// A UTF-8 text of nChars characters, "天" (no keyword) but for "经济" at each character place given;
// lines of nLine characters (0: one line). In GBK every character takes two bytes, so character k
// of a line of one line starts at GBK byte 2k.
std::string FillerWithHits(size_t nChars, const std::vector<size_t>& places, size_t nLine) {
  std::vector<const char*> chars(nChars, "天");
  for (size_t at : places) {
    chars[at] = "经";
    chars[at + 1] = "济";
  }
  std::string text;
  text.reserve(3 * nChars + nChars / std::max<size_t>(nLine, 1));
  for (size_t k = 0; k < nChars; ++k) {
    text += chars[k];
    if (nLine > 0 && k % nLine == nLine - 1) text += '\n';
  }
  return text;
}

struct WholeCase {
  const char* sName;
  size_t nChars;
  std::vector<size_t> places;  // the characters where the hits start
  size_t nLine;
};

// Sizes around the old cut (9216 bytes of UTF-8: character 3072) and around the scan pieces
// (256 KB of GBK: character 131072; files are read 1 MB at a time: character 349525 straddles it):
// hits at the start, across those boundaries and on the last line.
const WholeCase kWholeCases[] = {
    {"LastLineOf34K", 11600, {11590}, 50},
    {"AcrossTheOldCut", 4600, {3071, 4590}, 0},
    {"AcrossThePieceBoundary", 150000, {5, 131071}, 0},
    {"AcrossTwoPieceBoundaries", 300000, {131071, 262143, 299990}, 0},
    {"AcrossTheReadBoundary", 360000, {349525}, 0},
    {"ManyLinesPastTheReadBoundary", 360000, {0, 349600}, 1000},
};

TEST_F(VorskLibrary, FileScansReadTheWholeTextAndCountEveryHitOnce) {
  StartWithKeywords(0, false);
  for (const WholeCase& c : kWholeCases) {
    SCOPED_TRACE(c.sName);
    const std::string text = FillerWithHits(c.nChars, c.places, c.nLine);
    const std::string file = fs::absolute(std::string(c.sName) + ".txt").string();
    ASSERT_TRUE(testutil::WriteFile(file, text));
    const Json::Value detail = ParseJson(Std(api_->ScanFileDetail(file.c_str(), 0)));
    EXPECT_EQ(detail["illegal"]["hit_count"].asInt(), static_cast<int>(c.places.size()));
    const std::string classes = G("经济类") + "/" + std::to_string(c.places.size()) + "#";
    EXPECT_NE(Std(api_->ScanFile(file.c_str(), 0)).find(classes), std::string::npos);
    const std::string vk = fs::absolute(std::string(c.sName) + ".vk").string();
    ASSERT_EQ(api_->ScanLine(file.c_str(), vk.c_str(), 0, 0, 0), 0);
    int nHits = 0;
    std::istringstream units(testutil::Slurp(vk));
    for (std::string line; std::getline(units, line);) {
      if (!line.empty()) nHits += ParseJson(line)["illegal"]["hit_count"].asInt();
    }
    EXPECT_EQ(nHits, static_cast<int>(c.places.size()));
    const std::string gbk = G(text);
    if (gbk.size() > 512 * 1024) {
      // A long text through the text calls: scanned in pieces, the same hits.
      EXPECT_EQ(ParseJson(testutil::Iconv(Std(api_->ScanDetail(gbk.c_str(), 0, 0)), "CP936", "UTF-8"))["illegal"]["hit_count"].asInt(),
                static_cast<int>(c.places.size()));
    }
  }
}

}  // namespace

namespace {

// ---- directory scans: what the table and the statistics tell ----

// A tar archive of the given members (name, bytes).
std::string TarArchive(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string tar;
  for (const auto& member : members) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", member.first.c_str());
    std::snprintf(header + 100, 8, "%07o", 0644);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    std::snprintf(header + 124, 12, "%011zo", member.second.size());
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    tar.append(header, 512);
    tar += member.second;
    tar.append((512 - member.second.size() % 512) % 512, '\0');
  }
  return tar + std::string(1024, '\0');
}

std::string SmallTree(const std::string& name, size_t nFiles) {
  const fs::path root = fs::absolute(name);
  fs::remove_all(root);
  fs::create_directories(root / "sub");
  for (size_t i = 0; i < nFiles; ++i) {
    testutil::WriteFile((root / "sub" / ("f" + std::to_string(i) + ".txt")).string(), "经济报告第" + std::to_string(i) + "篇。\n");
  }
  testutil::WriteFile((root / "quiet.txt").string(), "今天天气很好。\n");
  testutil::WriteFile((root / "arc.tar").string(), TarArchive({{"inner/a.txt", "教育的报告。\n"}}));
  return root.string();
}

TEST_F(VorskLibrary, DirectoryScanTablesNameEveryFileAsTheUserKnowsIt) {
  StartWithKeywords(0, false);
  const std::string tree = SmallTree("named", 3);
  for (int bEncript : {0, 1}) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(std::to_string(bEncript) + "/" + std::to_string(mode));
      const std::string out = fs::absolute("named_out" + std::to_string(bEncript) + std::to_string(mode)).string();
      // The start path holds ".." : results and logs are named by the real folder.
      const std::string given = fs::absolute("named/sub/..").string();
      EXPECT_EQ(api_->ScanDir(given.c_str(), out.c_str(), nullptr, 2, bEncript, mode), 5);
      const auto rows = TableRows(ResultTable(out));
      std::set<std::string> names;
      for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 11u);
        names.insert(row[2]);
        EXPECT_EQ(row[2].find("/../"), std::string::npos) << row[2];
        EXPECT_EQ(row[2].find("docextract-"), std::string::npos) << "never a deleted temporary path: " << row[2];
        if (row[2].find("!/") != std::string::npos) EXPECT_EQ(row[10], "\"" + tree + "/arc.tar\"");
      }
      EXPECT_EQ(names.count("\"" + tree + "/arc.tar!/inner/a.txt\""), 1u) << ResultTable(out);
      EXPECT_EQ(names.count("\"" + tree + "/sub/f2.txt\""), 1u);
      EXPECT_EQ(names.size(), 4u) << "the quiet file has no row";
      // Nothing left behind: no result file (the quiet file's included), no progress log.
      for (const auto& entry : fs::recursive_directory_iterator(out)) EXPECT_NE(entry.path().extension(), ".vk");
      for (const auto& entry : fs::directory_iterator(start_)) EXPECT_NE(entry.path().extension(), ".vklog");
    }
  }
  // The statistics of instance 0 count the files scanned: 4 runs of 5 files, the archive member
  // counted as an item of its own.
  const std::string stat = testutil::Slurp(fs::absolute("named_out11/KeyStat.xls").string());
  EXPECT_NE(stat.find(":\t24\t" + G("个文件")), std::string::npos) << stat;
}

// A directory scan keeps the records it writes instead of reading its result files back: its table
// is the one the merge makes from the same results read from the disk, in GBK and in UTF-8, with
// characters beyond GB2312's rows, a byte that is no text and scrambled results.
TEST_F(VorskLibrary, DirectoryScanTableIsTheTableOfItsResultsReadFromTheDisk) {
  for (int nEncode : {0, 1}) {
    if (nEncode != 0) api_->Exit();
    StartWithKeywords(nEncode, nEncode == 1);
    const std::string tree = SmallTree("same" + std::to_string(nEncode), 3);
    testutil::WriteFile(tree + "/odd.txt", "朱镕基的经济报告。\n臺灣的教育報告和教育。\n经济报告\xFF之后。\n\"经济\"\t报告\\。\n");
    for (int bEncript : {0, 1}) {
      SCOPED_TRACE(std::to_string(nEncode) + "/" + std::to_string(bEncript));
      const std::string tag = std::to_string(nEncode) + std::to_string(bEncript);
      const std::string kept = fs::absolute("kept" + tag).string();
      ASSERT_EQ(api_->ScanDir(tree.c_str(), kept.c_str(), nullptr, 1, bEncript, 0), 6);
      // Every file again through the single-file call, into a folder the merge reads from the disk.
      const std::string disk = fs::absolute("disk" + tag).string();
      MergeFromTheDisk(tree, disk, bEncript);
      if (HasFatalFailure()) return;
      const std::string table = ResultTable(kept);
      EXPECT_GE(RowCount(table), 8u) << table;
      EXPECT_EQ(ResultTable(disk), table);
    }
  }
}

// What comes back from a result file is tried again after a restart in another encoding: a BIG5
// scan after a GBK one keeps no record whose simplified characters its result file cannot hold,
// and its table is still the one the merge makes from the disk.
TEST_F(VorskLibrary, DirectoryScanAfterARestartInAnotherEncodingGivesTheDisksTable) {
  StartWithKeywords(0, false);
  const std::string tree = fs::absolute("restart").string();
  fs::create_directories(tree);
  ASSERT_TRUE(testutil::WriteFile(tree + "/mixed.txt", "经济的教育報告。\n报告和教育。\n"));
  ASSERT_EQ(api_->ScanDir(tree.c_str(), fs::absolute("first").c_str(), nullptr, 1, 0, 0), 1);
  api_->Exit();
  ASSERT_EQ(api_->Init(start_.c_str(), 2, ""), 1) << Std(api_->GetLastErrorMsg());
  const std::string list = fs::absolute("big5.txt").string();
  ASSERT_TRUE(testutil::WriteFile(list, testutil::Iconv("報告 文件 3 0\n教育 社會 2 0\n", "UTF-8", "BIG5")));
  ASSERT_EQ(api_->ImportUserDict(list.c_str(), true, false, 0), 2) << Std(api_->GetLastErrorMsg());
  const std::string kept = fs::absolute("kept_big5").string();
  ASSERT_EQ(api_->ScanDir(tree.c_str(), kept.c_str(), nullptr, 1, 0, 0), 1);
  const std::string disk = fs::absolute("disk_big5").string();
  MergeFromTheDisk(tree, disk, 0);
  if (HasFatalFailure()) return;
  const std::string table = ResultTable(kept);
  EXPECT_GE(RowCount(table), 1u) << table;
  EXPECT_EQ(ResultTable(disk), table);
}

TEST_F(VorskLibrary, FileScansReadMembersWithUnsafeNamesUnderTheArchivesName) {
  StartWithKeywords(0, false);
  // Names that would leave the work folder (a climb out, an absolute path) are read all the same,
  // under a safe name, and every record names the member by the archive the user gave.
  const std::string file = fs::absolute("unsafe.tar").string();
  ASSERT_TRUE(testutil::WriteFile(file, TarArchive({{"../up.txt", "经济报告一。\n"},
                                                    {"/abs/deep.txt", "经济报告二。\n"},
                                                    {"inner/a.txt", "经济报告三。\n"}})));
  const std::string vk = fs::absolute("unsafe.vk").string();
  ASSERT_GE(api_->ScanLine(file.c_str(), vk.c_str(), 0, 0, 0), 0);
  std::set<std::string> hitNames;
  std::istringstream units(testutil::Slurp(vk));
  for (std::string line; std::getline(units, line);) {
    if (line.empty()) continue;
    const Json::Value record = ParseJson(line);
    if (record["illegal"]["hit_count"].asInt() > 0) hitNames.insert(record["filename"].asString());
  }
  EXPECT_EQ(hitNames.size(), 3u);
  for (const std::string& name : hitNames) {
    EXPECT_EQ(name.rfind(file + "!/", 0), 0u) << name;
    EXPECT_EQ(name.find("docextract-"), std::string::npos) << name;
  }
  EXPECT_EQ(hitNames.count(file + "!/inner/a.txt"), 1u);
}

TEST_F(VorskLibrary, DescrambledResultsMergeUnderTheirOwnNames) {
  StartWithKeywords(0, false);
  const fs::path in = fs::absolute("scrambled_in");
  fs::create_directories(in / "reports");
  const std::string file = fs::absolute("three.txt").string();
  ASSERT_TRUE(testutil::WriteFile(file, "经济一行。\n没有。\n报告两行。\n"));
  ASSERT_EQ(api_->ScanLine(file.c_str(), (in / "reports%2Fnotice.txt.vk").c_str(), 0, 1, 0), 0);
  const fs::path out = fs::absolute("scrambled_out");
  EXPECT_EQ(api_->Decrypt(in.c_str(), out.c_str()), 1);
  EXPECT_TRUE(fs::exists(out / "reports%2Fnotice.txt.vk.txt")) << "escaped once";
  EXPECT_EQ(api_->MergeResult(out.c_str()), 2) << "the descrambled file merges";
  EXPECT_EQ(api_->MergeResult(in.c_str()), 2) << "and so does the scrambled one";
}

TEST_F(VorskLibrary, EveryInputPathGetsAResultFile) {
  StartWithKeywords(1, true);
  // A path below the input folder far beyond a file name's 255 bytes: ten folders of 60 bytes
  // (20 Chinese characters) and a file name of 80 Chinese characters (240 bytes).
  const fs::path root = fs::absolute("deep");
  fs::remove_all(root);
  fs::path dir = root;
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "层";
  for (int level = 0; level < 10; ++level) dir /= twenty + std::to_string(level);
  fs::create_directories(dir);
  std::string longName;
  for (int i = 0; i < 78; ++i) longName += "长";
  ASSERT_TRUE(testutil::WriteFile((dir / (longName + ".txt")).string(), "经济报告。\n"));
  ASSERT_TRUE(testutil::WriteFile((root / "short.txt").string(), "教育报告。\n"));
  const std::string out = fs::absolute("deep_out").string();
  EXPECT_EQ(api_->ScanDir(root.c_str(), out.c_str(), nullptr, 1, 0, 0), 2);
  const auto rows = TableRows(ResultTable(out));
  ASSERT_EQ(rows.size(), 2u) << ResultTable(out);
  EXPECT_EQ(FinishedInLogs(start_), 0u) << "the scan ended with every file finished";
}

TEST_F(VorskLibrary, AResumeLeavesARunningScanAlone) {
  StartWithKeywords(0, false);
  const std::string tree = SmallTree("locked", 2);
  const std::string out = fs::absolute("locked_out").string();
  // An interrupted scan's log: the header alone, nothing finished.
  const std::string log = start_ + "/0_20200101000000.vklog";
  ASSERT_TRUE(testutil::WriteFile(log, "2020-01-01 00:00:00: {\"batch\":\"20200101000000\",\"encript\":0,\"filter\":\"\","
                                       "\"input\":\"" + tree + "\",\"output\":\"" + out + "\",\"scan_mode\":0}\n"));
  {
    // Another process's running scan holds the lock of its log.
    const int fd = open(log.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int own = open(log.c_str(), O_RDONLY);
      flock(own, LOCK_EX);
      char c;
      ssize_t n = read(0, &c, 0);
      (void)n;
      pause();
      _exit(0);
    }
    // Wait until the child holds the lock.
    while (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      flock(fd, LOCK_UN);
      usleep(1000);
    }
    EXPECT_EQ(api_->ScanDir(nullptr, nullptr, nullptr, 2, 0, 0), 0) << "a running scan is not resumed";
    EXPECT_TRUE(fs::exists(log));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(fd);
  }
  EXPECT_EQ(api_->ScanDir(nullptr, nullptr, nullptr, 2, 0, 0), 4) << "the scan whose process is gone is resumed";
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(TableRows(ResultTable(out)).size(), 3u);
}

TEST_F(VorskLibrary, FilterIndexesAreBounded) {
  StartWithKeywords(0, false);
  for (int index : {4096, 100000000, 2147483647}) EXPECT_EQ(api_->NewInstance(index), -1) << index;
  EXPECT_GT(api_->NewInstance(4095), 0);
}

}  // namespace

namespace {

// What the header says of answers and scores, as the library does it.
TEST_F(VorskLibrary, HeaderTruthScoreAndAnswerLifetime) {
  StartWithKeywords(0, false);
  // One hit of a 2-character keyword (4 GBK bytes) of weight 5: 5 x 4 / 6; a second hit of the same
  // keyword a tenth of that; a legal hit (粮食, -2) counts twice into the score.
  const Json::Value once = ParseJson(Std(api_->ScanDetail(G("这是经济。").c_str(), 2, 0)));
  EXPECT_DOUBLE_EQ(once["illegal"]["scan_val"].asDouble(), 5.0 * 4 / 6);
  const Json::Value twice = ParseJson(Std(api_->ScanDetail(G("经济，还是经济。").c_str(), 2, 0)));
  EXPECT_DOUBLE_EQ(twice["illegal"]["scan_val"].asDouble(), 5.0 * 4 / 6 * 1.1);
  const Json::Value legal = ParseJson(Std(api_->ScanDetail(G("粮食").c_str(), 2, 0)));
  EXPECT_DOUBLE_EQ(legal["score"].asDouble(), legal["illegal"]["scan_val"].asDouble() + 2 * legal["legal"]["scan_val"].asDouble());
  // The answer is the instance's: the next call on the handle overwrites it.
  const char* first = api_->ScanDetail(G("这是经济。").c_str(), 2, 0);
  const std::string copy = Std(first);
  api_->ScanDetail(G("教育").c_str(), 2, 0);
  EXPECT_NE(std::string(first), copy);
}

}  // namespace

namespace {

TEST_F(VorskLibrary, UndecodableNameBytesStayEscapedInTheTable) {
  for (int nEncode : {0, 1}) {
    SCOPED_TRACE(nEncode);
    StartWithKeywords(nEncode, nEncode == 1);
    const fs::path root = fs::absolute("oddnames" + std::to_string(nEncode));
    fs::remove_all(root);
    fs::create_directories(root);
    ASSERT_TRUE(testutil::WriteFile((root / "bad\xFF\xFEname.txt").string(), nEncode == 1 ? "经济报告。\n" : G("经济报告。\n")));
    const std::string out = fs::absolute("oddnames_out" + std::to_string(nEncode)).string();
    EXPECT_EQ(api_->ScanDir(root.c_str(), out.c_str(), nullptr, 1, 0, 0), 1);
    const auto rows = TableRows(ResultTable(out));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "\"" + root.string() + "/bad%FF%FEname.txt\"");
    api_->Exit();
  }
}

}  // namespace

namespace {

// Files whose paths reach beyond the system's path limit are read through their folders' handles
// and scanned like any other; a name's bytes that do not convert stay escaped; what cannot be read
// is counted in the statistics.
TEST_F(VorskLibrary, PathsBeyondTheLimitAreScanned) {
  StartWithKeywords(1, true);
  const fs::path root = fs::absolute("beyond");
  fs::remove_all(root);
  fs::create_directories(root);
  ASSERT_TRUE(testutil::WriteFile((root / "short.txt").string(), "经济报告。\n"));
  // Folders of 200 bytes, 25 deep: past 4096 bytes; a file at each level from the 15th, one of
  // them with bytes that are no UTF-8, and one document that cannot be read.
  const std::string name(200, 'd');
  const std::string odd = "odd\xFF\xFE.txt";
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const int top = dup(fd);
  auto put = [](int folder, const std::string& file, const std::string& text) {
    const int out = openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(out);
  };
  std::string path = root.string();
  for (int level = 0; level < 25; ++level) {
    const std::string dir = level == 0 ? "d" : name;
    ASSERT_EQ(mkdirat(fd, dir.c_str(), 0755), 0);
    const int next = openat(fd, dir.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    path += "/" + dir;
    if (level >= 14) put(fd, "a.txt", "经济报告第" + std::to_string(level) + "层。\n");
  }
  ASSERT_GT(path.size(), static_cast<size_t>(PATH_MAX));
  put(fd, odd, "教育报告。\n");
  put(fd, "broken.docx", "no zip at all");
  close(fd);
  const std::string out = fs::absolute("beyond_out").string();
  EXPECT_EQ(api_->ScanDir(root.c_str(), out.c_str(), nullptr, 2, 0, 0), 14);
  EXPECT_EQ(Std(api_->GetLastErrorMsg()).find("path limit"), std::string::npos) << Std(api_->GetLastErrorMsg());
  const auto rows = TableRows(ResultTable(out));
  std::set<std::string> names;
  for (const auto& row : rows) names.insert(row[2]);
  EXPECT_EQ(names.size(), 13u) << "every readable file has its row";
  EXPECT_EQ(names.count("\"" + path + "/odd%FF%FE.txt\""), 1u);
  EXPECT_EQ(names.count("\"" + path + "/a.txt\""), 1u);
  const std::string stat = testutil::Slurp(out + "/KeyStat.xls");
  EXPECT_NE(stat.find(":\t13\t" + G("个文件")), std::string::npos) << stat;
  EXPECT_NE(stat.find(G("未能读取的文件数") + ":\t1\n"), std::string::npos) << stat;
  // Tidy the deep tree by handles (the ordinary removal names every path).
  std::function<void(int, const std::string&)> tidy = [&](int parent, const std::string& dir) {
    const int handle = openat(parent, dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (handle < 0) return;
    for (const std::string& file : {std::string("a.txt"), odd, std::string("broken.docx")}) unlinkat(handle, file.c_str(), 0);
    tidy(handle, name);
    close(handle);
    unlinkat(parent, dir.c_str(), AT_REMOVEDIR);
  };
  tidy(top, "d");
  close(top);
  fs::remove_all(root);
}

}  // namespace

namespace {

// Keywords are matched without regard to the case of their letters and named as the list wrote
// them, in every place a user reads a key: records, hits of rules, the statistics report, the
// export, the directory scan's table; after a restart and after a further import.
TEST_F(VorskLibrary, KeysAreReportedAsWritten) {
  ASSERT_EQ(api_->Init(start_.c_str(), 1, ""), 1) << Std(api_->GetLastErrorMsg());
  const std::string list = fs::absolute("cased.txt").string();
  ASSERT_TRUE(testutil::WriteFile(list,
                                  "USA 国家 3\n"
                                  "usa 国家 3\n"  // the same keyword: its first writing names it
                                  "[Red Car] vehicle 5\n"
                                  "ＧＤＰ 经济 2\n"
                                  "iPhone 产品 2\n"
                                  "nato 组织 2\n"
                                  "NATO+iPhone 规则 1\n"));
  ASSERT_EQ(api_->ImportUserDict(list.c_str(), true, false, 0), 7) << Std(api_->GetLastErrorMsg());
  const std::string text = "the usa, a RED  CAR, gdp and IPHONE at Nato.";
  const std::set<std::string> expected = {"USA", "Red Car", "GDP", "iPhone", "nato"};
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const Json::Value record = ParseJson(Std(api_->ScanDetail(text.c_str(), 2, 0)));
    EXPECT_EQ(Keys(record["illegal"]), expected) << record;
    std::set<std::string> rules;
    for (const Json::Value& r : record["Rules"]) rules.insert(r.asString());
    for (const std::string& key : expected) EXPECT_EQ(rules.count(key), 1u) << key << " " << record;
    // The statistics report and the export name the keywords as written, and only so.
    ASSERT_EQ(api_->ScanStat("cased.xls", 0), 1);
    const std::string report = testutil::Slurp("cased.xls");
    ASSERT_GT(api_->ExportDict("cased_export.txt", 0), 0);
    const std::string exported = testutil::Slurp("cased_export.txt");
    for (const std::string& key : expected) {
      EXPECT_NE(report.find("\t" + key + "\t"), std::string::npos) << key << "\n" << report;
      EXPECT_NE(exported.find(key + "\t"), std::string::npos) << key << "\n" << exported;
    }
    for (const char* lower : {"\tusa\t", "\tred car\t", "\tgdp\t", "\tiphone\t"}) {
      EXPECT_EQ(report.find(lower), std::string::npos) << lower;
    }
    EXPECT_EQ(exported.find("\nusa\t"), std::string::npos) << exported;
  };
  check("imported");
  api_->Exit();
  ASSERT_EQ(api_->Init(start_.c_str(), 1, ""), 1) << Std(api_->GetLastErrorMsg());
  check("loaded again");
  const std::string more = fs::absolute("more.txt").string();
  ASSERT_TRUE(testutil::WriteFile(more, "Brexit 事件 2\nUSA 国家 3\n"));
  ASSERT_EQ(api_->ImportUserDict(more.c_str(), false, false, 0), 2);
  check("extended");

  const fs::path root = fs::absolute("cased_in");
  fs::remove_all(root);
  fs::create_directories(root);
  ASSERT_TRUE(testutil::WriteFile((root / "a.txt").string(), text + "\n"));
  const std::string out = fs::absolute("cased_out").string();
  ASSERT_EQ(api_->ScanDir(root.c_str(), out.c_str(), nullptr, 1, 0, 0), 1);
  const auto rows = TableRows(ResultTable(out));
  ASSERT_EQ(rows.size(), 1u);
  for (const std::string& key : expected) EXPECT_NE(rows[0][5].find(key), std::string::npos) << key << " " << rows[0][5];
  EXPECT_EQ(rows[0][5].find("usa"), std::string::npos) << rows[0][5];
}

}  // namespace

namespace {

// A sound-alike is evidence only where the text's own words there are no ordinary words: a
// dictionary word of the segmentation at the place (背景, 香港 of 对香港) or one-character words
// that make a known pair (几位, 使其) stand for themselves; a homophone the text has no word for
// (白跳) and spelled pinyin are found, in mode 3 and, where nothing else hit, in mode 0. A
// sound-alike made of characters the text uses as words (时起 of 6时起便, 日原 of 4日原济南)
// counts only where the keyword goes with a neighbour (开世 after a year, as 开始 is), unless it
// replaces characters by ones the tables never saw as words (嘚震) or the keyword is too rare for
// its neighbours to tell (白条).
TEST_F(VorskLibrary, SoundAlikesOnlyWhereTheTextHasNoWordOfItsOwn) {
  ASSERT_EQ(api_->Init(start_.c_str(), 1, ""), 1) << Std(api_->GetLastErrorMsg());
  const std::string list = fs::absolute("sounds.txt").string();
  ASSERT_TRUE(testutil::WriteFile(list, "北京 地名 2 1\n白条 金融 5 1\n纪委 机关 3 1\n时期 时间 1 1\n对象 人 1 1\n健康 身体 1 1\n"
                                  "日元 货币 1 1\n地震 灾害 1 1\n开始 时间 1 1\n"));
  ASSERT_EQ(api_->ImportUserDict(list.c_str(), true, false, 0), 9) << Std(api_->GetLastErrorMsg());
  const std::pair<const char*, const char*> cases[] = {
      {"他的背景很复杂。", ""},
      {"瞧，这几位老人晚年的生活多好。", ""},
      {"从而使其降温。", ""},
      {"他们对香港的投资增加了。", ""},
      {"石头坚抗风雨。", ""},
      {"他们用白跳骗钱。", "[音变]白条-->白跳"},
      {"他们用bai tiao骗钱。", "[音变]白条-->bai tiao"},
      {"工作人员自清晨６时起便开始忙碌。", ""},
      {"公司是去年１２月４日原济南泰山足球俱乐部组建的。", ""},
      {"强烈嘚震引起了关注。", "[音变]地震-->嘚震"},
      {"１９９５年开世，企业换了领导。", "[音变]开始-->开世"},
  };
  for (const int mode : {3, 0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(mode) + ": " + c.first);
      const Json::Value record = ParseJson(Std(api_->ScanDetail(c.first, mode, 0)));
      std::string sounds;
      for (const Json::Value& r : record["Rules"]) {
        if (r.asString().rfind("[音变]", 0) == 0) sounds += r.asString();
      }
      EXPECT_EQ(sounds, c.second) << record;
    }
  }
}

}  // namespace
