/*
 * Runs CFileParser over files in temporary folders and checks the extracted text, the result codes
 * and what is left on disk. Text and HTML are decoded in the process; PDF, Word, spreadsheet and
 * similar files go through converter programs found below the path given to SetScrivelPath, which
 * has to be set before such a file is parsed. Some tests replace those programs by shell scripts
 * in order to see their arguments, let them fail or let them hang, and others run the real tools.
 * A result of 0 means the file was handled, and negative results tell the kind of failure.
 */
#include "docextract/FileParser.h"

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
  // GoogleTest allows one capture of stdout at a time, so the capture ends here before returning,
  // and callers must not hold one of their own around this call.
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
  // Both programs share the script, which tells them apart by its own path and first argument.
  // Called as "--file in.pdf --dest DIR" it writes DIR/in.pdf.txt; called as "-m UTF-8.txt in.doc"
  // it writes in.doc.txt beside the input. The antiword copy sits one folder deeper and steps up
  // so that both append to one log.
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
  // The second constructor argument is the limit on the extracted text in bytes; 0 means no limit.
  CFileParser parser(true, 9216);
  EXPECT_STREQ(parser.GetExtList(),
               "7z;bz2;doc;docx;eml;gz;htm;html;odt;pdf;ppt;pptx;rar;rtf;shtml;tar;tex;txt;wps;xls;xlsx;xml;zip;");
  // Case in the extension does not matter ("7Z" gives 1003), and an unknown or empty one gives -1.
  // Related extensions can share a code: html and xml both give 1.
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
  // The bytes are written as they stand, and the text is what must come out in UTF-8, without the
  // byte-order mark. In page.html the script is dropped and &#20013; becomes 中; in gbk.htm the
  // text behind the closing tag gets a line of its own. The "\xAD" "B" literal is split because B
  // is a hex digit.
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
      {"page.html", "<html><body><p>A&#20013;B</p><script>x()</script></body></html>", "A\xE4\xB8\xAD" "B\n"},
      {"gbk.htm", testutil::G("<p>" + chinese + "</p>&#25991;"), chinese + "\n\xE6\x96\x87\n"},
  };
  CFileParser parser(true, 0);
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(dir / c.name, c.bytes));
    _tFileInfo info;
    EXPECT_EQ(ParseFile(parser, dir / c.name, info), 0) << c.name;
    EXPECT_EQ(info.text, c.text) << c.name;
    EXPECT_EQ(info.filename, dir / c.name);
    EXPECT_EQ(info.org_file, info.filename);
    // The size is that of the file, not of the text: a Chinese character takes two bytes in GBK
    // and three in the UTF-8 result.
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
  // The three-byte character would end at byte 9218, past the limit of 9216, so it is dropped
  // whole and 9215 bytes remain.
  EXPECT_EQ(info.text, std::string(9215, 'a'));

  ASSERT_TRUE(WriteFile(dir / "empty.txt", ""));
  _tFileInfo empty;
  // An empty file gives -2, whereas the file of unknown type below gives 0 with format -1 and no
  // text.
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
    // The limit itself is still accepted and one byte more gives -5; the size, time and name are
    // filled in either way, so a refused file can still be listed.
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
    // The scripts append to the log, so without this the second round would find 14 lines instead
    // of 7.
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
    // Four arguments come from the PDF call (--file, input, --dest, folder) and three from the
    // Word call (-m, UTF-8.txt, input). The input carries the fixed name "in" plus its extension,
    // so the original file name does not reach the converter.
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

// A converter that cannot be started and one that exits with an error both give -3 and differ only
// in the message. One that exits with 0 but writes no output gives -2, like an empty file.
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

// The names hold shell syntax or look like an option. As the 10000 bytes arrive for each of them,
// the converter did run, and no shell interpreted the name.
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
  // A command run by a shell could create the file in the test's folder or in the current folder
  // of the process, so both are checked.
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
  // The output name is returned even for an input without text, although no file is written for
  // it, so callers cannot take the name as proof of a file.
  EXPECT_EQ(parser.Parse2File((dir / "e.txt").c_str()), dir / "e.txt.txt");
  testing::internal::GetCapturedStdout();
  // The timestamp is the file's own and differs from run to run, so the comparison covers only the
  // start of the line up to that key.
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
  // A value of the wrong type, a document that is no object and text that is no JSON leave the
  // path empty and must not throw. The message checked after the loop comes from the last of the
  // three and ends with the text that failed to parse.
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
  // A missing tool fails this test, whereas the later test on converter output is skipped in that
  // case.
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
  // Paragraphs end in "\r\n" on this route, unlike the "\n" of the HTML results.
  EXPECT_EQ(tex.text, "Hello " + chinese + ".\r\nSecond paragraph.\r\n");
  EXPECT_FALSE(fs::exists(dir / "paper.tex.docx"));
  EXPECT_EQ(doctest::ListTree(dir.path()).size(), 6u);
}

