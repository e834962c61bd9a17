// The processing calls on a started core (fixture data, GBK callers unless noted).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CoreTestUtil.h"
#include "ProcessorTestUtil.h"
#include "analysis/JsonText.h"
#include "core/TAVRO.h"
#include "dict/Trie.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"

using testutil::G;

namespace {

class CoreCalls : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("calls").c_str(), 0)); }
  void TearDown() override { TAVRO_Exit(); }
};

std::string Records(const result_t* p, int n) {
  return std::string(reinterpret_cast<const char*>(p), sizeof(result_t) * static_cast<size_t>(n));
}

}  // namespace

// The worker calls answer what a processor answers for the same text (processor 0 is the oracle).
TEST_F(CoreCalls, WorkerCallsAnswerAsAProcessorDoes) {
  for (const char* sUtf8 : {"中国人民说北京大学的王小明。", "他说：the bank went running", "", "   ", "中华人民共和国"}) {
    SCOPED_TRACE(sUtf8);
    const std::string text = G(sUtf8);
    for (int bTagged : {0, 1}) {
      const std::string expected = g_pTAVRO->Process(text.c_str(), bTagged, true);
      EXPECT_EQ(expected, TAVRO_ParagraphProcess(text.c_str(), bTagged));
    }
    std::string sGbk;
    const int nExpected = g_pTAVRO->ProcessA(text.c_str(), sGbk, true, false, false);
    const std::string expectedRecords = Records(g_pTAVRO->GetResult(nullptr), nExpected);
    int nCount = -1;
    const result_t* pRecords = TAVRO_ParagraphProcessA(text.c_str(), &nCount, false);
    ASSERT_NE(nullptr, pRecords);
    ASSERT_EQ(nExpected, nCount);
    EXPECT_EQ(expectedRecords, Records(pRecords, nCount));
  }
}

// A line of many sentences, short or far longer than the pieces a long line is processed in,
// answers what its sentences answer one by one: words, tags and record offsets.
TEST_F(CoreCalls, LongLinesAnswerAsTheirSentences) {
  const std::string sentence = G("中国人民说北京大学的王小明很好。他说：我们明天去上海！");
  const std::string one = TAVRO_ParagraphProcess(sentence.c_str(), 1);
  int nOne = 0;
  const result_t* pOne = TAVRO_ParagraphProcessA(sentence.c_str(), &nOne, true);
  ASSERT_GT(nOne, 0);
  const std::vector<result_t> oneRecords(pOne, pOne + nOne);
  for (const size_t nCopies : {size_t{20}, size_t{6000}}) {  // about 1 KB and 320 KB, one line
    SCOPED_TRACE(nCopies);
    std::string line, expected;
    std::vector<result_t> expectedRecords;
    for (size_t k = 0; k < nCopies; ++k) {
      for (result_t r : oneRecords) {
        r.start += static_cast<int>(line.size());
        expectedRecords.push_back(r);
      }
      line += sentence;
      expected += one;
    }
    EXPECT_TRUE(std::string(TAVRO_ParagraphProcess(line.c_str(), 1)) == expected);
    int nCount = 0;
    const result_t* pRecords = TAVRO_ParagraphProcessA(line.c_str(), &nCount, true);
    ASSERT_EQ(static_cast<size_t>(nCount), expectedRecords.size());
    EXPECT_TRUE(Records(pRecords, nCount) == Records(expectedRecords.data(), nCount));
  }
}

