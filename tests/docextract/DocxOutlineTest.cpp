/*
 * Checks how the DOCX reader turns a flat paragraph list into an outline: heading levels, title
 * page classes, table of contents, formulas, numbered sections and the id index. Except for the
 * last test, which reads a generated package, the tests fill the parser's public vectors by hand,
 * run one step such as BuildContent, RebuildParagraph or ParseSection, and compare the levels and
 * index lists it leaves behind. The joining of broken lines depends on the global g_bOCR, so a
 * test that switches it on has to switch it off again.
 */
#include <gtest/gtest.h>

#include "DocextractTestUtil.h"
#include "DocxModelTestUtil.h"
#include "docextract/DocxParser.h"

using doctest::Levels;
using doctest::MakePara;
using doctest::SetBody;
using Outline = std::vector<std::pair<std::string, int>>;

namespace {

// Sets g_bOCR for one test.
struct OcrOn {
  // The destructor also runs when an ASSERT leaves the test early, so the flag cannot leak into
  // the next test. It writes false instead of the earlier value, which relies on the flag being
  // off when the test starts.
  OcrOn() { g_bOCR = true; }
  ~OcrOn() { g_bOCR = false; }
};

}  // namespace

// Levels are shifted so that the smallest heading level in the document becomes 1, while 0 is left
// out of the minimum. For {2, 0, 3, 2} the minimum is 2, so 2 becomes 1, 3 becomes 2 and the body
// paragraph stays 0.
TEST(DocxOutline, HeadingLevelsStartAtOne) {
  const struct {
    std::vector<int> levels;
    std::vector<int> expected;
  } cases[] = {
      {{2, 0, 3, 2}, {1, 0, 2, 1}},
      {{1, 0, 2}, {1, 0, 2}},
      {{3, 4}, {1, 2}},
  };
  for (const auto& c : cases) {
    CDocxParser parser;
    unsigned id = 16;
    // A leading heading ends the title page, so level-0 paragraphs stay 0.
    for (int level : c.levels) {
      id += 16;
      parser.m_vecParagraph.push_back(MakePara(id, "t" + std::to_string(id), level));
    }
    parser.BuildContent();
    std::vector<int> got;
    for (const auto& para : parser.m_vecParagraph) got.push_back(para.level);
    EXPECT_EQ(got, c.expected);
  }
}

// Paragraphs ahead of the first heading get -1, -2 or -3 by the order in which their font size
// first appears, and a repeated size reuses its class. A fourth size ends the classing for good:
// in {20, 30, 40, 50, 20} the 50 gets 0, and so does the last 20 although its size already had
// class -1.
TEST(DocxOutline, TitlePageFormatClasses) {
  const struct {
    std::vector<int> sizes;  // level-0 paragraphs before the first heading, by font size
    std::vector<int> expected;
  } cases[] = {
      {{20, 30, 40, 50, 20}, {-1, -2, -3, 0, 0}},
      {{20, 30, 20}, {-1, -2, -1}},
      {{20, 20}, {-1, -1}},
  };
  for (const auto& c : cases) {
    CDocxParser parser;
    unsigned id = 0;
    for (int size : c.sizes) parser.m_vecParagraph.push_back(MakePara(id += 16, "x", 0, size));
    parser.m_vecParagraph.push_back(MakePara(id += 16, "Heading", 1));
    // Size 20 has class -1 on each of the title pages above, so this paragraph shows that classing
    // stops at the heading.
    parser.m_vecParagraph.push_back(MakePara(id += 16, "body", 0, 20));
    parser.BuildContent();
    std::vector<int> got;
    for (const auto& para : parser.m_vecParagraph) got.push_back(para.level);
    // The case is const, so the levels of the heading and the body paragraph appended above go
    // into a copy.
    std::vector<int> expected = c.expected;
    expected.push_back(1);
    expected.push_back(0);
    EXPECT_EQ(got, expected);
  }
}

