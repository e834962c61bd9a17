/*
 * Writes small DOCX packages from XML strings and checks what the parser makes of them. TextOf
 * takes the flat text road through GetDocxText, while ModelOf runs ReadDocx and ParseStruct and
 * returns the paragraph list as text and level pairs. The string helpers nest from runs through
 * paragraphs and cells to tables, so a case shows just the markup it is about. Other tests feed
 * damaged packages, cut-off XML and entry names that point outside the target directory.
 */
#include "docextract/DocxParser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "DocextractTestUtil.h"
#include "base/Globals.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using doctest::Entry;
using doctest::MakeDocx;
using doctest::TempDir;

namespace {

// The text is pasted into the XML unescaped, so a caller writes &amp; for an ampersand.
std::string R(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
std::string P(const std::string& text) { return "<w:p>" + R(text) + "</w:p>"; }
// Unlike P, this takes finished run markup, so plain text has to go through R first.
std::string PP(const std::string& props, const std::string& runs) {
  return "<w:p><w:pPr>" + props + "</w:pPr>" + runs + "</w:p>";
}
std::string Cell(const std::string& text) { return "<w:tc>" + P(text) + "</w:tc>"; }
std::string Row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
std::string Table(const std::string& rows) { return "<w:tbl>" + rows + "</w:tbl>"; }
// Gives a run, not a paragraph, so it has to be placed inside a w:p. The id does not need a
// matching relationship: the figure tests use rId9 without one.
std::string Picture(const std::string& rid) {
  return "<w:r><w:drawing><wp:inline><a:graphic><pic:pic><pic:blipFill><a:blip r:embed=\"" + rid +
         "\"/></pic:blipFill></pic:pic></a:graphic></wp:inline></w:drawing></w:r>";
}
// Kept as constants so that a digit can be appended with +. Written into one literal, the "1" of a
// caption would be read as part of the last hex escape.
const std::string kTable = "\xE8\xA1\xA8";   // 表
const std::string kFigure = "\xE5\x9B\xBE";  // 图

std::string TextOf(const std::string& body) {
  TempDir dir;
  EXPECT_TRUE(MakeDocx(dir / "t.docx", body));
  CDocxParser parser;
  testing::internal::CaptureStdout();
  // GetDocxText returns a C string, so the text is copied while the local parser still exists.
  std::string text = parser.GetDocxText((dir / "t.docx").c_str());
  testing::internal::GetCapturedStdout();
  return text;
}

struct Para {
  std::string text;
  int level;
  bool operator==(const Para& o) const { return text == o.text && level == o.level; }
};
// Found by argument-dependent lookup, so it has to stay in the same namespace as Para; gtest uses
// it to print a mismatch readably.
std::ostream& operator<<(std::ostream& os, const Para& p) { return os << "{\"" << p.text << "\", " << p.level << "}"; }

// The paragraph list of a body, scanned with or without the package's styles and relationships.
std::vector<Para> ModelOf(const std::string& body, const std::vector<Entry>& extra = {}, CDocxParser* out = nullptr) {
  TempDir dir;
  EXPECT_TRUE(MakeDocx(dir / "t.docx", body, extra));
  CDocxParser local;
  // With out given, the caller can inspect the parser's figures, tables and styles after the
  // return.
  CDocxParser& parser = out != nullptr ? *out : local;
  testing::internal::CaptureStdout();
  // This function returns a value, and gtest allows ASSERT macros only in void functions, so
  // failures are recorded and the scan goes on.
  EXPECT_EQ(parser.ReadDocx((dir / "t.docx").c_str()), 1);
  // Relationships and styles have to be loaded before ParseStruct, which takes heading levels from
  // the paragraph styles and figure files from the relationship ids. Without extra parts the whole
  // step is skipped.
  if (!extra.empty()) {
    EXPECT_EQ(parser.ReadResInfo(), 1);
    parser.ExtractStyles();
    EXPECT_EQ(parser.ReadHeaderFooter(), 1);
  }
  parser.ParseStruct(0, nullptr, false);
  testing::internal::GetCapturedStdout();
  std::vector<Para> paras;
  for (const auto& p : parser.m_vecParagraph) paras.push_back({p.text, p.level});
  return paras;
}

}  // namespace

// A paragraph ends in \r\n, a line break inside it gives a bare \n, and each cell is followed by a
// blank and a tab before the row's own \r\n. The last two cases differ in how much is lost: a
// table without its end tag stops the scan, so B is missing too, whereas a row without its end tag
// costs only that table and B is still read.
TEST(DocxParser, FlatText) {
  struct Case {
    const char* what;
    std::string body;
    std::string text;
  } cases[] = {
      {"two paragraphs", P("A") + P("B"), "A\r\nB\r\n"},
      {"table", Table(Row(Cell("x") + Cell("y")) + Row(Cell("z"))), "x \ty \t\r\nz \t\r\n"},
      {"empty body", "", ""},
      {"self-closing paragraph", "<w:p w:rsidR=\"00A1\"/>" + P("A"), "A\r\n"},
      {"tab run", "<w:p>" + R("a") + "<w:r><w:tab/></w:r>" + R("b") + "</w:p>", "a\tb\r\n"},
      {"line break", "<w:p>" + R("one") + "<w:r><w:br /></w:r>" + R("two") + "</w:p>", "one\ntwo\r\n"},
      {"references read", P("x &amp; y"), "x & y\r\n"},
      {"attributed text element", "<w:p><w:r><w:t xml:space=\"preserve\">a </w:t></w:r>" + R("b") + "</w:p>",
       "a b\r\n"},
      {"Chinese", P("\xE4\xB8\xAD\xE6\x96\x87"), "\xE4\xB8\xAD\xE6\x96\x87\r\n"},
      {"superscript", "<w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>2</w:t></w:r></w:p>",
       "<superscript>2</superscript>\r\n"},
      {"table without end ends the scan", P("A") + "<w:tbl>" + Row(Cell("x")) + P("B"), "A\r\n"},
      {"row without end drops the table", P("A") + "<w:tbl><w:tr>" + Cell("x") + "</w:tbl>" + P("B"),
       "A\r\nB\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.body), c.text) << c.what;
}

// Each failure yields an empty string, not a null pointer. The unzip directory is named after the
// file, fake.docx giving fake_unzip beside it, and must be gone after a failed unzip.
TEST(DocxParser, NotAPackage) {
  TempDir dir;
  ASSERT_TRUE(testutil::WriteFile(dir / "fake.docx", "plain text"));
  CDocxParser parser;
  EXPECT_STREQ(parser.GetDocxText((dir / "fake.docx").c_str()), "");
  EXPECT_EQ(GetLastErrorMessage(), "Error unzip " + dir / "fake.docx" + " to path " + dir / "fake_unzip");
  EXPECT_FALSE(fs::exists(dir / "fake_unzip"));
  // A package without a document part, and one whose part has no body.
  ASSERT_TRUE(doctest::MakeZip(dir / "nodoc.docx", {{"a.txt", "x"}}));
  EXPECT_STREQ(parser.GetDocxText((dir / "nodoc.docx").c_str()), "");
  ASSERT_TRUE(doctest::MakeZip(dir / "nobody.docx", {{"word/document.xml", "<w:document/>"}}));
  EXPECT_STREQ(parser.GetDocxText((dir / "nobody.docx").c_str()), "");
  // Here the unzip worked and the part was found, so the message names the XML file inside the
  // unzip directory, not the package.
  EXPECT_EQ(GetLastErrorMessage(), "Format error in " + dir / "nobody_unzip/word/document.xml");
}

// Outline values count from 0, so 0 becomes level 1, while 5 lies beyond the levels kept and gives
// 0. A formula needs a blank before its closing bracketed number: "E = mc2 (12)" gets -512, but
// "f(12)" does not, and neither does an eight-digit number. A PAGEREF field makes a contents entry
// of level 13, with " . " put between title and page number.
TEST(DocxParser, ParagraphLevels) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<Para> paras;
  } cases[] = {
      {"outline 0", PP("<w:outlineLvl w:val=\"0\"/>", R("H")), {{"H", 1}}},
      {"outline 5", PP("<w:outlineLvl w:val=\"5\"/>", R("H")), {{"H", 0}}},
      {"numbered formula", P("E = mc2 (12)"), {{"E = mc2 (12)", -512}}},
      {"no blank before bracket", P("f(12)"), {{"f(12)", 0}}},
      {"eight digits", P("x (12345678)"), {{"x (12345678)", 0}}},
      {"page reference",
       "<w:p>" + R("Intro") + "<w:r><w:instrText> PAGEREF _Toc1 \\h </w:instrText></w:r>" + R("3") + "</w:p>",
       {{"Intro . 3", 13}}},
      {"math with a radical first",
       "<w:p><m:oMath><m:rad><m:radPr/><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad></m:oMath>" + R("y") + "</w:p>",
       {{"xy", 0}}},
      {"trailing blanks trimmed", P("a \t"), {{"a", 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ModelOf(c.body), c.paras) << c.what;
}

// A paragraph with both text and a picture gives two entries with the same text, one at -200 for
// the figure and one at 0 for the body. The mark "(Figure 0)" carries the figure's position in
// m_vecFigure. A paragraph with only a picture gives a single empty entry.
TEST(DocxParser, FiguresAndCaptions) {
  CDocxParser parser;
  EXPECT_EQ(ModelOf("<w:p>" + R("See ") + Picture("rId9") + "</w:p>" + "<w:p>" + Picture("rId9") + "</w:p>" +
                        P(kFigure + "1 Plan"),
                    {}, &parser),
            (std::vector<Para>{{"See (Figure 0)", -200}, {"See (Figure 0)", 0}, {"", -200}, {kFigure + "1 Plan", -201}}));
  ASSERT_EQ(parser.m_vecFigure.size(), 2u);
  EXPECT_EQ(parser.m_vecFigure[0].figure_id, "rId9");
  // The first paragraph took body indexes 0 and 1, so the second picture stands at 2 and its
  // caption, level -201, at 3.
  EXPECT_EQ(parser.m_vecFigure[1].para_index, 2u);
  EXPECT_EQ(parser.m_vecFigure[1].caption_index, 3u);
}

// A caption gets level -102 and stands ahead of the table's empty placeholder at -100. It can come
// from a first row whose single cell reads like a caption, or from the paragraph before the table.
TEST(DocxParser, TableCaptions) {
  CDocxParser parser;
  EXPECT_EQ(ModelOf(Table(Row(Cell(kTable + "1 Results")) + Row(Cell("a") + Cell("b"))), {}, &parser),
            (std::vector<Para>{{kTable + "1 Results", -102}, {"", -100}}));
  ASSERT_EQ(parser.m_vecTable.size(), 1u);
  EXPECT_EQ(parser.m_vecTable[0].caption_index, 0u);
  EXPECT_EQ(parser.m_vecTable[0].para_index, 1u);
  // The caption row is copied out, not removed, so the table still has both rows.
  EXPECT_EQ(parser.m_vecTable[0].rows.size(), 2u);
  EXPECT_EQ(ModelOf(P("Table 2: sizes") + Table(Row(Cell("a")))),
            (std::vector<Para>{{"Table 2: sizes", -102}, {"", -100}}));
  // Mentioning the word Table is not enough: this sentence stays body text although it stands
  // directly before a table.
  EXPECT_EQ(ModelOf(P("A long paragraph about Table things in general") + Table(Row(Cell("a")))),
            (std::vector<Para>{{"A long paragraph about Table things in general", 0}, {"", -100}}));
}

// The box holds a paragraph inside the outer paragraph, so the inner end tag must not close the
// outer one. The outer text is split around the box, and the box text appears twice, at -200 as a
// figure and at -202.
TEST(DocxParser, TextBoxesKeepTheOuterText) {
  const std::string body = "<w:p>" + R("Before") +
                           "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + P("In box") +
                           "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>" + R("After the box, long enough") +
                           "</w:p>";
  EXPECT_EQ(ModelOf(body), (std::vector<Para>{{"Before", 0},
                                              {"In box", -200},
                                              {"In box", -202},
                                              {"After the box, long enough", 0}}));
}

// Cuts the document every 7 bytes, starting with an empty part, so that the end falls inside
// paragraphs, table, picture and heading markup. The returned text is not checked; the test passes
// if every call returns. One parser is used throughout, so state left by one broken file meets the
// next.
TEST(DocxParser, TruncatedDocumentsDoNotCrash) {
  const std::string full = doctest::DocumentXml(P("A") + Table(Row(Cell("x") + Cell("y"))) + "<w:p>" + R("See ") +
                                                Picture("rId1") + "</w:p>" + PP("<w:outlineLvl w:val=\"1\"/>", R("H")));
  TempDir dir;
  CDocxParser parser;
  for (size_t cut = 0; cut < full.size(); cut += 7) {
    ASSERT_TRUE(doctest::MakeZip(dir / "cut.docx", {{"word/document.xml", full.substr(0, cut)}}));
    testing::internal::CaptureStdout();
    parser.GetDocxText((dir / "cut.docx").c_str());
    testing::internal::GetCapturedStdout();
    // Removed so that each round builds its archive from nothing.
    fs::remove(dir / "cut.docx");
  }
}

TEST(DocxParser, RelationshipsStylesHeadersAndFooters) {
  const std::string prefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string rels =
      "<Relationships><Relationship Id=\"rId1\" Type=\"" + prefix + "image\" Target=\"media/image1.png\"/>"
      "<Relationship Id=\"rId2\" Type=\"" + prefix + "hyperlink\" Target=\"http://x\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rId3\" Type=\"" + prefix + "styles\" Target=\"styles.xml\"/></Relationships>";
  // The three styles reach their level in different ways: H2 by its name "heading 2", Out by an
  // outline value of 3, and Sub only through basedOn.
  const std::string styles =
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:name w:val=\"heading 2\"/>"
      "<w:rPr><w:sz w:val=\"28\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Out\"><w:name w:val=\"Outlined\"/><w:pPr>"
      "<w:outlineLvl w:val=\"3\"/></w:pPr><w:rPr><w:rFonts w:eastAsia=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>"
      "<w:sz w:val=\"20\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Sub\"><w:name w:val=\"Sub\"/><w:basedOn w:val=\"H2\"/></w:style>"
      "</w:styles>";
  const std::vector<Entry> extra = {
      {"word/_rels/document.xml.rels", rels},
      {"word/styles.xml", styles},
      {"word/header1.xml", "<w:hdr>" + P("Head") + "</w:hdr>"},
      {"word/header2.xml", "<w:hdr>" + P("Head") + "</w:hdr>"},
      {"word/header4.xml", "<w:hdr>" + P("Never read") + "</w:hdr>"},
      {"word/footer1.xml", "<w:ftr>" + P("Foot") + "</w:ftr>"},
  };
  CDocxParser parser;
  EXPECT_EQ(ModelOf(PP("<w:pStyle w:val=\"H2\"/>", R("Title")) + PP("<w:pStyle w:val=\"Sub\"/>", R("Sub")) +
                        "<w:p>" + Picture("rId1") + "</w:p>",
                    extra, &parser),
            (std::vector<Para>{{"Title", 2}, {"Sub", 2}, {"", -200}}));
  _tRelationInfo info;
  ASSERT_EQ(parser.GetResInfo("rId1", info), 1);
  EXPECT_EQ(info.type, 6);
  EXPECT_EQ(info.file, "media/image1.png");
  // The external hyperlink is not found, so a result of 0 covers a relationship that exists in the
  // part but points outside the package.
  EXPECT_EQ(parser.GetResInfo("rId2", info), 0);
  EXPECT_EQ(parser.GetResInfo("rId3", info), 1);
  // The target is kept as written in the relationship, relative and without the word/ directory.
  EXPECT_EQ(parser.m_vecFigure.at(0).figure_file, "media/image1.png");
  EXPECT_EQ(parser.StyleID2Level("H2"), 2);
  // StyleID2Level gives 0 for Out although the stored style has level 4 (outline value 3 plus 1),
  // so the two values are not interchangeable.
  EXPECT_EQ(parser.StyleID2Level("Out"), 0);
  ASSERT_EQ(parser.m_mapStyleId2Style.count("Out"), 1u);
  EXPECT_EQ(parser.m_mapStyleId2Style["Out"].level, 4);
  EXPECT_EQ(parser.m_mapStyleId2Style["Out"].font, "\xE5\xAE\x8B\xE4\xBD\x93");
  // Sub sets no size itself; 28 is taken over from H2.
  EXPECT_EQ(parser.m_mapStyleId2Style["Sub"].font_size, 28);
  ASSERT_EQ(parser.m_vecHeadFooter[0].size(), 1u);  // the repeated header is kept once; header4 is never read
  EXPECT_EQ(parser.m_vecHeadFooter[0][0].level, -300);
  // Slot 0 holds the headers and slot 1 the footers.
  ASSERT_EQ(parser.m_vecHeadFooter[1].size(), 1u);
  EXPECT_EQ(parser.m_vecHeadFooter[1][0].text, "Foot");
  EXPECT_EQ(parser.m_vecHeadFooter[1][0].page_num, 1);
}

TEST(DocxParser, HostileEntryNamesWriteNothing) {
  TempDir dir;
  ASSERT_TRUE(MakeDocx(dir / "evil.docx", P("ok"),
                       {{"../escape.txt", "x"}, {"/tmp/abs-escape.txt", "x"}, {"word/../../up.txt", "x"}}));
  // Taken after the package is written and before it is read, so a difference can only come from
  // the reading. The absolute path in /tmp gets its own check below.
  const auto before = doctest::ListTree(fs::current_path());
  CDocxParser parser;
  testing::internal::CaptureStdout();
  // The odd entries do not make the package fail: the document text is still delivered.
  EXPECT_STREQ(parser.GetDocxText((dir / "evil.docx").c_str()), "ok\r\n");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(doctest::ListTree(fs::current_path()), before);
  EXPECT_FALSE(fs::exists("/tmp/abs-escape.txt"));
}

// The scan's text holds each text box once (one branch of an alternate-content block: the choice
// and its fallback hold the same box) and the characters the XML escapes stand for.
TEST(DocxParser, TextOnceAndUnescaped) {
  const std::string box = "<w:txbxContent>" + P("Box &amp; text") + "</w:txbxContent>";
  // The same box string goes into both the choice and the fallback, so a scan that read both
  // branches would find it twice.
  const std::string body =
      "<w:p>" + R("Before") + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
      "<a:graphic><a:graphicData><wps:wsp><wps:txbx>" + box + "</wps:txbx></wps:wsp></a:graphicData></a:graphic>"
      "</wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>" + box +
      "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>" + R(" after") + "</w:p>" +
      P("AT&amp;T &lt;b&gt; &quot;q&quot; &apos;s&apos; &#x767D;&#30333;");
  const std::string text = TextOf(body);
  size_t boxes = 0;
  // The search resumes one byte after each hit; without that step it would find the same box
  // forever.
  for (size_t pos = 0; (pos = text.find("Box & text", pos)) != std::string::npos; ++pos) ++boxes;
  EXPECT_EQ(boxes, 1u) << text;
  EXPECT_EQ(text.find("&amp;"), std::string::npos) << text;
  // The two numeric references name one character, in hex and in decimal: 0x767D is 30333, which
  // is E7 99 BD in UTF-8, so the same three bytes are expected twice.
  EXPECT_NE(text.find("AT&T <b> \"q\" 's' \xE7\x99\xBD\xE7\x99\xBD"), std::string::npos) << text;
}
