/*
 * Runs whole imports through CDocxParser: from a document on disk, through an external converter
 * or the text reader, to the model and the XML, JSON and HTML files written beside the input.
 * Tests that write files work in a TempDir, with copies of the fixtures. Importer points the
 * parser at the source tree's converters; some tests then set m_sDataPath to a folder of shell
 * scripts that play converter. Failures show in the return value, with the reason in
 * GetLastErrorMessage, which is shared and therefore read right after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <json/value.h>

#include "base/SystemRun.h"
#include "DocextractTestUtil.h"
#include "docextract/DocxParser.h"
#include "docextract/FileInfo.h"
#include "TestUtil.h"
#include "base/Globals.h"

using doctest::TempDir;

namespace {

const std::string kReportTitle = "\xE6\x8A\xA5\xE5\x91\x8A\xE6\xA0\x87\xE9\xA2\x98";  // 报告标题
const std::string kReportText = "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xBB\xBD";   // 这是一份

// Outputs are named after the input and written beside it, so a test imports a copy. EXPECT is
// used because ASSERT needs a function that returns void.
std::string Copy(const std::string& fixture, const std::string& target) {
  EXPECT_TRUE(testutil::WriteFile(target, testutil::Slurp(testutil::Fixture(fixture))));
  return target;
}

// The top-level paragraphs come first and the cells of all tables after them, so the result is fit
// for searching but does not show the document's order.
std::string AllText(const CDocxParser& parser) {
  std::string s;
  for (const _tParagraph& para : parser.m_vecParagraph) s += para.text + "\n";
  for (const _tTable& table : parser.m_vecTable) {
    for (const auto& row : table.rows) {
      for (const auto& cell : row) {
        for (const _tParagraph& para : cell) s += para.text + "\n";
      }
    }
  }
  return s;
}

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof(buf)) != nullptr ? buf : "";
}

// A parser on the converters of the source tree.
struct Importer {
  Importer() { parser.m_sDataPath = DOCEXTRACT_DATA_DIR; }
  int Import(const std::string& file, int nType = 0, int nFormat = 0) {
    // gtest allows one stdout capture at a time, so Import must not be called while a test has its
    // own capture open.
    testing::internal::CaptureStdout();
    const int n = parser.ImportFile(file.c_str(), "", nType, nFormat);
    testing::internal::GetCapturedStdout();
    return n;
  }
  CDocxParser parser;
};

}  // namespace

TEST(DocxImport, EveryInputKindWithTheInstalledConverters) {
  TempDir dir;
  // A DOCX made by pandoc from the report's text, a LaTeX file and a plain text.
  ASSERT_EQ(system_run({"/usr/bin/pandoc", testutil::Fixture("docextract/report.md"), "-o", dir / "report.docx"}, "", 120), 0);
  ASSERT_TRUE(testutil::WriteFile(dir / "b.tex", "\\documentclass{article}\\begin{document}\\section{Intro}Hello from \\LaTeX{} text.\\end{document}\n"));
  ASSERT_TRUE(testutil::WriteFile(dir / "d.log", "first line\n\n  second line\r\nthird"));
  const struct {
    std::string file;
    std::string expectedText;
    std::string format;
    std::string output;  // name of the structure file
  } cases[] = {
      {dir / "report.docx", kReportText, "docx", "report.xml"},
      {Copy("docextract/report.doc", dir / "word.doc"), kReportText, "doc", "word.xml"},
      {Copy("docextract/report.pdf", dir / "a.PDF"), kReportText, "PDF", "a.xml"},
      {dir / "b.tex", "Hello from", "tex", "b.xml"},
      {Copy("docextract/sheet.xls", dir / "c.xls"), "\xE8\x8B\xB9\xE6\x9E\x9C", "xls", "c.xml"},  // 苹果
      {dir / "d.log", "second line", "log", "d.xml"},
  };
  // The working directory belongs to the whole process; an import that changed it would upset
  // relative paths everywhere else.
  const std::string cwd = Cwd();
  for (const auto& c : cases) {
    Importer importer;
    EXPECT_EQ(importer.Import(c.file), 1) << c.file << ": " << GetLastErrorMessage();
    EXPECT_NE(AllText(importer.parser).find(c.expectedText), std::string::npos) << c.file;
    const std::string xml = testutil::Slurp(dir / c.output);
    // The format is the extension as spelled in the file name, so a.PDF gives PDF and not pdf.
    EXPECT_NE(xml.find("<format>" + c.format + "</format>"), std::string::npos) << c.file;
    EXPECT_EQ(system_run({"/usr/bin/xmllint", "--noout", dir / c.output}, "", 60), 0) << c.file;
  }
  EXPECT_EQ(Cwd(), cwd);
  // Only the structure documents (and the page of a text import) are written beside the inputs:
  // no intermediate DOCX, HTML or text.
  EXPECT_EQ(doctest::ListTree(dir.path()),
            (std::vector<std::string>{"a.PDF", "a.xml", "a_Content.xml", "b.tex", "b.xml", "b_Content.xml", "c.xls",
                                      "c.xml", "c_0.htm", "c_Content.xml", "d.log", "d.xml", "d_0.htm", "d_Content.xml",
                                      "report.docx", "report.xml", "report_Content.xml", "word.doc", "word.xml",
                                      "word_Content.xml"}));
}

TEST(DocxImport, DocxWithHtmlPages) {
  TempDir dir;
  ASSERT_EQ(system_run({"/usr/bin/pandoc", testutil::Fixture("docextract/report.md"), "-o", dir / "report.docx"}, "", 120), 0);
  Importer importer;
  // Format 1 asks for the structure as JSON, read back below from report.json and
  // report_Content.json.
  ASSERT_EQ(importer.Import(dir / "report.docx", 0, 1), 1) << GetLastErrorMessage();
  CDocxParser& parser = importer.parser;
  // Every paragraph is anchored, on page 0. (pandoc writes the style id before the style type,
  // which the style reader does not take, so its headings make no outline.)
  EXPECT_EQ(parser.m_vecParagraph[0].text, kReportTitle);
  ASSERT_EQ(parser.m_vecPageParaID.size(), 1u);
  EXPECT_EQ(parser.m_vecPageParaID[0], parser.m_vecParagraph[0].id);
  for (const _tParagraph& para : parser.m_vecParagraph) {
    char buf[32];
    snprintf(buf, sizeof(buf), "name=\"%08X\"", para.id);
    if (para.level != kLevelTable) EXPECT_NE(parser.m_sHtmlText.find(buf), std::string::npos) << para.text;
    EXPECT_EQ(para.page_num, 0);
  }
  // The cells of the table are anchored too.
  char buf[32];
  // at() throws when the table, row or cell is not there, so a lost table fails the test instead
  // of reading past the end.
  snprintf(buf, sizeof(buf), "name=\"%08X\"", parser.m_vecTable.at(0).rows.at(1).at(0).at(0).id);
  EXPECT_NE(parser.m_sHtmlText.find(buf), std::string::npos);
  Json::Value root;
  ASSERT_TRUE(ParseJsonText(testutil::Slurp(dir / "report.json"), root));
  EXPECT_EQ(root["pages_count"].asInt(), 1);
  EXPECT_EQ(root["format"].asString(), "docx");
  ASSERT_TRUE(ParseJsonText(testutil::Slurp(dir / "report_Content.json"), root));
  EXPECT_TRUE(root.isMember("DocStruCount"));
  // Pages, and the rendering made again.
  ASSERT_NE(parser.OutputHtmlPages(), nullptr);
  EXPECT_NE(testutil::Slurp(dir / "report_0.htm").find("charset=utf-8"), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(parser.ReuildHtml("http://x"), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(parser.m_sURLPrefix, "http://x");
  // The structure XML loads back, with the page HTML beside it.
  CDocxParser back;
  // The import was asked for JSON, so GetXMLFile is called before LoadDocResult opens report.xml.
  ASSERT_NE(parser.GetXMLFile(0), nullptr);
  EXPECT_GT(back.LoadDocResult((dir / "report.xml").c_str()), 0u);
  EXPECT_EQ(back.m_vecParagraph.size(), parser.m_vecParagraph.size());
  EXPECT_EQ(back.m_vecDocStruct, parser.m_vecDocStruct);
  // The page HTML is found: the pages the import wrote, read back in order.
  char anchor[32];
  snprintf(anchor, sizeof(anchor), "name=\"%08X\"", parser.m_vecParagraph[0].id);
  EXPECT_NE(back.m_sHtmlText.find(anchor), std::string::npos);
}

// Each case fails in its own way: pdf2docx is absent from data, 09Scrivel exits with 3 and
// Doc2Docx sleeps. The absent and the stopped converter give -1, the failed spreadsheet conversion
// -3.
TEST(DocxImport, MissingFailingAndSlowConvertersAreReportedPerFile) {
  TempDir dir;
  TempDir data;
  ASSERT_EQ(mkdir((data / "Scrivel").c_str(), 0755), 0);
  ASSERT_TRUE(testutil::WriteFile(data / "Scrivel/09Scrivel", "#!/bin/sh\nexit 3\n"));
  // Without the execute bit the script could not be run, and the case would report that instead of
  // status 3.
  ASSERT_EQ(chmod((data / "Scrivel/09Scrivel").c_str(), 0755), 0);
  // exec puts sleep in the shell's place, so stopping the converter's process ends the sleep too.
  // The 60 s are far above the limit of 1 s set below.
  ASSERT_TRUE(testutil::WriteFile(data / "Scrivel/Doc2Docx", "#!/bin/sh\nexec sleep 60\n"));
  ASSERT_EQ(chmod((data / "Scrivel/Doc2Docx").c_str(), 0755), 0);
  const struct {
    std::string file;
    int result;
    std::string why;
  } cases[] = {
      {Copy("docextract/report.pdf", dir / "a.pdf"), -1, "converter cannot be run (missing or not executable): " + data.path() + "/pdf2docx/pdf2docx"},
      {Copy("docextract/sheet.xls", dir / "c.xls"), -3, "converter failed with status 3"},
      {Copy("docextract/report.doc", dir / "w.doc"), -1, "converter ran longer than 1 s and was stopped"},
  };
  for (const auto& c : cases) {
    Importer importer;
    importer.parser.m_sDataPath = data.path();
    importer.parser.m_nConverterTimeout = 1;
    EXPECT_EQ(importer.Import(c.file), c.result) << c.file;
    const std::string error = GetLastErrorMessage();
    EXPECT_NE(error.find("Cannot convert file " + c.file + ": " + c.why), std::string::npos) << error;
  }
}

// The input's name holds a command substitution, quotes and blanks. The converter must see only
// in.docx in a working folder of its own; a file pwned in dir or in the current folder would show
// that a shell had expanded the name.
TEST(DocxImport, ConvertersSeeALinkInAPrivateFolder) {
  TempDir dir;
  TempDir data;
  ASSERT_EQ(mkdir((data / "Scrivel").c_str(), 0755), 0);
  // A stand-in that records its working directory and arguments and writes the outputs.
  const std::string log = data / "calls.log";
  // Each call adds one line to the log: the script's working folder and its two arguments. ${2%.*}
  // cuts the extension off the second one, so in.docx gives in.htm beside it as the rendering.
  ASSERT_TRUE(testutil::WriteFile(data / "Scrivel/Doc2Docx",
                                  "#!/bin/sh\necho \"$PWD|$1|$2\" >> '" + log + "'\n"
                                  "cp '" + testutil::Fixture("docextract/report.doc") + "' /dev/null\n"
                                  "printf '<html><body><div class=WordSection1><p class=a>x</p></div></body></html>' > \"${2%.*}.htm\"\n"));
  ASSERT_EQ(chmod((data / "Scrivel/Doc2Docx").c_str(), 0755), 0);
  ASSERT_TRUE(doctest::MakeDocx(dir / "a$(touch pwned) 'q'.docx", "<w:p><w:r><w:t>Body text here</w:t></w:r></w:p>"));
  const std::string cwd = Cwd();
  Importer importer;
  importer.parser.m_sDataPath = data.path();
  EXPECT_EQ(importer.Import(dir / "a$(touch pwned) 'q'.docx"), 1) << GetLastErrorMessage();
  EXPECT_EQ(Cwd(), cwd);
  const std::string calls = testutil::Slurp(log);
  const size_t bar = calls.find('|');
  ASSERT_NE(bar, std::string::npos);
  const std::string work = calls.substr(0, bar);
  EXPECT_EQ(calls.substr(bar), "|hx|" + work + "/in.docx\n");
  EXPECT_NE(work.find("docextract-doc2docx"), std::string::npos);
  EXPECT_FALSE(testutil::Slurp(dir / "a$(touch pwned) 'q'.xml").empty());
  EXPECT_EQ(access((dir / "pwned").c_str(), F_OK), -1);
  EXPECT_EQ(access("pwned", F_OK), -1);
}

// An id is the byte offset of the line's first character that is not blank. Title line takes bytes
// 0 to 9 and its line end 10; the empty line is byte 11 and makes no paragraph, so Second starts
// at 12. That line has 25 bytes, CR and LF are 37 and 38, and after two blanks third starts at 41.
TEST(DocxImport, TextLinesBecomeParagraphs) {
  TempDir dir;
  ASSERT_TRUE(testutil::WriteFile(dir / "t.txt", "Title line\n\nSecond <script>x</script>\r\n  third & last"));
  CDocxParser parser;
  EXPECT_EQ(parser.ImportText((dir / "t.txt").c_str(), 1), 1);
  EXPECT_STREQ(parser.m_sResult.c_str(), "t");
  ASSERT_EQ(parser.m_vecParagraph.size(), 3u);
  EXPECT_EQ(parser.m_vecParagraph[0].id, 0u);
  EXPECT_EQ(parser.m_vecParagraph[1].id, 12u);
  EXPECT_EQ(parser.m_vecParagraph[2].id, 41u);
  EXPECT_EQ(parser.m_vecParagraph[2].text, "third & last");
  EXPECT_EQ(parser.GetParaIndex(41, nullptr), 2);
  const std::string page = testutil::Slurp(dir / "t_0.htm");
  // Id 12 is 0000000C in the anchor. Text is escaped for the page only; the model keeps the plain
  // ampersand, as checked above.
  EXPECT_NE(page.find("<p   name=\"0000000C\" ><a name=\"0000000C\"></a>Second &lt;script&gt;x&lt;/script&gt;</p>\r\n"), std::string::npos);
  EXPECT_NE(page.find("third &amp; last</p>"), std::string::npos);
  // Import type 1 yields no headings here, and the contents file is still written, with a count of
  // 0.
  EXPECT_EQ(testutil::Slurp(dir / "t_Content.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<DocStructs>\r\n<DocStruCount>0</DocStruCount>\r\n</DocStructs>\r\n");
}

// Import type 4 grades the lines: the title becomes h1, the chapter h2 and the article h3, and all
// three count in the contents. The title starts at byte 0, so id 0 has to work as an anchor like
// the others.
TEST(DocxImport, LegalTextHeadingsInPageAndContents) {
  TempDir dir;
  const std::string title = "\xE4\xB8\xAD\xE5\x8D\x8E\xE4\xBA\xBA\xE6\xB0\x91\xE5\x85\xB1\xE5\x92\x8C\xE5\x9B\xBD\xE6\xB5\x8B\xE8\xAF\x95\xE6\xB3\x95";
  const std::string chapter = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE6\x80\xBB\xE5\x88\x99";
  const std::string article = "\xE7\xAC\xAC\xE4\xB8\x80\xE6\x9D\xA1 \xE4\xB8\xBA\xE4\xBA\x86\xE6\xB5\x8B\xE8\xAF\x95\xE3\x80\x82";
  // GBK on disk: the import detects it.
  ASSERT_TRUE(testutil::WriteFile(dir / "law.txt", testutil::G(title + "\n" + chapter + "\n" + article + "\n")));
  CDocxParser parser;
  EXPECT_EQ(parser.ImportText((dir / "law.txt").c_str(), 4), 1);
  const std::string page = testutil::Slurp(dir / "law_0.htm");
  EXPECT_NE(page.find("<h1   name=\"00000000\" ><a name=\"00000000\"></a>" + title + "</h1>"), std::string::npos);
  EXPECT_NE(page.find("></a>" + chapter + "</h2>"), std::string::npos);
  EXPECT_NE(page.find("></a>" + article + "</h3>"), std::string::npos);
  const std::string content = testutil::Slurp(dir / "law_Content.xml");
  EXPECT_NE(content.find("<DocStruCount>3</DocStruCount>"), std::string::npos);
  EXPECT_NE(content.find("<text>" + chapter + "</text>"), std::string::npos);
}

TEST(DocxImport, HtmlAndStructureFiles) {
  TempDir dir;
  const std::string html = "<html><head><meta charset=\"gb2312\"></head><body><p>\xE4\xB8\xAD\xE6\x96\x87 &lt;b&gt;</p></body></html>";
  ASSERT_TRUE(testutil::WriteFile(dir / "e.html", testutil::G(html)));
  Importer importer;
  EXPECT_EQ(importer.Import(dir / "e.html"), 1);
  ASSERT_EQ(importer.parser.m_vecParagraph.size(), 1u);
  EXPECT_EQ(importer.parser.m_vecParagraph[0].text, "\xE4\xB8\xAD\xE6\x96\x87 <b>");
  EXPECT_EQ(access((dir / "e.txt").c_str(), F_OK), -1);  // the intermediate text is not left beside it
  // The structure file it wrote imports back; without its content file it does not.
  Importer again;
  EXPECT_EQ(again.Import(dir / "e.xml"), 1);
  EXPECT_EQ(again.parser.m_vecParagraph.size(), 1u);
  // The structure file itself stays in place. Without its _Content.xml the import gives -2,
  // whereas an HTML input that does not exist gives -3.
  ASSERT_EQ(unlink((dir / "e_Content.xml").c_str()), 0);
  EXPECT_EQ(again.Import(dir / "e.xml"), -2);
  EXPECT_EQ(GetLastErrorMessage().rfind("Cannot open file " + (dir / "e.xml"), 0), 0u);
  EXPECT_EQ(again.Import(dir / "missing.htm"), -3);
}

TEST(DocxImport, DocxConversionRefusesOtherExtensions) {
  CDocxParser parser;
  // The two calls report the refusal differently: Doc2Docx with a null pointer and a message,
  // ImportDocx with an empty string.
  EXPECT_EQ(parser.Doc2Docx("/tmp/x.pdf"), nullptr);
  EXPECT_EQ(GetLastErrorMessage(), "/tmp/x.pdf is invalid docx file.");
  EXPECT_STREQ(parser.ImportDocx("/tmp/x.pdf", "", 0, 0), "");
}

TEST(DocxImport, TemplateValues) {
  CDocxParser parser;
  EXPECT_STREQ(parser.GetCurTemplateInfo(), "{\r\n  \"znt_organization\": \"\",\r\n  \"znt_argument\": \"\",\r\n  \"znt_area\": \"\"\r\n}\r\n");
  // The quotes and the backslash have to be escaped in the JSON; parsing it and comparing the
  // value shows that they are.
  parser.m_keyValOrganization.key_value = "A \"quoted\" \\ name";
  parser.m_keyValArea.key_value = "\xE5\x8C\x97\xE4\xBA\xAC";
  Json::Value root;
  ASSERT_TRUE(ParseJsonText(parser.GetCurTemplateInfo(3), root));
  EXPECT_EQ(root["znt_organization"].asString(), "A \"quoted\" \\ name");
  std::string org, area, type;
  parser.GetOrgType(0, org, area, type);
  EXPECT_EQ(area, "\xE5\x8C\x97\xE4\xBA\xAC");
  parser.ResetCurTemplateInfo();
  // area still holds the value from the call above, so the empty result shows that GetOrgType
  // overwrites its outputs.
  parser.GetOrgType(0, org, area, type);
  EXPECT_EQ(org + area + type, "");
}

// An import never writes over the user's file and never answers success for a file it could not
// read; a GBK page in the HTML4 form of the charset declaration reads as the scan reads it.
TEST(DocxImport, NeverOverwritesOrFakes) {
  TempDir dir;
  // The two numeric references spell the same characters as the bytes before them: 20013 is 0x4E2D
  // written in decimal, the other is given in hex. The script's content must not reach the text.
  const std::string page = testutil::G(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>"
      "<p>\xE4\xB8\xAD\xE6\x96\x87 &#20013;&#x6587;</p><script>hidden()</script></body></html>");
  ASSERT_TRUE(testutil::WriteFile(dir / "page.htm", page));
  Importer importer;
  ASSERT_EQ(importer.Import(dir / "page.htm"), 1) << GetLastErrorMessage();
  ASSERT_EQ(importer.parser.m_vecParagraph.size(), 1u);
  EXPECT_EQ(importer.parser.m_vecParagraph[0].text, "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87");
  // A whole rendering is named after the input with the extension htm, which here is the input
  // itself. All three calls answer with a null pointer, and the file is then compared byte for
  // byte.
  EXPECT_EQ(importer.parser.OutputHtmlFile(), nullptr);
  EXPECT_EQ(importer.parser.OutputHtmlPages(), nullptr);
  EXPECT_EQ(importer.parser.OutputHtmlOnePage(0), nullptr);
  EXPECT_EQ(testutil::Slurp(dir / "page.htm"), page);

  for (const char* missing : {"missing.txt", "missing.log"}) {
    Importer none;
    EXPECT_EQ(none.Import(dir / missing), -1) << missing;
    EXPECT_NE(GetLastErrorMessage().find("Cannot open file"), std::string::npos);
  }
  // A folder with a text extension must fail as an unreadable input and not pass as an empty
  // document.
  std::filesystem::create_directories(dir / "folder.txt");
  Importer folder;
  EXPECT_EQ(folder.Import(dir / "folder.txt"), -1);
  std::vector<std::string> left = doctest::ListTree(dir.path());
  // A failed import must not leave output files named after its input.
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& f) { return f.find("missing") != std::string::npos; }), 0)
      << ::testing::PrintToString(left);

  // A new parser has no rendering: nothing is written, not even a byte-order mark.
  CDocxParser fresh;
  EXPECT_EQ(fresh.OutputHtmlOnePage(0), nullptr);
}
