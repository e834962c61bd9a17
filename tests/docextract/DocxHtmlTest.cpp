/*
 * Checks how CDocxParser ties a converter's HTML rendering to its parsed paragraphs and splits it
 * into pages. Most tests fill the parser's fields by hand and call one step of the path: find an
 * element, anchor it with a paragraph's id, cut the text into m_vecHtmlText with each page's first
 * id in m_vecPageParaID, write the page files. The cursors m_nParaIndex and m_nTableIndex carry
 * the position in the model from call to call, so the order of calls counts.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "DocextractTestUtil.h"
#include "DocxModelTestUtil.h"
#include "docextract/DocxParser.h"
#include "TestUtil.h"

using doctest::MakePara;
using doctest::TempDir;

namespace {

const std::string kSong = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体
const std::string kHei = "\xE9\xBB\x91\xE4\xBD\x93";   // 黑体

// An HTML paragraph carrying the anchor of id (as the anchoring writes it).
std::string AnchoredPara(unsigned id, const std::string& text) {
  char buf[96];
  snprintf(buf, sizeof(buf), "<p   name=\"%08X\" class=MsoNormal><a name=\"%08X\"></a>", id, id);
  return buf + text + "</p>\r\n";
}

std::string Page(const std::string& body) {
  return "<html>\r\n<head>\r\n<style>\r\nspan.x {}\r\n</style>\r\n</head>\r\n<body lang=ZH-CN>\r\n" + body +
         "</body>\r\n</html>\r\n";
}

// Paragraphs with ascending ids from nFirstId until the text holds nBytes.
std::string Filler(unsigned& nId, size_t nBytes) {
  // One paragraph takes 125 bytes: 60 for the opening tags with the ids, 59 of text and 6 for the
  // end tag and CRLF. nBytes = 300 therefore gives three paragraphs and 375 bytes. nId is left at
  // the next free id, so consecutive calls make rising ids across sections.
  std::string s;
  while (s.size() < nBytes) s += AnchoredPara(nId++, "Some paragraph text of the document, long enough to matter.");
  return s;
}

}  // namespace

TEST(DocxAnchor, ElementStartsAndEnds) {
  CDocxParser parser;
  // Types expected here are 0 for a paragraph, 1 for a table and 3 for an h2. The hr, head and
  // body tags in front of some elements must not be taken for headings, and in the third row the
  // table wins over the paragraph inside it.
  const struct {
    std::string html;
    size_t start;
    int type;
    const char* end;
  } cases[] = {
      {"<hr><h2 class=x>Head</h2><p class=a>b</p>", 4, 3, "</h"},
      {"<p class=a>b</p><h1>x</h1>", 0, 0, "</p>"},
      {"<div><table border=1><tr><td><p >x</p></td></tr></table>", 5, 1, "</table>"},
      {"<head><body><p x>y</p>", 12, 0, "</p>"},
  };
  for (const auto& c : cases) {
    int nType = -1;
    const size_t nStart = parser.GetParaStart(c.html, 0, nType);
    EXPECT_EQ(nStart, c.start) << c.html;
    EXPECT_EQ(nType, c.type) << c.html;
    EXPECT_EQ(parser.GetParaEnd(c.html, nStart, nType), c.html.find(c.end, nStart)) << c.html;
  }
  int nType = 0;
  EXPECT_EQ(parser.GetParaStart("no markup", 0, nType), std::string::npos);
  EXPECT_EQ(parser.GetParaEnd("<p x>open", 0, 0), std::string::npos);
}

TEST(DocxAnchor, ParagraphAnchorsAndTexts) {
  CDocxParser parser;
  parser.m_vecParagraph = {MakePara(0x10, "First paragraph of the text"), MakePara(0x20, "Item text here long")};
  parser.m_vecParagraph[1].numPtr = 2;
  // A blank paragraph gets nothing.
  std::string blank = "<p class=MsoNormal>&nbsp; </p>";
  size_t nEnd = blank.find("</p>");
  // The result -4 comes with untouched HTML: entity spaces and blanks do not count as text to
  // match.
  EXPECT_EQ(parser.SetParaId(blank, 0, nEnd, parser.m_vecParagraph[0], false), -4);
  EXPECT_EQ(blank, "<p class=MsoNormal>&nbsp; </p>");
  // A list paragraph takes the rendered text, number included.
  std::string html = "<p class=MsoNormal>First paragraph of the text</p><p class=MsoList>1.&nbsp;Item text here long</p>";
  size_t nStart = 0;
  nEnd = html.find("</p>");
  EXPECT_GT(parser.SetParaId(html, nStart, nEnd, parser.m_vecParagraph[0], false), 0);
  EXPECT_EQ(parser.m_nParaIndex, 1);
  // The inserted anchor has shifted the text behind it, so the offsets are looked up again. The
  // first paragraph starts at 0, so a search from nEnd can only meet the second one.
  nStart = html.find("<p ", nEnd);
  nEnd = html.find("</p>", nStart);
  EXPECT_GT(parser.SetParaId(html, nStart, nEnd, parser.m_vecParagraph[1], false), 0);
  EXPECT_EQ(html,
            "<p    name=\"00000010\" class=MsoNormal><a name=\"00000010\"></a>First paragraph of the text</p>"
            "<p    name=\"00000020\" class=MsoList><a name=\"00000020\"></a>1.&nbsp;Item text here long</p>");
  EXPECT_EQ(parser.m_vecParagraph[1].text, "1. Item text here long");
  EXPECT_EQ(parser.m_nParaIndex, 2);
}

// The search starts at m_nParaIndex, here 0, and covers indexes 0 to 49. Target 49 is found
// although SetParaId was handed paragraph 0, and the cursor moves behind it to 50. Target 50 lies
// outside, so nothing is inserted and the cursor stays at 0.
TEST(DocxAnchor, MatchWindowOfFiftyParagraphs) {
  for (size_t nTarget : {49u, 50u}) {
    CDocxParser parser;
    for (unsigned i = 0; i < 60; ++i) parser.m_vecParagraph.push_back(MakePara(16 * (i + 1), std::to_string(1000 + i) + " words in the paragraph"));
    std::string html = "<p class=a>" + std::to_string(1000 + nTarget) + " words in the paragraph</p>";
    size_t nEnd = html.find("</p>");
    const int nInserted = parser.SetParaId(html, 0, nEnd, parser.m_vecParagraph[0], false);
    EXPECT_EQ(nInserted > 0, nTarget < 50) << nTarget;
    EXPECT_EQ(parser.m_nParaIndex, nTarget < 50 ? static_cast<int>(nTarget) + 1 : 0);
  }
}

TEST(DocxAnchor, FontsFromSpanStyles) {
  const std::string html = "<p class=MsoNormal><span style='font-size:10.5pt;font-family:" + kSong +
                           "'>\xE4\xB8\xAD\xE6\x96\x87\xE5\x86\x85\xE5\xAE\xB9</span></p>";
  // Sizes are held in half points, so 10.5pt gives 21. In the last row the font is kept while the
  // missing size is still read from the span.
  const struct {
    std::string font;
    int size;
    std::string expectedFont;
    int expectedSize;
  } cases[] = {
      {"Times New Roman", 0, kSong, 21},  // a Chinese name wins over a Latin one
      {"", 0, kSong, 21},
      {kHei, 24, kHei, 24},  // a Chinese font with a size is not read again
      {kHei, 0, kHei, 21},
  };
  for (const auto& c : cases) {
    CDocxParser parser;
    _tParagraph para = MakePara(16, "x");
    para.font = c.font;
    para.font_size = c.size;
    size_t nEnd = html.size();
    parser.GetHtmlFont(html, 0, nEnd, para);
    EXPECT_EQ(para.font, c.expectedFont);
    EXPECT_EQ(para.font_size, c.expectedSize);
  }
  CDocxParser parser;
  _tParagraph para = MakePara(16, "x");
  size_t nEnd = 10;
  EXPECT_EQ(parser.GetHtmlFont(html, 0, nEnd, para), 2);  // the span does not close before the end
}

// The model row has three cells and the HTML row two. Pairing from the right joins HTML cell 0 to
// model cell 1 and HTML cell 1 to model cell 2, so Alpha value gets no anchor. Pairing from the
// left would have set Beta value against Alpha value.
TEST(DocxAnchor, TableCellsAlignFromTheRight) {
  CDocxParser parser;
  parser.m_vecParagraph = {MakePara(0, "", kLevelTable)};
  _tTable table;
  table.rows = {{{MakePara(0x100, "Alpha value", kLevelTableCell)},
                 {MakePara(0x200, "Beta value", kLevelTableCell)},
                 {MakePara(0x300, "Gamma value", kLevelTableCell)}}};
  // Two equal tables: the first call uses up one, and the other is there for the mismatch below to
  // leave unused.
  parser.m_vecTable = {table, table};
  std::string html = "<table border=1><tr><td valign=top><p class=a>Beta value</p></td>"
                     "<td valign=top><p class=a>Gamma value</p></td></tr></table><p class=a>after</p>";
  const size_t nEnd = parser.SetTable(html, 0);
  // The returned offset refers to the HTML as grown by the anchors, so it is compared with a
  // search made after the call.
  EXPECT_EQ(nEnd, html.find("</table>"));
  EXPECT_EQ(html.find("name=\"00000100\""), std::string::npos);
  EXPECT_NE(html.find("<p    name=\"00000200\" class=a><a name=\"00000200\"></a>Beta value</p>"), std::string::npos);
  EXPECT_NE(html.find("<p    name=\"00000300\" class=a><a name=\"00000300\"></a>Gamma value</p>"), std::string::npos);
  EXPECT_EQ(parser.m_nTableIndex, 1);

  // A table whose paragraphs match nothing leaves the model table for the next HTML table.
  std::string other = "<table><tr><td x><p class=a>Nothing alike here</p></td><td x><p class=a>Other words</p></td></tr></table>";
  parser.SetTable(other, 0);
  EXPECT_EQ(parser.m_nTableIndex, 1);
  // Past the model's tables nothing is read.
  parser.m_nTableIndex = 2;
  std::string more = "<table><tr><td x><p class=a>Beta value</p></td></tr></table>";
  EXPECT_EQ(parser.SetTable(more, 0), more.find("</table>"));
  EXPECT_EQ(parser.m_nTableIndex, 2);
  EXPECT_EQ(more.find("name="), std::string::npos);
}

// Filler makes sections of 500, 375 and 40000 bytes. The first two are too short for pages of
// their own, so one page results, which starts with the first section's id.
TEST(DocxPages, ShortSectionsJoinTheNextOne) {
  CDocxParser parser;
  unsigned nId = 0x10;
  const std::string s1 = Filler(nId, 500), s2 = Filler(nId, 300), s3 = Filler(nId, 40000);
  parser.m_sHtmlText = Page("<div class=WordSection1>\r\n" + s1 + "</div>\r\n<div class=WordSection2>\r\n" + s2 +
                            "</div>\r\n<div class=WordSection3>\r\n" + s3 + "</div>\r\n");
  parser.PageSegment();
  EXPECT_EQ(parser.m_vecPageParaID, (std::vector<unsigned>{0x10}));
  ASSERT_EQ(parser.m_vecHtmlText.size(), 1u);
  EXPECT_NE(parser.m_vecHtmlText[0].find(s3.substr(0, 200)), std::string::npos);
  // The page head carries the links and the styles for inserted and deleted text.
  EXPECT_NE(parser.m_sHtmlPrefix.find("<head>\r\n<link href=\"css/3.3.2bootatrap.min.css\""), std::string::npos);
  EXPECT_NE(parser.m_sHtmlPrefix.find("span.msoIns"), std::string::npos);
  EXPECT_EQ(parser.m_sHtmlPrefix.substr(parser.m_sHtmlPrefix.size() - 17), "<body lang=ZH-CN>");
}

TEST(DocxPages, LongSectionIsCutAtParagraphsOutsideBlocks) {
  CDocxParser parser;
  unsigned nId = 0x10;
  std::string body;
  // Each round adds 14069 bytes: 9000 of loose paragraphs, then a table and a box of 5069
  // together. 18 rounds make 253242 bytes, which two pages below 118400 bytes cannot hold, hence
  // at least three pages. The 16000 bytes of slack checked below leave room for a cut to wait
  // until a table or box is over.
  while (body.size() < 250000) {
    body += Filler(nId, 9000);
    body += "<table border=1><tr><td x>" + Filler(nId, 3000) + "</td></tr></table>\r\n";
    body += "<div class=box>" + Filler(nId, 2000) + "</div>\r\n";
  }
  parser.m_sHtmlText = Page("<div class=WordSection1>\r\n" + body + "</div>\r\n");
  // The model has to be filled before PageSegment, which sets page_num in these paragraphs.
  for (unsigned id = 0x10; id < nId; ++id) parser.m_vecParagraph.push_back(MakePara(id, "p"));
  parser.PageSegment();
  ASSERT_GE(parser.m_vecHtmlText.size(), 3u);
  std::string joined;
  for (size_t i = 0; i < parser.m_vecHtmlText.size(); ++i) {
    const std::string& page = parser.m_vecHtmlText[i];
    joined += page;
    if (i + 1 < parser.m_vecHtmlText.size()) {
      EXPECT_GE(page.size(), 102400u);
      EXPECT_LT(page.size(), 102400u + 16000u);
    }
    auto count = [&](const char* s) {
      size_t n = 0;
      for (size_t p = page.find(s); p != std::string::npos; p = page.find(s, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<table"), count("</table>")) << "page " << i;
    // The last page also holds the end tag of the section's own div, so one is taken off there.
    EXPECT_EQ(count("<div class=box"), count("</div>") - (i + 1 == parser.m_vecHtmlText.size() ? 1 : 0)) << "page " << i;
    if (i > 0) EXPECT_GT(parser.m_vecPageParaID[i], parser.m_vecPageParaID[i - 1]);
  }
  // Nothing of the section is lost.
  EXPECT_EQ(joined, "\r\n" + body + "</div>\r\n");
  // Every paragraph lies on the page whose start is the last one not above its id.
  for (const _tParagraph& para : parser.m_vecParagraph) EXPECT_EQ(para.page_num, parser.GetPageNum(para.id)) << para.id;
}

// s1 uses ids 0x100 to 0x117 and s2 0x20 to 0x37, so the second section's first anchor lies below
// the first page's start. Page starts have to rise for GetPageNum, so cutting stops there, and s2
// and s3 share one page even though the ids of s3, from 0x118 on, would fit again.
TEST(DocxPages, FailingAnchorMakesTheRestOnePage) {
  CDocxParser parser;
  unsigned nId = 0x100;
  const std::string s1 = Filler(nId, 3000);
  unsigned nLow = 0x20;
  const std::string s2 = Filler(nLow, 3000);  // ids below the first page's start
  unsigned nMore = nId;
  const std::string s3 = Filler(nMore, 3000);
  parser.m_sHtmlText = Page("<div class=WordSection1>\r\n" + s1 + "</div>\r\n<div class=WordSection2>\r\n" + s2 +
                            "</div>\r\n<div class=WordSection3>\r\n" + s3 + "</div>\r\n");
  parser.PageSegment();
  ASSERT_EQ(parser.m_vecHtmlText.size(), 2u);
  EXPECT_EQ(parser.m_vecPageParaID[0], 0x100u);
  EXPECT_GE(parser.m_vecPageParaID[1], 0x100u);
  EXPECT_NE(parser.m_vecHtmlText[1].find(s2), std::string::npos);
  EXPECT_NE(parser.m_vecHtmlText[1].find(s3), std::string::npos);
}

// A page runs from its own start id to just before the next: 0xFF is still on page 0, 0x100 opens
// page 1. An id below the first start, such as 0x5, falls to page 0, and so does a lookup without
// pages.
TEST(DocxPages, PageNumbersOfParagraphs) {
  CDocxParser parser;
  parser.m_vecPageParaID = {0x10, 0x100, 0x200};
  const struct {
    unsigned id;
    int page;
  } cases[] = {{0x5, 0}, {0x10, 0}, {0xFF, 0}, {0x100, 1}, {0x1FF, 1}, {0x200, 2}, {0x1000, 2}};
  for (const auto& c : cases) EXPECT_EQ(parser.GetPageNum(c.id), c.page) << c.id;
  parser.m_vecPageParaID.clear();
  EXPECT_EQ(parser.GetPageNum(0x100), 0);
}

TEST(DocxPages, LinkRowWindow) {
  TempDir dir;
  CDocxParser parser;
  // m_sPath names a folder in dir; the page files go beside that folder and are named after
  // m_sFilename.
  parser.m_sFilename = "doc";
  parser.m_sPath = dir / "doc_unzip";
  parser.m_sHtmlPrefix = "<html><body>";
  for (int i = 0; i < 15; ++i) {
    parser.m_vecHtmlText.push_back("<p>page " + std::to_string(i) + "</p>");
    parser.m_vecPageParaID.push_back(static_cast<unsigned>(16 * (i + 1)));
  }
  auto links = [&](int page) {
    const char* sFile = parser.OutputHtmlOnePage(page);
    EXPECT_NE(sFile, nullptr);
    const std::string text = testutil::Slurp(sFile != nullptr ? sFile : "");
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const size_t nRow = text.find("<div class=\"page_normal\">");
    return nRow == std::string::npos ? std::string() : text.substr(nRow, text.find("</div>", nRow) - nRow);
  };
  // Collects the link labels of a row. atoi gives 0 for the arrows, which start with an entity, so
  // they drop out.
  auto numbers = [](const std::string& row) {
    std::vector<int> out;
    for (size_t p = row.find("\">"); p != std::string::npos; p = row.find("\">", p + 2)) {
      const int n = atoi(row.c_str() + p + 2);
      if (n > 0) out.push_back(n);
    }
    return out;
  };
  const std::string row12 = links(12);
  // Files count from 0 and labels from 1: page 12 is labelled 13, and its neighbours are
  // doc_11.htm and doc_13.htm. The window keeps its ten labels at both ends of the 15 pages, 6 to
  // 15 here and 1 to 10 for page 0.
  EXPECT_EQ(numbers(row12), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_NE(row12.find("<a href=\"doc_11.htm\" class=\"page_prev\">&lt;</a>"), std::string::npos);
  EXPECT_NE(row12.find("<a href=\"#\" class=\"page_current\">13</a>"), std::string::npos);
  EXPECT_NE(row12.find("<a href=\"doc_13.htm\" class=\"page_next\">&gt;</a>"), std::string::npos);
  const std::string row14 = links(14);
  EXPECT_EQ(row14.find("page_next"), std::string::npos);
  const std::string row0 = links(0);
  EXPECT_EQ(numbers(row0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(row0.find("page_prev"), std::string::npos);
  // One page: no link row; a page past the last writes the whole file.
  parser.m_vecHtmlText.resize(1);
  parser.m_vecPageParaID.resize(1);
  EXPECT_EQ(links(0), "");
  parser.m_sHtmlText = "<html>whole</html>";
  EXPECT_EQ(std::string(parser.OutputHtmlOnePage(3)), dir / "doc.htm");
  EXPECT_EQ(testutil::Slurp(dir / "doc.htm"), "\xEF\xBB\xBF<html>whole</html>");
}

TEST(DocxPages, UrlPrefixBeforeImageSources) {
  // The address without a closing slash gets one, the single x does not. The second image has its
  // src straight after a quote, with no blank before it, and stays as it was under each prefix.
  const struct {
    const char* prefix;
    const char* expected;
  } cases[] = {
      {"http://h/img", "<img width=5 src=\"http://h/img/media/a.png\"><img alt=x\"src=\"b.png\">"},
      {"http://h/img/", "<img width=5 src=\"http://h/img/media/a.png\"><img alt=x\"src=\"b.png\">"},
      {"x", "<img width=5 src=\"xmedia/a.png\"><img alt=x\"src=\"b.png\">"},
      {"", "<img width=5 src=\"media/a.png\"><img alt=x\"src=\"b.png\">"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    CDocxParser parser;
    parser.m_sFilename = "doc";
    parser.m_sPath = dir / "doc_unzip";
    ASSERT_TRUE(testutil::WriteFile(dir / "doc.htm", Page("<div class=WordSection1><img width=5 src=\"media/a.png\"><img alt=x\"src=\"b.png\"></div>")));
    testing::internal::CaptureStdout();
    EXPECT_EQ(parser.GenerateDocHtm(c.prefix), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(parser.m_sHtmlText.find(c.expected), std::string::npos) << c.prefix;
  }
}

TEST(DocxPages, GeneratedPagesOfAConverterRendering) {
  TempDir dir;
  CDocxParser parser;
  parser.m_sFilename = "doc";
  parser.m_sPath = dir / "doc_unzip";
  // The model lists its blocks in the order of the rendering below. The table's entry has id 0,
  // which is not looked for; its cells bring the ids 0x50 and 0x60.
  parser.m_vecParagraph = {MakePara(0x10, "Introduction to the report"), MakePara(0x40, "Second paragraph of the body"),
                           MakePara(0, "", kLevelTable), MakePara(0x90, "Closing words of the report")};
  _tTable table;
  table.rows = {{{MakePara(0x50, "City", kLevelTableCell)}, {MakePara(0x60, "People", kLevelTableCell)}}};
  parser.m_vecTable.push_back(table);
  const std::string html = Page(
      "<div class=WordSection1>\r\n<h1 id=x>Introduction to the report</h1>\r\n<p class=MsoNormal>Second paragraph "
      "of the body</p>\r\n<table><tr><td valign=top><p class=MsoNormal>City</p></td><td valign=top><p "
      "class=MsoNormal>People</p></td></tr></table>\r\n<p class=MsoNormal>Closing words of the report</p>\r\n</div>\r\n");
  ASSERT_TRUE(testutil::WriteFile(dir / "doc.htm", testutil::Iconv(html, "UTF-8", "GBK")));
  testing::internal::CaptureStdout();
  EXPECT_EQ(parser.GenerateDocHtm(""), 1);
  testing::internal::GetCapturedStdout();
  for (unsigned id : {0x10u, 0x40u, 0x50u, 0x60u, 0x90u}) {
    char buf[32];
    snprintf(buf, sizeof(buf), "name=\"%08X\"", id);
    EXPECT_NE(parser.m_sHtmlText.find(buf), std::string::npos) << buf;
  }
  EXPECT_EQ(parser.m_vecPageParaID, (std::vector<unsigned>{0x10}));
  for (const _tParagraph& para : parser.m_vecParagraph) EXPECT_EQ(para.page_num, 0);
  ASSERT_NE(parser.OutputHtmlPages(), nullptr);
  EXPECT_EQ(std::string(parser.OutputHtmlPages()), dir / "doc_0.htm");
  // A rendering that is missing leaves the model unpaged.
  parser.m_sFilename = "none";
  EXPECT_EQ(parser.GenerateDocHtm(""), -1);
}