// A worker's spans are the starts and lengths of its full records, record for record (long words
// with their finer pieces, numbers, addresses, names, English, line breaks, lines over 100 bytes),
// with and without the user dictionary; a full call after a spans call is whole again.
TEST_F(CoreCalls, SpansAreTheRecordsStartsAndLengths) {
  const std::string sLong = G("中国人民说北京大学的王小明很好。他说：我们明天去上海！");
  for (const std::string& text :
       {G("中华人民共和国"), G("中国人民说北京大学的王小明。"), G("他说：the bank went running"),
        G("电话010-62345678，邮件 wang@pku.edu.cn 和 http://www.pku.edu.cn/news 共３５．６％"),
        G("于贝尔·韦德里纳说一看看"), std::string("the bank went running"), std::string(""), std::string("   "),
        sLong + "\r\n" + sLong + G("中华人民共和国国务院") + "\n\n" + sLong + sLong}) {
    SCOPED_TRACE(text);
    for (const bool bUserDict : {false, true}) {
      CTAVRO* pWorker = GetActiveInstance();
      ASSERT_NE(nullptr, pWorker);
      int nFull = -1;
      const result_t* pFull = pWorker->ParagraphProcessA(text.c_str(), &nFull, bUserDict);
      const std::vector<result_t> full(pFull, pFull + (pFull != nullptr ? nFull : 0));
      int nSpans = -1;
      const result_t* pSpans = pWorker->ParagraphSpans(text.c_str(), &nSpans, bUserDict);
      ASSERT_EQ(nFull, nSpans);
      for (int k = 0; k < nSpans; ++k) {
        EXPECT_EQ(full[static_cast<size_t>(k)].start, pSpans[k].start) << k;
        EXPECT_EQ(full[static_cast<size_t>(k)].length, pSpans[k].length) << k;
      }
      int nAgain = -1;
      const result_t* pAgain = pWorker->ParagraphProcessA(text.c_str(), &nAgain, bUserDict);
      ASSERT_EQ(nFull, nAgain);
      EXPECT_TRUE(Records(full.data(), nFull) == Records(pAgain, nAgain));
      pWorker->SetAvailable(true);
    }
  }
}

// Words of a thread's overlay, with no user dictionary, give the spans that the same words give
// as user words ("word n"): words that start with an overlay word's first character and words
// that do not, overlay words that the segmenter joins or splits, none of them in the text.
TEST_F(CoreCalls, OverlayAloneSpansAsTheSameUserWords) {
  struct Case {
    const char* sText;
    std::vector<const char*> vecWords;
  };
  const Case cases[] = {
      {"中国人民说北京大学的王小明。", {"北京", "大学"}},
      {"中国人民说北京大学的王小明。", {"人民说", "学的王"}},
      {"中华人民共和国国务院", {"共和", "国国务"}},
      {"他说：the bank went running", {"bank", "Went", "他说"}},
      {"于贝尔·韦德里纳说一看看", {"看看", "说一"}},
      {"中国人民说北京大学的王小明。", {"上海", "明天"}},
  };
  auto spansOf = [](const std::string& text) {
    CTAVRO* pWorker = GetActiveInstance();
    int nSpans = -1;
    const result_t* pSpans = pWorker->ParagraphSpans(text.c_str(), &nSpans, true);
    std::vector<std::pair<int, int>> spans;
    for (int k = 0; k < nSpans; ++k) spans.emplace_back(pSpans[k].start, pSpans[k].length);
    pWorker->SetAvailable(true);
    return spans;
  };
  for (const Case& c : cases) {
    const std::string text = G(c.sText);
    SCOPED_TRACE(c.sText);
    std::vector<std::string> vecWords;
    for (const char* s : c.vecWords) vecWords.push_back(G(s));
    std::vector<std::pair<int, int>> withOverlay, withUserWords;
    {
      proctest::UserDictScope scope;  // no user dictionary
      UserWordOverlay overlay(std::vector<std::string_view>(vecWords.begin(), vecWords.end()));
      withOverlay = spansOf(text);
    }
    {
      proctest::UserDictScope scope;
      g_pUserDict = new CTrie();
      for (const std::string& s : vecWords) g_pUserDict->AddTrie((s + " n").c_str(), false);
      withUserWords = spansOf(text);
    }
    ASSERT_FALSE(withOverlay.empty());
    EXPECT_EQ(withOverlay, withUserWords);
  }
}

TEST_F(CoreCalls, CountThenCopyOnProcessorZero) {
  const std::string text = G("中国人民说北京大学");
  const int n = TAVRO_GetParagraphProcessAWordCount(text.c_str());
  ASSERT_GT(n, 0);
  std::vector<result_t> records(static_cast<size_t>(n) + 1);
  std::memset(records.data(), 0x5A, sizeof(result_t) * records.size());
  TAVRO_ParagraphProcessAW(n + 1, records.data());  // wrong count: nothing copied
  EXPECT_EQ(0x5A5A5A5A, records[0].start);
  TAVRO_ParagraphProcessAW(n, records.data());
  int nCount = 0;
  const result_t* pRecords = TAVRO_ParagraphProcessA(text.c_str(), &nCount, true);
  ASSERT_EQ(n, nCount);
  EXPECT_EQ(Records(pRecords, n), Records(records.data(), n));
  EXPECT_EQ(0x5A5A5A5A, records[static_cast<size_t>(n)].start);
}

