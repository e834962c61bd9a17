#include "FileParser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "encoding/EncodingDetector.h"
#include "DocextractTestUtil.h"
#include "base/Globals.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using doctest::TempDir;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// Parses quietly (the extractor prints progress lines).
int ParseFile(CFileParser& parser, const std::string& file, _tFileInfo& info) {
  testing::internal::CaptureStdout();
  const int result = parser.Parse(file.c_str(), info, nullptr);
  testing::internal::GetCapturedStdout();
  return result;
}

// A converter folder whose programs log their arguments (one per line) to "argv.log" in it and
// write 10000 bytes of "x" as their output.
std::string FakeConverters(const TempDir& dir) {
  const std::string root = dir / "Scrivel";
  fs::create_directories(root + "/antiword");
  fs::create_directories(root + "/latex");
  const std::string script =
      "#!/bin/sh\n"
      "log=\"$(dirname \"$0\")/argv.log\"\n"
      "case \"$0\" in */antiword/*) log=\"$(dirname \"$0\")/../argv.log\" ;; esac\n"
      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
      "case \"$1\" in\n"
      "  --file) out=\"$4/$(basename \"$2\").txt\" ;;\n"
      "  *) out=\"$3.txt\" ;;\n"
      "esac\n"
      "head -c 10000 /dev/zero | tr '\\0' x > \"$out\"\n";
  for (const char* prog : {"09Scrivel", "antiword/antiword"}) {
    WriteFile(root + "/" + prog, script);
    chmod((root + "/" + prog).c_str(), 0755);
  }
  return root + "/";
}

}  // namespace

TEST(FileParser, ExtensionList) {
  CFileParser parser(true, 9216);
  EXPECT_STREQ(parser.GetExtList(),
               "7z;bz2;doc;docx;eml;gz;htm;html;odt;pdf;ppt;pptx;rar;rtf;shtml;tar;tex;txt;wps;xls;xlsx;xml;zip;");
  struct Case {
    std::string ext;
    int code;
  } cases[] = {{"txt", 0},  {"TXT", 0},   {"Html", 1},  {"xml", 1},     {"xlsx", 11}, {"ppt", 12},
               {"pdf", 13}, {"docx", 14}, {"odt", 17},  {"doc", 18},    {"wps", 19},  {"tex", 20}, {"rtf", 15},
               {"eml", 100}, {"zip", 1000}, {"gz", 1001}, {"rar", 1002}, {"7Z", 1003}, {"bz2", 1004},
               {"", -1},    {"jpg", -1}};
  for (Case& c : cases) EXPECT_EQ(parser.GetFormat(c.ext), c.code) << c.ext;
  EXPECT_STREQ(parser.SetExtList("txt;"), "txt;");
}

TEST(FileParser, PlainFilesAndEncodings) {
  TempDir dir;
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC";  // 中文文本
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"utf8.txt", chinese + " ok", chinese + " ok"},
      {"bom.TXT", "\xEF\xBB\xBF" + chinese, chinese},
      {"gbk.txt", testutil::G(chinese + "gbk"), chinese + "gbk"},
      {"utf16.txt", "\xFF\xFE" + testutil::Iconv(chinese, "UTF-8", "UTF-16LE"), chinese},
      {"utf16be.txt", "\xFE\xFF" + testutil::Iconv(chinese, "UTF-8", "UTF-16BE"), chinese},
      {"page.html", "<html><body><p>A&#20013;B</p><script>x()</script></body></html>", "A\xE4\xB8\xAD" "B "},
      {"gbk.htm", testutil::G("<p>" + chinese + "</p>&#25991;"), chinese + " \xE6\x96\x87"},
  };
  CFileParser parser(true, 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(dir / c.name, c.bytes));
    _tFileInfo info;
    EXPECT_EQ(ParseFile(parser, dir / c.name, info), 0) << c.name;
    EXPECT_EQ(info.text, c.text) << c.name;
    EXPECT_EQ(info.filename, dir / c.name);
    EXPECT_EQ(info.org_file, info.filename);
    EXPECT_EQ(info.size, c.bytes.size());
  }
}