// Level 13 marks a table of contents entry. The run at indexes 1 and 2 is kept; the one at 4 and
// 5, after another heading, falls back to level 0. Level 5 also drops to 0 and stays out of
// m_vecDocStruct, while the formula keeps -512 and is listed by its body index.
TEST(DocxOutline, OnlyTheFirstTableOfContentsRunIsKept) {
  CDocxParser parser;
  parser.m_vecParagraph = {MakePara(16, "Contents", 1),   MakePara(32, "a . 1", 13), MakePara(48, "b . 2", 13),
                           MakePara(64, "Chapter", 1),    MakePara(80, "c . 3", 13), MakePara(96, "d . 4", 13),
                           MakePara(112, "x = y (1)", -512), MakePara(128, "level five", 5)};
  parser.BuildContent();
  EXPECT_EQ(parser.m_vecContentStruct, (std::vector<int>{1, 2}));
  EXPECT_EQ(parser.m_vecDocStruct, (std::vector<int>{0, 3}));
  EXPECT_EQ(parser.m_vecFormulaIndex, (std::vector<int>{6}));
  EXPECT_EQ(Levels(parser), (Outline{{"Contents", 1}, {"a . 1", 13}, {"b . 2", 13}, {"Chapter", 1}, {"c . 3", 0},
                                    {"d . 4", 0}, {"x = y (1)", -512}, {"level five", 0}}));
  // Every body paragraph and every cell paragraph is in the id index.
  for (size_t i = 0; i < parser.m_vecParagraph.size(); ++i) {
    // The second argument may be null when only the body position is wanted.
    EXPECT_EQ(parser.GetParaIndex(parser.m_vecParagraph[i].id, nullptr), static_cast<int>(i));
  }
}

// A cell paragraph has no body position of its own, so its id resolves to the body index of the
// table's placeholder, here 1, and the index entry adds table, row and column. Id 300 is the
// second paragraph of the second cell, hence column 1.
TEST(DocxOutline, CellParagraphsAreIndexed) {
  CDocxParser parser;
  parser.m_vecParagraph = {MakePara(16, "Title", 1), MakePara(0, "", kLevelTable)};
  _tTable table;
  table.rows = {{{MakePara(100, "a", kLevelTableCell)}, {MakePara(200, "b", kLevelTableCell), MakePara(300, "c", kLevelTableCell)}}};
  // Ties the table to the empty kLevelTable paragraph at body index 1; this is the value the
  // lookup of a cell id returns.
  table.para_index = 1;
  parser.m_vecTable.push_back(table);
  parser.BuildContent();
  PARA_INDEX* pIndex = nullptr;
  // An ASSERT, because pIndex is dereferenced right after it.
  ASSERT_EQ(parser.GetParaIndex(300, &pIndex), 1);
  EXPECT_EQ(pIndex->table_index, 0);
  EXPECT_EQ(pIndex->row_index, 0);
  EXPECT_EQ(pIndex->col_index, 1);
  EXPECT_STREQ(parser.GetText(300), "c");
  EXPECT_EQ(parser.GetLevel(300), kLevelTableCell);
}

TEST(DocxOutline, OcrJoinsBrokenSentencesAndMovesCaptions) {
  OcrOn ocr;
  CDocxParser parser;
  // The first three entries are one sentence broken over three lines, and only the third ends in a
  // full stop. In the caption the literal is split before "1" because a hex escape takes in every
  // hex digit that follows it.
  parser.m_vecParagraph = {MakePara(16, "\xE6\x88\x91\xE4\xBB\xAC"),             // 我们
                           MakePara(32, "\xE4\xBB\x8A\xE5\xA4\xA9"),             // 今天
                           MakePara(48, "\xE5\x87\xBA\xE5\x8F\x91\xE3\x80\x82"),  // 出发。
                           MakePara(64, "\xE8\xA1\xA8" "1 Results", kLevelTableCaption),
                           MakePara(0, "", kLevelTable)};
  _tTable table;
  table.caption_index = 3;
  table.para_index = 4;
  table.rows = {{{MakePara(100, "a", kLevelTableCell), MakePara(116, "b", kLevelTableCell)}}};
  parser.m_vecTable.push_back(table);
  parser.RebuildParagraph();
  // Three lines become one, so five paragraphs shrink to three and each later index drops by two:
  // the caption goes from 3 to 1 and the placeholder from 4 to 2.
  ASSERT_EQ(parser.m_vecParagraph.size(), 3u);
  EXPECT_EQ(parser.m_vecParagraph[0].text, "\xE6\x88\x91\xE4\xBB\xAC\xE4\xBB\x8A\xE5\xA4\xA9\xE5\x87\xBA\xE5\x8F\x91\xE3\x80\x82");
  EXPECT_EQ(parser.m_vecTable[0].caption_index, 1u);
  // The placeholder moves with the body too (its index would otherwise name the caption).
  EXPECT_EQ(parser.m_vecTable[0].para_index, 2u);
  EXPECT_EQ(parser.m_vecParagraph[2].level, kLevelTable);
  // Cell paragraphs without a sentence end are joined inside their cell.
  ASSERT_EQ(parser.m_vecTable[0].rows[0][0].size(), 1u);
  EXPECT_EQ(parser.m_vecTable[0].rows[0][0][0].text, "ab");
}