TEST_F(CoreCalls, FileProcessWritesWhatTheLineGives) {
  const std::string line = G("中国人民说北京大学");
  testutil::WriteFile("source.txt", line);
  EXPECT_GT(TAVRO_FileProcess("source.txt", "result.txt", 1), 0);
  EXPECT_EQ(std::string(TAVRO_ParagraphProcess(line.c_str(), 1)), testutil::Slurp("result.txt"));
  EXPECT_EQ(0, TAVRO_FileProcess("missing.txt", "result2.txt", 1));
  EXPECT_FALSE(std::filesystem::exists("result2.txt"));
}

TEST_F(CoreCalls, WordLookups) {
  EXPECT_EQ(1, TAVRO_IsWord(G("中国").c_str()));
  EXPECT_EQ(1, TAVRO_IsWord("bank"));
  EXPECT_EQ(0, TAVRO_IsWord(G("国中").c_str()));
  EXPECT_EQ(0, TAVRO_IsUserWord(G("中国").c_str(), true));  // no user or field dictionary
  EXPECT_GT(TAVRO_GetUniProb(G("中国").c_str()), TAVRO_GetUniProb(G("国中").c_str()));
  EXPECT_EQ(g_pTAVRO->GetUniProb(G("人民").c_str()), TAVRO_GetUniProb(G("人民").c_str()));
}

TEST_F(CoreCalls, FinerSegmentSplitsLongWordsOnly) {
  EXPECT_EQ(G("中 华 人民 共和国 "), TAVRO_FinerSegment(G("中华人民共和国").c_str()));
  EXPECT_STREQ("", TAVRO_FinerSegment(G("北京大学").c_str()));
  EXPECT_STREQ("", TAVRO_FinerSegment(""));
}

TEST_F(CoreCalls, EnglishBaseForms) {
  EXPECT_STREQ("go", TAVRO_GetEngWordOrign("went"));
  EXPECT_STREQ("run", TAVRO_GetEngWordOrign("running"));
  EXPECT_STREQ("bank", TAVRO_GetEngWordOrign("bank"));
  EXPECT_STREQ("xylophone", TAVRO_GetEngWordOrign("Xylophone"));  // unknown: first capital lowered
}

TEST_F(CoreCalls, TokenizerGivesCharacterPositions) {
  EXPECT_STREQ("null", TAVRO_Tokenizer4IR("", false));
  const std::string text = G("中国人民说 the bank");
  const std::string json = TAVRO_Tokenizer4IR(text.c_str(), false);
  // Same words, positions in characters (blanks skipped but counted by their bytes).
  int nCount = 0;
  const result_t* pRecords = TAVRO_ParagraphProcessA(text.c_str(), &nCount, true);
  Json::Value expected;
  size_t nBegin = 0;
  for (int k = 0; k < nCount; ++k) {
    const std::string word = text.substr(static_cast<size_t>(pRecords[k].start), static_cast<size_t>(pRecords[k].length));
    if (word.empty() || word[0] == ' ') {
      nBegin += word.size();
      continue;
    }
    size_t nChars = 0;
    for (size_t i = 0; i < word.size(); ++nChars) i += static_cast<unsigned char>(word[i]) >= 0x80 ? 2 : 1;
    Json::Value token;
    token["begin"] = static_cast<Json::UInt64>(nBegin);
    token["end"] = static_cast<Json::UInt64>(nBegin + nChars);
    token["pos"] = pRecords[k].sPOS;
    token["text"] = word;
    expected.append(token);
    nBegin += nChars;
  }
  ASSERT_GT(expected.size(), 3u);
  EXPECT_EQ(WriteJson(expected), json);
  // A byte-order mark is skipped.
  EXPECT_EQ(json, TAVRO_Tokenizer4IR(("\xEF\xBB\xBF" + text).c_str(), false));
}