TEST(FileParser, LimitsAndOddFiles) {
  TempDir dir;
  // The cut never falls inside a character: 9216 is inside the 3-byte character at 9215..9217.
  ASSERT_TRUE(WriteFile(dir / "long.txt", std::string(9215, 'a') +
                                              "\xE4\xB8\xAD" + std::string(100, 'b')));
  CFileParser parser(true, 9216);
  _tFileInfo info;
  EXPECT_EQ(ParseFile(parser, dir / "long.txt", info), 0);
  EXPECT_EQ(info.text, std::string(9215, 'a'));

  ASSERT_TRUE(WriteFile(dir / "empty.txt", ""));
  _tFileInfo empty;
  EXPECT_EQ(ParseFile(parser, dir / "empty.txt", empty), -2);

  ASSERT_TRUE(WriteFile(dir / "Notes.unknown", "text"));
  _tFileInfo unknown;
  EXPECT_EQ(ParseFile(parser, dir / "Notes.unknown", unknown), 0);
  EXPECT_EQ(unknown.format, -1);
  EXPECT_EQ(unknown.name, "Notes");
  EXPECT_EQ(unknown.text, "");

  _tFileInfo missing;
  EXPECT_EQ(ParseFile(parser, dir / "missing.txt", missing), -1);
  EXPECT_EQ(GetLastErrorMessage(), "Fail read file " + dir / "missing.txt");

  // Sizes at the limit, on sparse files of an unknown type so that nothing is read.
  for (off_t size : {off_t(100000000), off_t(100000001)}) {
    const std::string name = dir / ("big" + std::to_string(size) + ".bin");
    const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    _tFileInfo big;
    EXPECT_EQ(ParseFile(parser, name, big), size > 100000000 ? -5 : 0);
    EXPECT_EQ(big.size, static_cast<uint64_t>(size));
    EXPECT_NE(big.timestamp, 0);
    EXPECT_EQ(big.format, -1);
    EXPECT_EQ(big.org_file, name);
  }

  // A pipe named like a text file is refused instead of blocking the reader.
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  _tFileInfo pipe;
  EXPECT_EQ(ParseFile(parser, dir / "pipe.txt", pipe), -2);
}

TEST(FileParser, ConverterCommandsAndOutputs) {
  TempDir dir;
  const std::string converters = FakeConverters(dir);
  for (const char* name : {"a.pdf", "b.doc"}) ASSERT_TRUE(WriteFile(dir / name, "%PDF"));
  for (size_t limit : {size_t(9216), size_t(0)}) {
    CFileParser parser(true, limit);
    parser.SetScrivelPath(converters);
    fs::remove(dir / "Scrivel/argv.log");
    _tFileInfo pdf, doc;
    EXPECT_EQ(ParseFile(parser, dir / "a.pdf", pdf), 0);
    EXPECT_EQ(ParseFile(parser, dir / "b.doc", doc), 0);
    EXPECT_EQ(pdf.text.size(), limit == 0 ? 10000u : limit);
    EXPECT_EQ(doc.text.size(), limit == 0 ? 10000u : limit);
    // The converters ran on a link in a private folder; nothing was written beside the input.
    const std::string log = Slurp(dir / "Scrivel/argv.log");
    const auto lines = [&] {
      std::vector<std::string> v;
      size_t s = 0, e;
      while ((e = log.find('\n', s)) != std::string::npos) v.push_back(log.substr(s, e - s)), s = e + 1;
      return v;
    }();
    ASSERT_EQ(lines.size(), 7u) << log;
    EXPECT_EQ(lines[0], "--file");
    EXPECT_EQ(fs::path(lines[1]).filename(), "in.pdf");
    EXPECT_EQ(lines[2], "--dest");
    EXPECT_EQ(fs::path(lines[1]).parent_path(), lines[3]);
    EXPECT_EQ(lines[4], "-m");
    EXPECT_EQ(lines[5], "UTF-8.txt");
    EXPECT_EQ(fs::path(lines[6]).filename(), "in.doc");
    EXPECT_FALSE(fs::exists(lines[3])) << "work folder left behind";
    EXPECT_EQ(doctest::ListTree(dir.path()).size(), 8u);  // Scrivel tree (6) and the two inputs
  }
}