// A line is joined to the next one unless it starts with an item number or ends a sentence. The
// expected value is the number of body paragraphs left from two.
TEST(DocxOutline, OcrKeepsNumberedItemsAndSentenceEndsApart) {
  OcrOn ocr;
  const struct {
    std::string first;
    size_t expected;
  } cases[] = {
      {"1. \xE6\x80\xBB\xE5\x88\x99", 2},  // 1. 总则: a numbered item
      {"Done.", 2},                        // a sentence end
      {"broken", 1},
  };
  for (const auto& c : cases) {
    CDocxParser parser;
    SetBody(parser, {c.first, "next"});
    parser.RebuildParagraph();
    EXPECT_EQ(parser.m_vecParagraph.size(), c.expected) << c.first;
  }
  // Switched off by hand while the guard is still alive, whose destructor then just writes false
  // again. The pair that was joined above now stays apart, so the joining hangs on the flag.
  g_bOCR = false;
  CDocxParser parser;
  SetBody(parser, {"broken", "next"});
  parser.RebuildParagraph();
  EXPECT_EQ(parser.m_vecParagraph.size(), 2u);
}

TEST(DocxOutline, NumberedHeadingsOfAnOrdinaryDocument) {
  CDocxParser parser;
  const std::string kScope = "1.2 \xE9\x80\x82\xE7\x94\xA8\xE8\x8C\x83\xE5\x9B\xB4";  // 1.2 适用范围
  // All 66 x are replaced by 22 y and 44 z, which gives 70 bytes with the number. The line is
  // numbered like the accepted headings and has no sentence end, yet its length keeps it at level
  // 0.
  const std::string kLong = "1.3 " + std::string(22 * 3, 'x').replace(0, 66, std::string(22, 'y') + std::string(44, 'z'));
  const std::string kSentence = "1.4 \xE6\x9C\xAC\xE5\x8A\x9E\xE6\xB3\x95\xE6\x96\xBD\xE8\xA1\x8C\xE3\x80\x82";  // 1.4 本办法施行。
  SetBody(parser, {"intro", kScope, kLong, kSentence, "1.5 Terms and words"});
  parser.m_nReportType = 1;
  // The return value counts the headings found, here 1.2 and 1.5. They get level 1 although their
  // numbers have two parts, since nothing shallower is numbered in this body.
  EXPECT_EQ(parser.ParseSection(), 2u);
  EXPECT_EQ(Levels(parser), (Outline{{"intro", 0}, {kScope, 1}, {kLong, 0}, {kSentence, 0}, {"1.5 Terms and words", 1}}));
}

// With report type 4 the title gets level 1, chapters 2 and articles 3. Articles count as headings
// even though they end in a full stop, which rules out a numbered line under type 1 in the test
// above.
TEST(DocxOutline, LegalTextTitleChaptersAndArticles) {
  CDocxParser parser;
  const std::string kTitle = "\xE4\xB8\xAD\xE5\x8D\x8E\xE4\xBA\xBA\xE6\xB0\x91\xE5\x85\xB1\xE5\x92\x8C\xE5\x9B\xBD\xE6\xB5\x8B\xE8\xAF\x95\xE6\xB3\x95";  // 中华人民共和国测试法
  const std::string kChapter1 = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE6\x80\xBB\xE5\x88\x99";  // 第一章 总则
  const std::string kArticle1 = "\xE7\xAC\xAC\xE4\xB8\x80\xE6\x9D\xA1 \xE4\xB8\xBA\xE4\xBA\x86\xE6\xB5\x8B\xE8\xAF\x95\xE3\x80\x82";  // 第一条 为了测试。
  const std::string kArticle2 = "\xE7\xAC\xAC\xE4\xBA\x8C\xE6\x9D\xA1 \xE6\x9C\xAC\xE6\xB3\x95\xE9\x80\x82\xE7\x94\xA8\xE3\x80\x82";  // 第二条 本法适用。
  const std::string kChapter2 = "\xE7\xAC\xAC\xE4\xBA\x8C\xE7\xAB\xA0 \xE9\x99\x84\xE5\x88\x99";  // 第二章 附则
  SetBody(parser, {kTitle, kChapter1, kArticle1, kArticle2, kChapter2});
  parser.m_nReportType = 4;
  EXPECT_EQ(parser.ParseSection(), 5u);
  EXPECT_EQ(Levels(parser), (Outline{{kTitle, 1}, {kChapter1, 2}, {kArticle1, 3}, {kArticle2, 3}, {kChapter2, 2}}));
  EXPECT_EQ(parser.m_vecDocStruct, (std::vector<int>{0, 1, 2, 3, 4}));
}