TEST_F(CoreCalls, TokenizerFollowsLongWordsWithTheirPieces) {
  const std::string json = TAVRO_Tokenizer4IR(G("中华人民共和国").c_str(), true);
  const std::string expected = "[\n"
                               "\t{\n\t\t\"begin\" : 0,\n\t\t\"end\" : 7,\n\t\t\"pos\" : \"ns\",\n\t\t\"text\" : \"" +
                               G("中华人民共和国") + "\"\n\t},\n" +
                               "\t{\n\t\t\"begin\" : 0,\n\t\t\"end\" : 1,\n\t\t\"pos\" : \"\",\n\t\t\"text\" : \"" +
                               G("中") + "\"\n\t},\n" +
                               "\t{\n\t\t\"begin\" : 1,\n\t\t\"end\" : 2,\n\t\t\"pos\" : \"\",\n\t\t\"text\" : \"" +
                               G("华") + "\"\n\t},\n" +
                               "\t{\n\t\t\"begin\" : 2,\n\t\t\"end\" : 4,\n\t\t\"pos\" : \"\",\n\t\t\"text\" : \"" +
                               G("人民") + "\"\n\t},\n" +
                               "\t{\n\t\t\"begin\" : 4,\n\t\t\"end\" : 7,\n\t\t\"pos\" : \"\",\n\t\t\"text\" : \"" +
                               G("共和国") + "\"\n\t}\n]";
  EXPECT_EQ(expected, json);
}

TEST_F(CoreCalls, ReturnedTextsOutliveTenThousandRegistrations) {
  const char* r = TAVRO_ParagraphProcess(G("中国人民").c_str(), 1);
  const std::string copy = r;
  for (int k = 0; k < 10000; ++k) TAVRO_GetEngWordOrign("went");
  EXPECT_EQ(copy, r);
}

namespace {

// Starts the core for callers in UTF-8, through the code tables of the build's data directory.
void StartUtf8(const char* sName) {
  namespace fs = std::filesystem;
  const std::string built = std::string(PROJECT_BUILD_DIR) + "/Data/";
  const std::string root = coretest::MakeDataDir(sName);
  for (const char* sFile : {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"}) {
    ASSERT_TRUE(fs::exists(built + sFile)) << "no code tables in " << built;
    fs::copy_file(built + sFile, root + "/Data/" + sFile);
  }
  ASSERT_EQ(1, TAVRO_Init(root.c_str(), 1));
}

}  // namespace

TEST(CoreCallsUtf8, FinerSegmentAndTokenizerSpeakUtf8) {
  ASSERT_NO_FATAL_FAILURE(StartUtf8("utf8"));
  EXPECT_STREQ("中 华 人民 共和国 ", TAVRO_FinerSegment("中华人民共和国"));
  EXPECT_STREQ("", TAVRO_FinerSegment("北京大学"));
  EXPECT_EQ(1, TAVRO_IsWord("中国"));
  const std::string json = TAVRO_Tokenizer4IR("\xEF\xBB\xBF北京大学 the", false);
  EXPECT_NE(std::string::npos, json.find("\"begin\" : 0,\n\t\t\"end\" : 4,\n\t\t\"pos\" : \"nt\",\n\t\t\"text\" : \"北京大学\""))
      << json;
  EXPECT_NE(std::string::npos, json.find("\"begin\" : 5,\n\t\t\"end\" : 8,")) << json;
  TAVRO_Exit();
}

// A long line in UTF-8 (its answer converted back a run of pieces at a time) answers, through the
// paragraph and the file call, what its sentences answer one by one.
TEST(CoreCallsUtf8, LongLinesAnswerAsTheirSentences) {
  ASSERT_NO_FATAL_FAILURE(StartUtf8("utf8long"));
  const std::string sentence = "中国人民说北京大学的王小明很好。他说：我们明天去上海！ ";
  const std::string one = TAVRO_ParagraphProcess(sentence.c_str(), 1);
  ASSERT_FALSE(one.empty());
  std::string line, expected;
  for (int k = 0; k < 6000; ++k) {  // about 500 KB
    line += sentence;
    expected += one;
  }
  EXPECT_TRUE(std::string(TAVRO_ParagraphProcess(line.c_str(), 1)) == expected);
  testutil::WriteFile("long-utf8.txt", line);
  EXPECT_GT(TAVRO_FileProcess("long-utf8.txt", "long-utf8-result.txt", 1), 0);
  EXPECT_TRUE(testutil::Slurp("long-utf8-result.txt") == "\xEF\xBB\xBF" + expected);
  TAVRO_Exit();
}