TEST(FileParser, MissingOrFailingConverterIsAnError) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "a.xls", "x"));
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(dir / "nowhere/");
  _tFileInfo info;
  EXPECT_EQ(ParseFile(parser, dir / "a.xls", info), -3);
  EXPECT_NE(GetLastErrorMessage().find("converter cannot be run"), std::string::npos) << GetLastErrorMessage();

  fs::create_directories(dir / "fail");
  WriteFile(dir / "fail/09Scrivel", "#!/bin/sh\nexit 3\n");
  chmod((dir / "fail/09Scrivel").c_str(), 0755);
  parser.SetScrivelPath(dir / "fail/");
  _tFileInfo failed;
  EXPECT_EQ(ParseFile(parser, dir / "a.xls", failed), -3);
  EXPECT_NE(GetLastErrorMessage().find("status 3"), std::string::npos) << GetLastErrorMessage();

  WriteFile(dir / "fail/09Scrivel", "#!/bin/sh\nexit 0\n");
  _tFileInfo silent;
  EXPECT_EQ(ParseFile(parser, dir / "a.xls", silent), -2);
}

TEST(FileParser, HostileNamesRunNothing) {
  TempDir dir;
  const std::string converters = FakeConverters(dir);
  CFileParser parser(true, 0);
  parser.SetScrivelPath(converters);
  for (const char* name : {"$(touch pwned).pdf", "`touch pwned`.doc", "a\"; touch pwned; \".pdf", "-rf.pdf"}) {
    ASSERT_TRUE(WriteFile(dir / name, "x")) << name;
    _tFileInfo info;
    EXPECT_EQ(ParseFile(parser, dir / name, info), 0) << name;
    EXPECT_EQ(info.text.size(), 10000u) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST(FileParser, JsonAndTextFileOutputs) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "a.txt", "hello"));
  ASSERT_TRUE(WriteFile(dir / "e.txt", ""));
  CFileParser parser(true, 9216);
  testing::internal::CaptureStdout();
  const std::string json = parser.Parse((dir / "a.txt").c_str());
  EXPECT_EQ(parser.Parse2File((dir / "a.txt").c_str()), dir / "a.txt.txt");
  EXPECT_EQ(parser.Parse2File((dir / "e.txt").c_str()), dir / "e.txt.txt");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(json.rfind("{\"author\":\"\",\"child_count\":0,\"children\":null,\"display_name\":\"" + dir / "a.txt" +
                           "\",\"filename\":\"" + dir / "a.txt" +
                           "\",\"format\":0,\"name\":\"a\",\"org_file\":\"" + dir / "a.txt" +
                           "\",\"size\":5,\"text\":\"hello\",\"timestamp\":",
                       0),
            0u)
      << json;
  EXPECT_EQ(Slurp(dir / "a.txt.txt"), "\xEF\xBB\xBFhello");
  EXPECT_FALSE(fs::exists(dir / "e.txt.txt"));
}

TEST(FileParser, ConverterConfiguration) {
  TempDir dir;
  CFileParser parser(true, 0);
  parser.SetScrivelPath(dir.path() + "/");
  for (const char* text : {"{\"GitPath\":7}", "[1]", "not json"}) {
    WriteFile(dir / "Scrivel-Configure.json", text);
    EXPECT_NO_THROW(parser.ReadConfig());
    EXPECT_EQ(parser.GetGitPath(), "");
  }
  EXPECT_EQ(GetLastErrorMessage(), "Read Argument Infor Error!not json");
  WriteFile(dir / "Scrivel-Configure.json", "{\"GitPath\":\"/opt/git\"}");
  parser.ReadConfig();
  EXPECT_EQ(parser.GetGitPath(), "/opt/git");
}