// With the encoding model loaded (as the scanner has it), text without a byte-order mark is
// detected: GBK and UTF-16 become UTF-8.
TEST(FileParser, DetectedEncodingsWithTheModel) {
  const std::string model = std::string(PROJECT_BUILD_DIR) + "/Data/CodeTrans.model";
  // The model is shared by the whole process, not handed to the parser, so it must be loaded
  // before parsing and released at the end, or later tests would run with it still loaded.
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

// What a reader of the document sees is what the converters give: RTF letters (GBK bytes in the
// document's code page), every cell of a spreadsheet in sheet order, and paragraphs that the page
// layout wrapped inside a word kept whole.
TEST(FileParser, ConvertersReadWhatAReaderSees) {
  for (const char* tool : {"/usr/bin/antiword", "/usr/bin/pdftotext", "/usr/bin/pandoc"}) {
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " not installed (scripts/install-deps.sh)";
  }
  TempDir dir;
  CFileParser parser(true, 0);
  parser.SetScrivelPath(DOCEXTRACT_SCRIVEL_DIR);
  // 中文 as \u escapes, 中 as GBK bytes.
  ASSERT_TRUE(WriteFile(dir / "letter.rtf",
                        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl\\f0 SimSun;}\\f0 Dear \\u20013?\\u25991?\\par "
                        "letter \\'d6\\'d0 text\\par}"));
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The workbook lists sheet B (rId2, sheet2.xml) before A (rId1, sheet1.xml), so B's row has to
  // come first although its file name sorts second. The cells cover several ways of storing a
  // value: index 0 into the shared strings, inline text, a plain number, a boolean 1 shown as
  // TRUE, and a formula shown by its stored result.
  ASSERT_TRUE(doctest::MakeZip(
      dir / "cells.xlsx",
      {{"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                               "\"><sheets><sheet name=\"B\" r:id=\"rId2\"/><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
        "Target=\"worksheets/sheet2.xml\"/></Relationships>"},
       {"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\"><si><t>shared</t></si></sst>"},
       {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c>"
                                    "<c t=\"inlineStr\"><is><t>inline</t></is></c><c><v>2189.5</v></c></row></sheetData></worksheet>"},
       {"xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData><row r=\"1\"><c t=\"b\"><v>1</v></c>"
                                    "<c t=\"str\"><f>A1</f><v>formula</v></c></row></sheetData></worksheet>"}}));
  const std::string keywords = "\xE4\xBC\x9A\xE8\xAE\xAE\xE7\xB2\xBE\xE7\xA5\x9E";  // 会议精神 (cut by the wrap)
  const std::string economy = "\xE7\xBB\x8F\xE6\xB5\x8E\xE5\xB7\xA5\xE4\xBD\x9C";    // 经济工作 (cut in the second)
  fs::copy_file(testutil::Fixture("docextract/wrapped.pdf"), dir / "wrapped.pdf");
  fs::copy_file(testutil::Fixture("docextract/wrapped.doc"), dir / "wrapped.doc");
  struct Case {
    const char* file;
    int format;
    std::vector<std::string> expected;
  } cases[] = {
      {"letter.rtf", 15, {"Dear \xE4\xB8\xAD\xE6\x96\x87\n", "letter \xE4\xB8\xAD text"}},
      {"cells.xlsx", 11, {"TRUE\tformula\nshared\tinline\t2189.5\n"}},
      {"wrapped.pdf", 13, {keywords, economy}},
      {"wrapped.doc", 18, {keywords, economy}},
  };
  for (const Case& c : cases) {
    _tFileInfo info;
    EXPECT_EQ(ParseFile(parser, dir / c.file, info), 0) << c.file << ": " << GetLastErrorMessage();
    EXPECT_EQ(info.format, c.format) << c.file;
    for (const std::string& word : c.expected) {
      EXPECT_NE(info.text.find(word), std::string::npos) << c.file << ": " << info.text;
    }
    if (c.format == 13 || c.format == 18) {
      // Both paragraphs, each whole on one line.
      size_t lines = 0;
      // A line break left inside the word would make the search miss it, so two hits show that the
      // word is whole in both paragraphs.
      for (size_t pos = 0; (pos = info.text.find(keywords, pos)) != std::string::npos; ++pos) ++lines;
      EXPECT_EQ(lines, 2u) << c.file << ": " << info.text;
    }
  }
}

