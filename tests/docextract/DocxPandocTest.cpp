// The DOCX text road against pandoc's plain-text rendering of the same files, word for word after
// blank normalisation. Deliberate differences, removed before comparing: pandoc decodes character
// entities (the reader keeps the raw XML text), draws table rules and list bullets, shows an
// image's description in brackets, and renders footnotes as "[N]" marks with the notes at the end
// (the text road reads the document body only); list numbers come from the numbering part, which
// the text road does not read either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "DocextractTestUtil.h"
#include "docextract/DocxParser.h"
#include "base/SystemRun.h"
#include "TestUtil.h"

using doctest::TempDir;

namespace {

bool HavePandoc() { return access("/usr/bin/pandoc", X_OK) == 0; }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Decode(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& e : kEntities) {
    for (size_t p; (p = s.find(e.first)) != std::string::npos;) s.replace(p, strlen(e.first), e.second);
  }
  return s;
}

std::string PandocPlain(const std::string& plain) {
  std::string s = plain;
  // The notes block at the end, then the note marks.
  const size_t notes = s.find("\n[1] ");
  if (notes != std::string::npos) s.erase(notes);
  s = std::regex_replace(s, std::regex(R"(\[\d+\])"), "");
  // Image descriptions on lines of their own.
  s = std::regex_replace(s, std::regex(R"((^|\n)\[[^\]\n]*\](?=\n|$))"), "$1");
  // List numbers (they come from the numbering part), table rules and bullets.
  s = std::regex_replace(s, std::regex(R"((^|\n)\s*\d+\.(?=\s))"), "$1");
  s = std::regex_replace(s, std::regex(R"((^|\s)-+(?=\s|$))"), "$1");
  return s;
}

}  // namespace

TEST(DocxPandoc, TextEqualsPandocPlainText) {
  ASSERT_TRUE(HavePandoc()) << "pandoc not installed (scripts/install-deps.sh)";
  TempDir dir;
  ASSERT_TRUE(testutil::WriteFile(dir / "dot.png", testutil::Slurp(testutil::Fixture("docextract/dot.png"))));
  const std::string sources[] = {
      "# 第一章 总则\n\n这是中文段落，包含**粗体**和*斜体*文字。Second sentence.[^1]\n\n"
      "| 名称 | 数量 |\n|------|-----:|\n| 苹果 | 3 |\n| 梨 | 12 |\n\n![示意图](" + dir / "dot.png" + ")\n\n"
      "- item one\n- item two\n\n[^1]: 脚注内容 note text.\n",
      "Plain & simple <tags> \"quoted\" 'single' text.\n\nSecond paragraph\nwith a soft break.\n\n"
      "## Heading two\n\n> A quote\n> over lines.\n\n1. first\n2. second\n    - nested\n",
      "Text with `code` and a [link](http://example.com).\n\n```\nblock one\nblock two\n```\n\n"
      "Term 一\n\n| a | b | c |\n|---|---|---|\n| 1 | 二 | 3 |\n| 4 | 5 | 六 |\n\n最后一段。\n",
  };
  CDocxParser parser;
  int n = 0;
  for (const std::string& md : sources) {
    const std::string base = dir / ("doc" + std::to_string(++n));
    ASSERT_TRUE(testutil::WriteFile(base + ".md", md));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ASSERT_EQ(system_run({"pandoc", base + ".md", "-o", base + ".docx"}), 0);
    ASSERT_EQ(system_run({"pandoc", base + ".docx", "-t", "plain", "--wrap=none", "-o", base + ".txt"}), 0);
    const std::string ours = Decode(parser.GetDocxText((base + ".docx").c_str()));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    const std::string theirs = PandocPlain(testutil::Slurp(base + ".txt"));
    EXPECT_EQ(Words(ours), Words(theirs)) << "source " << n << "\nours:\n" << ours << "\npandoc:\n" << theirs;
  }
}