// The project's converter programs over the Debian tools, on the committed fixtures.
TEST(FileParser, RealConverters) {
  for (const char* tool : {"/usr/bin/antiword", "/usr/bin/pdftotext", "/usr/bin/xls2csv", "/usr/bin/pandoc"}) {
    ASSERT_EQ(access(tool, X_OK), 0) << tool << " not installed (scripts/install-deps.sh)";
  }
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95\xE6\x96\x87\xE6\xA1\xA3";  // 中文测试文档
  const std::string apple = "\xE8\x8B\xB9\xE6\x9E\x9C";                                                  // 苹果
  TempDir dir;
  struct Case {
    const char* fixture;
    int format;
    std::string word;
  } cases[] = {
      {"report.doc", 18, chinese},  {"report.pdf", 13, chinese}, {"report.odt", 17, chinese},
      {"sheet.xls", 11, apple},     {"slides.pptx", 12, "slide text"},
  };
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(DOCEXTRACT_SCRIVEL_DIR);
  for (const Case& c : cases) {
    // A copy under a name with blanks and shell characters.
    const std::string name = dir / (std::string("my $(x) 'file' ") + c.fixture);
    fs::copy_file(testutil::Fixture(std::string("docextract/") + c.fixture), name);
    _tFileInfo info;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseFile(parser, name, info), 0) << c.fixture;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(info.format, c.format);
    EXPECT_NE(info.text.find(c.word), std::string::npos) << c.fixture << ": " << info.text;
  }
  // LaTeX through pandoc to DOCX, then the DOCX reader.
  ASSERT_TRUE(WriteFile(dir / "paper.tex",
                        "\\documentclass{article}\n\\begin{document}\nHello " + chinese + ".\n\n"
                        "Second paragraph.\n\\end{document}\n"));
  _tFileInfo tex;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ParseFile(parser, dir / "paper.tex", tex), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(tex.text, "Hello " + chinese + ".\r\nSecond paragraph.\r\n");
  EXPECT_FALSE(fs::exists(dir / "paper.tex.docx"));
  EXPECT_EQ(doctest::ListTree(dir.path()).size(), 6u);
}

// With the encoding model loaded (as the scanner has it), text without a byte-order mark is
// detected: GBK and UTF-16 become UTF-8.
TEST(FileParser, DetectedEncodingsWithTheModel) {
  const std::string model = std::string(PROJECT_BUILD_DIR) + "/Data/CodeTrans.model";
  ASSERT_EQ(CodeTrans_Initialize(model.c_str()), 0) << "no " << model;
  const std::string text =
      "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA\xE6\xB0\x91\xE9\x93\xB6\xE8\xA1\x8C\xE4\xBB\x8A\xE5\xA4\xA9\xE5\x8F\x91"
      "\xE5\xB8\x83\xE4\xBA\x86\xE6\x96\xB0\xE7\x9A\x84\xE7\xBB\x9F\xE8\xAE\xA1\xE6\x95\xB0\xE6\x8D\xAE\xE3\x80\x82";
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"gbk.txt", testutil::G(text)},
      {"utf16.txt", testutil::Iconv(text, "UTF-8", "UTF-16LE")},
      {"utf8.txt", text},
  };
  CFileParser parser(true, 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(dir / c.name, c.bytes));
    _tFileInfo info;
    EXPECT_EQ(ParseFile(parser, dir / c.name, info), 0) << c.name;
    EXPECT_EQ(info.text, text) << c.name;
  }
  CodeTrans_Destroy();
}
