/*
 * Checks that a parsed DOCX model survives being written as XML and JSON, being read back, and
 * being fed malformed input. The tests fill the public members of CDocxParser by hand instead of
 * unpacking a DOCX, so the expected output rests on a small known model. The folder and base name
 * have to be set before a file is written, as the output path is built from them. Golden files pin
 * the exact text, while the read-back tests compare members first and then the rewritten text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <json/value.h>

#include "base/SystemRun.h"
#include "DocextractTestUtil.h"
#include "DocxModelTestUtil.h"
#include "docextract/DocxParser.h"
#include "docextract/FileInfo.h"
#include "TestUtil.h"
#include "base/Globals.h"

using doctest::MakePara;
using doctest::TempDir;

namespace {

const std::string kSong = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体

// One heading, one paragraph, a captioned table, a figure, one header, no footer.
void TinyModel(CDocxParser& parser, const std::string& folder) {
  // The last path component is dropped when outputs are written: with "/tmp/x/doc_unzip" and the
  // name "doc", GetXMLFile(0) writes "/tmp/x/doc.xml".
  parser.m_sPath = folder + "/doc_unzip";
  parser.m_sFilename = "doc";
  parser.m_sDocFormatExt = "docx";
  parser.m_sURLPrefix = "http://h/i";
  // Tables, figures and formulas refer to these paragraphs by position, so inserting or moving one
  // means changing the numbers 2 to 5 below. The entries with id 0 are placeholders marking where
  // the table and the figure stand. The caption literal is split after \xA8 because the digit 1
  // would otherwise be read as part of the hex escape.
  parser.m_vecParagraph = {MakePara(0x10, "Title of the report", 1), MakePara(0x20, "a<b & c>d &amp; e", 0, 21),
                           MakePara(0x30, "\xE8\xA1\xA8" "1 Results", kLevelTableCaption), MakePara(0, "", kLevelTable),
                           MakePara(0, "(Figure 0)", kLevelFigure), MakePara(0x60, "x = y (1)", kLevelFormula)};
  parser.m_vecParagraph[1].font = kSong;
  parser.m_vecParagraph[1].segment_txt = "a/n <b>";
  _tTable table;
  table.caption_index = 2;
  table.para_index = 3;
  table.rows = {{{MakePara(0x40, "x", kLevelTableCell)}, {MakePara(0x50, "y", kLevelTableCell), MakePara(0x58, "z", kLevelTableCell)}}};
  parser.m_vecTable.push_back(table);
  _tFigure figure;
  figure.para_index = 4;
  figure.para_id = 0x28;
  figure.figure_file = "media/image1.png";
  figure.figure_id = "rId5";
  parser.m_vecFigure.push_back(figure);
  parser.m_vecHeadFooter[0] = {MakePara(0x5, "Header text", kLevelHeader)};
  parser.m_vecHeadFooter[0][0].page_num = 1;
  // Two of these lists hold positions in m_vecParagraph (0 is the title, 5 the formula), but
  // m_vecPageParaID holds paragraph ids, here the title's 0x10.
  parser.m_vecDocStruct = {0};
  parser.m_vecPageParaID = {0x10};
  parser.m_vecFormulaIndex = {5};
}

// Compares with a golden file of tests/fixtures/docextract/structure (DOCEXTRACT_UPDATE_GOLDEN=1
// rewrites it).
void ExpectGolden(const std::string& text, const std::string& name) {
  const std::string path = testutil::Fixture("docextract/structure/" + name);
  if (getenv("DOCEXTRACT_UPDATE_GOLDEN") != nullptr) testutil::WriteFile(path, text);
  EXPECT_EQ(text, testutil::Slurp(path)) << name;
}

// The search resumes behind the inserted text, so a replacement that contains the searched string
// is not replaced again. The searched string must not be empty: an empty one is found at each
// position and the loop would not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

}  // namespace

TEST(DocxStructure, GoldenDocumentsAreValid) {
  TempDir dir;
  CDocxParser parser;
  TinyModel(parser, dir.path());
  // The folder is the test's own: the golden files name it "FOLDER".
  ExpectGolden(Replace(parser.GetXMLData(), dir.path(), "FOLDER"), "doc.xml");
  ExpectGolden(Replace(parser.GetJsonData(true), dir.path(), "FOLDER"), "doc.json");
  ExpectGolden(parser.GetContentXML(), "doc_Content.xml");
  ExpectGolden(parser.GetContentJson(), "doc_Content.json");

  ASSERT_STREQ(parser.GetXMLFile(0), (dir / "doc.xml").c_str());
  ASSERT_TRUE(testutil::Slurp(dir / "doc_Content.xml").rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<DocStructs>", 0) == 0);
  // xmllint exits with 0 only for well-formed XML, so a golden file that matches but holds an
  // unescaped "<" or "&" would still be caught here.
  EXPECT_EQ(system_run({"/usr/bin/xmllint", "--noout", dir / "doc.xml"}, "", 60), 0);
  EXPECT_EQ(system_run({"/usr/bin/xmllint", "--noout", dir / "doc_Content.xml"}, "", 60), 0);
  ASSERT_STREQ(parser.GetXMLFile(1), (dir / "doc.json").c_str());
  for (const char* name : {"doc.json", "doc_Content.json"}) {
    Json::Value root;
    EXPECT_TRUE(ParseJsonText(testutil::Slurp(dir / name), root)) << name;
  }
  // Any other format writes the JSON document, never a file name.
  ASSERT_STREQ(parser.GetXMLFile(2), (dir / "doc.json").c_str());
  Json::Value root;
  ASSERT_TRUE(ParseJsonText(testutil::Slurp(dir / "doc.json"), root));
  EXPECT_EQ(root["Paras"][1]["text"].asString(), "a<b & c>d &amp; e");
  // A placeholder is written with the number of its table in eight digits followed by the kind, 0
  // for the only table here, and with its caption's text (paragraph 2) in place of its own empty
  // one.
  EXPECT_EQ(root["Paras"][3]["paraId"].asString(), "00000000 Table");
  EXPECT_EQ(root["Paras"][3]["text"].asString(), "\xE8\xA1\xA8" "1 Results");
  EXPECT_FALSE(root["Paras"][0].isMember("font"));
  EXPECT_FALSE(root["Paras"][4].isMember("text"));  // a figure without caption
  EXPECT_TRUE(root["Footers"].isArray());
  EXPECT_EQ(root["Footers"].size(), 0u);
}

TEST(DocxStructure, EmptyListsAreNullOrEmptyArrays) {
  // Nothing is set on this parser, so the lists come out as null, whereas the footer list of the
  // model above, which has a header but no footer, is an empty array. Readers of the JSON have to
  // accept both forms.
  CDocxParser parser;
  Json::Value root;
  ASSERT_TRUE(ParseJsonText(parser.GetJsonData(true), root));
  EXPECT_TRUE(root["Headers"].isNull());
  EXPECT_TRUE(root["Footers"].isNull());
  EXPECT_TRUE(root["pages_paraID"].isNull());
  EXPECT_TRUE(root["Tables"]["Tables"].isNull());
  EXPECT_EQ(root["CharCount"].asInt(), 0);
  const std::string xml = parser.GetXMLData();
  EXPECT_NE(xml.find("<Paragraph>\r\n<ParaCount>0</ParaCount>\r\n</Paragraph>"), std::string::npos);
}

// In "ab 中文" the space is not counted, leaving two single-byte and two multi-byte characters, 4 in
// total. The second call adds only the cell text "cd" and gives 6, not 10, since DocCharStat
// counts from zero each time.
TEST(DocxStructure, CharacterCounts) {
  CDocxParser parser;
  parser.m_vecParagraph = {MakePara(16, "ab \xE4\xB8\xAD\xE6\x96\x87"), MakePara(0, "(ignored)", kLevelFigure)};
  EXPECT_EQ(parser.DocCharStat(), 4u);
  EXPECT_EQ(parser.m_nSingleCharCount, 2u);
  EXPECT_EQ(parser.m_nMultiCharCount, 2u);
  // Placeholder levels in a header or a table cell (a document read back) are not counted
  // either: the writer shows a caption's text there, never their own.
  parser.m_vecHeadFooter[0] = {MakePara(5, "(header)", kLevelTable)};
  _tTable table;
  table.rows = {{{MakePara(0x40, "(cell)", kLevelTable), MakePara(0x41, "cd", kLevelTableCell)}}};
  parser.m_vecTable.push_back(table);
  EXPECT_EQ(parser.DocCharStat(), 6u);
}

TEST(DocxStructure, UnwritableFolder) {
  CDocxParser parser;
  parser.m_sPath = "/nonexistent-folder/doc_unzip";
  parser.m_sFilename = "doc";
  EXPECT_EQ(parser.GetXMLFile(0), nullptr);
  EXPECT_EQ(GetLastErrorMessage(), "Fail write file /nonexistent-folder/doc.xml");
  EXPECT_EQ(parser.OutputHtmlFile(), nullptr);
}

TEST(DocxReadBack, RoundTrip) {
  TempDir dir;
  CDocxParser parser;
  TinyModel(parser, dir.path());
  ASSERT_NE(parser.GetXMLFile(0), nullptr);
  parser.m_sHtmlText = "<html>page</html>";
  ASSERT_NE(parser.OutputHtmlFile(), nullptr);

  CDocxParser back;
  // LoadDocResult is given doc.xml but also loads doc_Content.xml and the HTML page written beside
  // it. Its result is the size of the content file, with 0 left for failure.
  EXPECT_EQ(back.LoadDocResult((dir / "doc.xml").c_str()), testutil::Slurp(dir / "doc_Content.xml").size());
  ASSERT_EQ(back.m_vecParagraph.size(), parser.m_vecParagraph.size());
  for (size_t i = 0; i < parser.m_vecParagraph.size(); ++i) {
    const _tParagraph& a = parser.m_vecParagraph[i];
    const _tParagraph& b = back.m_vecParagraph[i];
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.level, a.level);
    EXPECT_EQ(b.font, a.font);
    EXPECT_EQ(b.font_size, a.font_size);
    EXPECT_EQ(b.numPtr, a.numPtr);
    // Placeholders are left out because the writer shows the caption's text for them. For
    // paragraph 1 the expected text is "a&lt;b &amp; c&gt;d &amp; e": the pattern "& " with its
    // blank matches the lone "&" but not the one that starts "&amp;".
    if (a.level != kLevelTable && a.level != kLevelFigure) {
      // "<" and ">" come back as the references they were written as, a lone "&" as "&amp;";
      // a DOCX text (references kept) comes back as it was.
      EXPECT_EQ(b.text, Replace(Replace(Replace(a.text, "<", "&lt;"), ">", "&gt;"), "& ", "&amp; "));
    }
  }
  EXPECT_EQ(back.m_vecParagraph[1].segment_txt, "a/n &lt;b&gt;");
  ASSERT_EQ(back.m_vecTable.size(), 1u);
  // The caption is stored in the file as a paragraph id and turned back into a position when read,
  // here id 0x30 into 2.
  EXPECT_EQ(back.m_vecTable[0].caption_index, 2u);
  EXPECT_EQ(back.m_vecTable[0].para_index, 3u);
  EXPECT_EQ(back.m_vecTable[0].rows.size(), 1u);
  EXPECT_EQ(back.m_vecTable[0].rows[0][1].size(), 2u);
  ASSERT_EQ(back.m_vecFigure.size(), 1u);
  EXPECT_EQ(back.m_vecFigure[0].figure_file, "media/image1.png");
  EXPECT_EQ(back.m_vecFigure[0].figure_id, "rId5");
  EXPECT_EQ(back.m_vecFigure[0].caption_index, kNoIndex);
  EXPECT_EQ(back.m_vecPageParaID, parser.m_vecPageParaID);
  EXPECT_EQ(back.m_vecFormulaIndex, parser.m_vecFormulaIndex);
  EXPECT_EQ(back.m_vecDocStruct, parser.m_vecDocStruct);
  EXPECT_EQ(back.m_vecHeadFooter[0].size(), 1u);
  EXPECT_EQ(back.m_nCharCount, parser.m_nCharCount);
  EXPECT_EQ(back.m_sHtmlText, "\xEF\xBB\xBF<html>page</html>");
  EXPECT_EQ(back.m_sDocFormatExt, "docx");
  EXPECT_EQ(back.m_sURLPrefix, "http://h/i");
  // The second paragraph of a cell, and lookups.
  PARA_INDEX* pIndex = nullptr;
  EXPECT_EQ(back.GetParaIndex(0x58, &pIndex), 1);
  EXPECT_EQ(pIndex->table_index, 0);
  EXPECT_EQ(pIndex->row_index, 0);
  EXPECT_EQ(pIndex->col_index, 1);
  EXPECT_STREQ(back.GetText(0x58), "z");
  EXPECT_EQ(back.GetLevel(0x40), kLevelTableCell);
  EXPECT_EQ(back.GetLevel(0x12345), 1000);
  // An unknown id yields no null pointer: GetText returns the error message itself as the text,
  // and GetLevel returns 1000, so callers must compare against these values.
  EXPECT_STREQ(back.GetText(0x12345), "Cannot locate para index 00012345");
  EXPECT_EQ(GetLastErrorMessage(), "Cannot locate para index 00012345");
  EXPECT_EQ(back.GetLastParaID(), 0x60u);
  std::vector<_tParagraph> all;
  back.GetAllParagraph(all);
  EXPECT_EQ(all.size(), 6u + 1u + 3u);
  // Written again and read again, the document stays the same (the first reading turned "<" and
  // ">" into references, which changes the character counts once).
  const std::string again = back.GetXMLData();
  CDocxParser third;
  // The written XML contains the folder, and reading does not take it from the document, so it has
  // to be copied for the two texts to match.
  third.m_sPath = back.m_sPath;
  third.InputXMLData(again.c_str());
  EXPECT_EQ(std::string(third.GetXMLData()), again);
}

// The paragraphs leave out things that their neighbours have. The first lacks the segment text of
// the third, which a search running past the closing tag would pick up; the second lacks size and
// level and gets 24 and 1 from the first. Missing segment text does not carry over but stays
// empty. The second table has a caption element without a paragraph and must not borrow the first
// table's caption.
TEST(DocxReadBack, ElementsReadInsideTheirOwnElement) {
  const std::string para1 = "<para>\r\n<paraId>00000010</paraId>\r\n<fontSize>24</fontSize>\r\n<level>1</level>\r\n<text>first</text>\r\n</para>\r\n";
  const std::string para2 = "<para>\r\n<paraId>00000020</paraId>\r\n<text>second</text>\r\n</para>\r\n";
  const std::string para3 = "<para>\r\n<paraId>00000030</paraId>\r\n<level>0</level>\r\n<text>third</text>\r\n<segment_text>seg</segment_text>\r\n</para>\r\n";
  const std::string xml = "<Docx><Paragraph>" + para1 + para2 + para3 + "<para><paraId>00000040</paraId><level>-100</level></para>" +
                          "</Paragraph><Tables><table><tableCaption><para><paraId>00000010</paraId></para></tableCaption>"
                          "<paraIndex>3</paraIndex></table><table><tableCaption>\r\n</tableCaption><paraIndex>3</paraIndex>"
                          "</table></Tables></Docx>";
  CDocxParser parser;
  parser.InputXMLData(xml.c_str());
  ASSERT_EQ(parser.m_vecParagraph.size(), 4u);
  EXPECT_EQ(parser.m_vecParagraph[0].segment_txt, "");
  // Missing numbers carry over from the element before.
  EXPECT_EQ(parser.m_vecParagraph[1].font_size, 24);
  EXPECT_EQ(parser.m_vecParagraph[1].level, 1);
  EXPECT_EQ(parser.m_vecParagraph[1].segment_txt, "");
  EXPECT_EQ(parser.m_vecParagraph[2].segment_txt, "seg");
  ASSERT_EQ(parser.m_vecTable.size(), 2u);
  EXPECT_EQ(parser.m_vecTable[0].caption_index, 0u);
  EXPECT_EQ(parser.m_vecTable[1].caption_index, kNoIndex);
}

TEST(DocxReadBack, HostileDocuments) {
  const std::string cases[] = {
      // A placeholder naming a table and a figure far past the lists, captions by unknown ids.
      "<Docx><Paragraph><para><paraId>FFFFFFFF Table</paraId><level>-100</level></para>"
      "<para><paraId>7FFFFFFF Figure </paraId><level>-200</level></para></Paragraph>"
      "<Figures><figure><figureCaption><para><paraId>99999999999</paraId></para></figureCaption>"
      "<paraIndex>99999</paraIndex></figure></Figures></Docx>",
      // Elements that never close.
      "<Docx><Headers><para><paraId>1</paraId><text>h<Paragraph><para><text>x</text>",
      "<Docx><Tables><table><tableCaption><Row><Col><para><paraId>5</paraId></Col></Row></table></Tables>",
      "<Paragraph><para><paraId>10</paraId><level>-101</level><text>a</text></para></Paragraph>"
      "<Tables><table><tableCaption></tableCaption><Row><Col><para><paraId>10</paraId><text>b</text></para>"
      "</Col></Row></table></Tables><DocStructs><struct><paraId>10</paraId></struct></DocStructs>",
      "<Docx><docxFile>../../etc/evil</docxFile><docxPath>/etc</docxPath></Docx>",
      // A table cell of placeholder level: it is written with the text of its table's caption.
      "<Paragraph><para><paraId>30</paraId><level>-100</level><text>x = y</text></para></Paragraph>"
      "<Tables><table><tableCaption><para><paraId>30</paraId></para></tableCaption><Row><Col><para>"
      "<paraId>0</paraId><level>-100</level></para></Col></Row></table></Tables>",
  };
  for (const std::string& xml : cases) {
    CDocxParser parser;
    parser.m_sPath = "/tmp/out/doc_unzip";
    parser.m_sFilename = "doc";
    parser.InputXMLData(xml.c_str());
    parser.InputContentXML(xml.c_str());
    // A document names no folder for the outputs, only a plain name.
    EXPECT_EQ(parser.OutputFolder(), "/tmp/out");
    EXPECT_EQ(parser.m_sFilename.find('/'), std::string::npos);
    for (const auto& entry : parser.m_mapParaId2Index) {
      parser.GetText(entry.first);
      parser.GetLevel(entry.first);
    }
    // The cast turns a negative position into a huge number, so this one comparison rejects values
    // on both sides of the range.
    for (int nIndex : parser.m_vecDocStruct) EXPECT_LT(static_cast<size_t>(nIndex), parser.m_vecParagraph.size());
    parser.GetText();
    // What the writer made reads back to a document that is written the same way.
    const std::string first = parser.GetXMLData();
    // The first output is not compared with the second, because reading may change a malformed
    // document once, for instance "<" into "&lt;". From the second output on, reading and writing
    // must change nothing.
    CDocxParser again;
    again.m_sPath = parser.m_sPath;
    again.InputXMLData(first.c_str());
    const std::string second = again.GetXMLData();
    CDocxParser third;
    third.m_sPath = parser.m_sPath;
    third.InputXMLData(second.c_str());
    EXPECT_EQ(std::string(third.GetXMLData()), second) << xml;
    parser.GetJsonData(true);
    parser.PageSegment();
  }
}

// Both files are required: the result is 0 if either is absent, and the message names the one that
// could not be read.
TEST(DocxReadBack, MissingFiles) {
  TempDir dir;
  CDocxParser parser;
  EXPECT_EQ(parser.LoadDocResult((dir / "none.xml").c_str()), 0u);
  EXPECT_EQ(GetLastErrorMessage(), "Fail read file " + (dir / "none.xml"));
  ASSERT_TRUE(testutil::WriteFile(dir / "doc.xml", "<Docx><docxFile>doc</docxFile></Docx>"));
  EXPECT_EQ(parser.LoadDocResult((dir / "doc.xml").c_str()), 0u);
  EXPECT_EQ(GetLastErrorMessage(), "Fail read file " + (dir / "doc_Content.xml"));
}
