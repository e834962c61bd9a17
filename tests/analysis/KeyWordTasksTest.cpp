// The processor's task calls over the data directory of the build: empty texts, word vectors,
// word frequencies, batch files and their chunks, document parsing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/KeyWordFinder.h"
#include "KeyWordTestUtil.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"

using testutil::G;

namespace {

class KeyWordTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kwtest::LoadBuildData()) << "build/Data not generated";
    m_p.reset(new CMainSystem());
  }
  // Made once the tables are loaded.
  std::unique_ptr<CMainSystem> m_p;
};

// Texts of one and of several pieces: a sentence, two lines, and over 100 KB as one line and as
// lines with blanks and line breaks (GBK).
std::vector<std::string> PieceTexts() {
  const std::string sentence = G("国务院总理李鹏今天在北京会见了日本客人，双方就粮食收购问题交换了意见。");
  std::string longLine;
  while (longLine.size() < 150000) longLine += sentence;
  std::string lines;
  while (lines.size() < 150000) lines += sentence + "\r\n" + sentence + " \n";
  return {sentence, sentence + "\n" + sentence, longLine, lines};
}

TEST_F(KeyWordTasks, EmptyTextsGiveEmptyResults) {
  std::vector<_tWordAV> vec(2);
  EXPECT_STREQ(m_p->GetKeyWordsEx("", vec, 10, 0, true), "");
  EXPECT_EQ(vec.size(), 2u);  // left as it was
  EXPECT_STREQ(m_p->GetKeyWords(nullptr, 10, 0), "");
  EXPECT_STREQ(m_p->GetKeyWords("", 10, 1), "");
  EXPECT_STREQ(m_p->GetNewWords("", 10, 0), "");
  EXPECT_STREQ(m_p->GetNewWords("", 10, 1), "null");
  EXPECT_EQ(m_p->GetFinger(""), 0u);
}

TEST_F(KeyWordTasks, KeywordRecordsFollowTheList) {
  std::vector<_tWordAV> vec;
  const std::string text = G("安徽粮食连续四年丰收，农民增收。安徽省粮食收购资金到位，粮食收购顺利。");
  const std::string list = m_p->GetKeyWordsEx(text.c_str(), vec, 3, 0, true);
  ASSERT_FALSE(vec.empty());
  EXPECT_LE(vec.size(), 3u);
  EXPECT_EQ(list.substr(0, vec[0].word.size() + 1), vec[0].word + "/");
}