// LocateChapter counts the chapter starts at or before a paragraph: with {0, 4, 9}, paragraph 5
// gives 2 and paragraph 9 already gives 3. LocateChapterID returns the start itself, so 5 gives 4.
// Both return 0 for an empty list, and LocateChapterID also does so ahead of the first start, so
// its 0 can equally mean a chapter starting at paragraph 0.
TEST(DocxOutline, ChapterLookups) {
  CDocxParser parser;
  EXPECT_EQ(parser.LocateChapter(5), 0);
  EXPECT_EQ(parser.LocateChapterID(5), 0);
  parser.m_vecChapterParaIndex = {0, 4, 9};
  EXPECT_EQ(parser.LocateChapter(5), 2);
  EXPECT_EQ(parser.LocateChapterID(5), 4);
  EXPECT_EQ(parser.LocateChapter(9), 3);
  parser.m_vecChapterParaIndex = {3};
  EXPECT_EQ(parser.LocateChapterID(1), 0);
}

TEST(DocxOutline, NumberedHeadingsOfADocxFixture) {
  doctest::TempDir dir;
  // The text goes into the XML as it is, so it must not hold characters that need escaping.
  auto p = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
  const std::string kChapter1 = "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE6\x80\xBB\xE5\x88\x99";           // 第一章 总则
  const std::string kSection11 = "1.1 \xE9\x80\x82\xE7\x94\xA8\xE8\x8C\x83\xE5\x9B\xB4";                  // 1.1 适用范围
  const std::string kSection12 = "1.2 \xE6\x9C\xAF\xE8\xAF\xAD\xE5\xAE\x9A\xE4\xB9\x89";                  // 1.2 术语定义
  const std::string kChapter2 = "\xE7\xAC\xAC\xE4\xBA\x8C\xE7\xAB\xA0 \xE8\xA6\x81\xE6\xB1\x82";           // 第二章 要求
  const std::string kSection21 = "2.1 \xE4\xB8\x80\xE8\x88\xAC\xE8\xA6\x81\xE6\xB1\x82";                  // 2.1 一般要求
  const std::string kItem = "(1) \xE6\x96\x87\xE4\xBB\xB6\xE9\xA1\xBB\xE5\xAE\x8C\xE6\x95\xB4";           // (1) 文件须完整
  const std::string kBody = "\xE6\xAD\xA3\xE6\x96\x87\xE3\x80\x82";                                        // 正文。
  ASSERT_TRUE(doctest::MakeDocx(dir / "outline.docx", p(kChapter1) + p(kSection11) + p(kBody) + p(kSection12) +
                                                          p(kChapter2) + p(kSection21) + p(kItem) + p(kBody)));
  CDocxParser parser;
  testing::internal::CaptureStdout();
  ASSERT_EQ(parser.ReadDocx((dir / "outline.docx").c_str()), 1);
  EXPECT_EQ(parser.ParseStruct(3, "", true), 1);
  testing::internal::GetCapturedStdout();
  // Without heading styles the whole body counts as title page of one format class (-1) until the
  // numbering gives it headings.
  EXPECT_EQ(Levels(parser), (Outline{{kChapter1, 1}, {kSection11, 2}, {kBody, -1}, {kSection12, 2}, {kChapter2, 1},
                                    {kSection21, 2}, {kItem, 3}, {kBody, -1}}));
  // Indexes 2 and 7 are the plain body paragraphs. The "(1)" item at 6 counts as a heading one
  // level below 2.1.
  EXPECT_EQ(parser.m_vecDocStruct, (std::vector<int>{0, 1, 3, 4, 5, 6}));
}