// A converter that hangs is stopped at the time limit with every process it started; the file is
// reported as not read, its work folder is removed, and the rest of a container is still read.
TEST(FileParser, HangingConverterIsStoppedAndReported) {
  TempDir dir;
  // Work folders are created below TMPDIR, so pointing it at a folder of its own makes anything
  // left behind visible in the check further down.
  TempDir tmp;
  const std::string root = dir / "Scrivel";
  fs::create_directories(root);
  // The shell starts sleep in the background and waits for it, so stopping only the shell would
  // leave sleep running.
  ASSERT_TRUE(WriteFile(root + "/09Scrivel", "#!/bin/sh\nsleep 600 &\nwait\n"));
  chmod((root + "/09Scrivel").c_str(), 0755);
  ASSERT_TRUE(doctest::MakeZip(dir / "box.zip", {{"slow.pdf", "%PDF-1.4"}, {"fine.txt", "still read"}}));
  setenv("TMPDIR", tmp.path().c_str(), 1);
  CFileParser parser(true, 9216);
  parser.SetScrivelPath(root + "/");
  parser.SetConverterTimeout(1);
  _tFileInfo info;
  // The container itself gives 1 and not a negative code; the failure is recorded in not_read of
  // the child concerned.
  EXPECT_EQ(ParseFile(parser, dir / "box.zip", info), 1);
  // Unset before the ASSERT below, which would leave the function early and keep the variable set
  // for later tests.
  unsetenv("TMPDIR");
  ASSERT_EQ(info.vecChild.size(), 2u);
  EXPECT_EQ(info.vecChild[0].text, "");
  EXPECT_NE(info.vecChild[0].not_read.find("converter ran longer than 1 s and was stopped"), std::string::npos)
      << info.vecChild[0].not_read;
  EXPECT_EQ(info.vecChild[1].text, "still read");
  EXPECT_EQ(doctest::ListTree(tmp.path()), std::vector<std::string>{});
  // The setting from the converter folder's configuration, the import side's included.
  ASSERT_TRUE(WriteFile(root + "/Scrivel-Configure.json", "{\"ConverterTimeout\":42}"));
  // The value from the file replaces the 1 second set by hand above.
  parser.ReadConfig();
  EXPECT_EQ(parser.GetConverterTimeout(), 42);
}

// HTML as a reader sees it, on the scan side and the import side alike: no script or style text,
// every character reference decoded, inline markup inside a word adds nothing, and a GBK page in
// the HTML4 form of the charset declaration.
TEST(FileParser, HtmlAsAReaderSeesIt) {
  TempDir dir;
  const std::string zhong = "\xE4\xB8\xAD", wen = "\xE6\x96\x87", bai = "\xE7\x99\xBD";  // 中 文 白
  // In refs.html the three spellings of 白 in hex and decimal (0x767D is 30333) give the same
  // character, &nbsp; stays a no-break space and &NotEqualTilde; yields two code points. The title
  // and noscript texts are kept, the comment is not. In html4.htm the cells are joined by a tab
  // and the row ends with a line break.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"refs.html",
       "<html><head><title>T</title><style>p{font:secretstyle}</style><script>var s='secretscript';</script></head>"
       "<body><p>&#x767D;&#x767d;&#30333; &eacute;&hellip;&nbsp;&amp;&NotEqualTilde;</p><p>"
       + zhong + "<b>" + wen + "</b></p><noscript>plain</noscript><!-- hidden --></body></html>",
       "T\n" + bai + bai + bai + " \xC3\xA9\xE2\x80\xA6\xC2\xA0&\xE2\x89\x82\xCC\xB8\n" + zhong + wen + "\nplain\n"},
      {"html4.htm",
       testutil::G("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
                   "<body><table><tr><td>" + zhong + wen + "</td><td>&#20013;&#25991;</td></tr></table></body></html>"),
       zhong + wen + "\t" + zhong + wen + "\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(dir / c.name, c.bytes));
    CFileParser parser(true, 0);
    _tFileInfo info;
    EXPECT_EQ(ParseFile(parser, dir / c.name, info), 0) << c.name;
    EXPECT_EQ(info.text, c.text) << c.name;
  }
}