TEST_F(KeyWordTasks, WordVectorStopRemoval) {
  std::vector<std::string> all;
  std::vector<std::string> kept;
  const std::string text = G("在北京，张小明买了三本很新的书");
  ASSERT_GT(m_p->GetWordVector(text.c_str(), all, false), 0u);
  m_p->GetWordVector(text.c_str(), kept, true);
  auto Has = [](const std::vector<std::string>& v, const std::string& prefix) {
    for (const std::string& t : v) {
      if (t.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(Has(all, G("在/")));
  EXPECT_FALSE(Has(kept, G("在/")));  // a dictionary preposition
  EXPECT_TRUE(Has(kept, G("书/n")));
  EXPECT_TRUE(Has(kept, G("买/v")));
  // The learned person name has no dictionary handle and stays whatever its tag.
  EXPECT_TRUE(Has(kept, G("张小明/")));
  for (const std::string& t : kept) EXPECT_NE(t.find('/'), std::string::npos);
}

// A text of several pieces (one line and with line breaks, short and long): the records handed
// over a piece at a time are, in all, the records of the whole text.
TEST_F(KeyWordTasks, RecordsPieceByPieceAreTheWholeTextsRecords) {
  for (const std::string& text : PieceTexts()) {
    std::string sGbk;
    const int nCount = m_p->ProcessA(text.c_str(), sGbk, true, true, false);
    const result_t* pWhole = m_p->GetResult(nullptr);
    const std::vector<result_t> whole(pWhole, pWhole + nCount);
    std::vector<result_t> pieces;
    size_t nRuns = 0;
    m_p->ProcessCallerRecords(text.c_str(), true, true, [&](std::vector<result_t>& vecRecords) {
      pieces.insert(pieces.end(), vecRecords.begin(), vecRecords.end());
      ++nRuns;
    });
    ASSERT_EQ(pieces.size(), whole.size());
    EXPECT_EQ(std::memcmp(pieces.data(), whole.data(), whole.size() * sizeof(result_t)), 0);
    if (text.size() > 100000) EXPECT_GT(nRuns, 1u);
    std::vector<std::string> terms;
    EXPECT_GT(m_p->GetWordVector(text.c_str(), terms, true), 0u);
  }
}

// The same texts (and the empty and blank ones): the tagged or plain text handed over in runs is,
// joined, the text the whole-text call answers; a long text comes in more than one run.
TEST_F(KeyWordTasks, TextInRunsIsTheWholeTextsAnswer) {
  std::vector<std::string> texts = PieceTexts();
  texts.insert(texts.end(), {std::string(), std::string(" ")});
  for (const std::string& text : texts) {
    for (int bTagged : {1, 0}) {
      const std::string whole = m_p->Process(text.c_str(), bTagged, true);
      std::string joined;
      size_t nRuns = 0;
      m_p->ProcessText(text.c_str(), bTagged, true, [&](const char* s, size_t n) {
        joined.append(s, n);
        ++nRuns;
      });
      EXPECT_EQ(joined, whole) << text.size() << " bytes, tagged " << bTagged;
      if (text.size() > 100000) EXPECT_GT(nRuns, 1u);
    }
  }
}

TEST_F(KeyWordTasks, WordFrequencyList) {
  const std::string text = G("粮食收购，粮食生产，粮食安全。");
  const std::string list = m_p->WordFreqStat(text.c_str(), true);
  EXPECT_EQ(list.substr(0, G("粮食/n/3#").size()), G("粮食/n/3#"));
}

TEST_F(KeyWordTasks, BatchFilesAreReadInChunksThatKeepCharactersWhole) {
  EXPECT_EQ(m_p->NWI_AddFile("no-such-file.txt"), 0u);
  ASSERT_TRUE(m_p->NWI_Start());
  std::string line;
  for (int k = 0; k < 6000; ++k) line += G("字");
  line += "\n";
  ASSERT_TRUE(testutil::WriteFile("long.txt", line));
  EXPECT_EQ(m_p->NWI_AddFile("long.txt"), line.size());
  // 10239 bytes would end inside a character: the first text is 10238 bytes.
  const std::string& kept = m_p->m_pKeyWordFinder->Text();
  EXPECT_EQ(kept, line.substr(0, 10238) + " " + line.substr(10238) + " ");
  const std::string result = m_p->NWI_GetKeyWordResult(5, 0);
  EXPECT_EQ(result.substr(0, 2), G("字"));
  EXPECT_NE(m_p->NWI_Result2UserDict(), nullptr);
}

TEST_F(KeyWordTasks, FileCallsOfMissingFilesGiveEmptyText) {
  EXPECT_STREQ(m_p->GetFileKeyWords("missing.txt", 10, 0), "");
  EXPECT_STREQ(m_p->GetFileNewWords("missing.txt", 10, 0), "");
  EXPECT_STREQ(m_p->GetFileSummary("missing.txt", 100, 0, false), "");
}

TEST_F(KeyWordTasks, FileKeywordsEqualTextKeywordsForOneShortLine) {
  const std::string text = G("安徽粮食连续四年丰收，农民增收。安徽省粮食收购资金到位，粮食收购顺利。");
  ASSERT_TRUE(testutil::WriteFile("short.txt", text));
  const std::string fromText = m_p->GetKeyWords(text.c_str(), 10, 0);
  EXPECT_EQ(std::string(m_p->GetFileKeyWords("short.txt", 10, 0)), fromText);
}

TEST_F(KeyWordTasks, ParseDocRemovesMarkupOnlyWhenBitsAreSet) {
  const std::string html = "<p>" + G("安徽粮食丰收，农民增收。") + "</p>";
  CKeyWordFinder* plain = m_p->ParseDoc(html.c_str(), "", false, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->GetExtractElement(11), "");
  delete plain;
  CKeyWordFinder* parsed = m_p->ParseDoc(html.c_str(), "ns", true, KWF_PLACE | KWF_SUMMARY);
  ASSERT_NE(parsed, nullptr);
  const std::string list11 = parsed->GetExtractElement(11);
  EXPECT_EQ(list11.find('<'), std::string::npos);
  EXPECT_NE(list11.find(G("安徽粮食丰收")), std::string::npos);
  EXPECT_FALSE(std::string(parsed->GetExtractElement(3)).empty());
  delete parsed;
  std::string longHtml = "<div>";
  for (int k = 0; k < 100; ++k) longHtml += G("农民增收。");
  longHtml += "</div>";
  CKeyWordFinder* big = m_p->ParseDoc(longHtml.c_str(), "", false, KWF_KEYWORD);
  ASSERT_NE(big, nullptr);
  EXPECT_GT(std::string(big->GetExtractElement(11)).size(), 600u);
  delete big;
}

}  // namespace
