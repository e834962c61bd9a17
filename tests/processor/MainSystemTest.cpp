// The processor over the fixture tables: texts in each output mode, long texts, encodings,
// record offsets, lookups and file processing.
#include "processor/MainSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "dict/PDAT.h"
#include "encoding/TableTranslator.h"
#include "lexicon/Bigram.h"
#include "ProcessorTestUtil.h"
#include "lexicon/TagIds.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"

using testutil::G;
using testutil::Iconv;

namespace {

class Processor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(proctest::LoadFixtureTables()); }
  void SetUp() override {
    proctest::DefaultSettings();
    ASSERT_TRUE(proctest::LoadFixtureTables());
  }
  void TearDown() override { proctest::DefaultSettings(); }

  // The records' texts joined: with GBK offsets, the text itself (blank runs are records too).
  static std::string Joined(const std::string& text, result_t* r, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += text.substr(static_cast<size_t>(r[k].start), static_cast<size_t>(r[k].length));
    return s;
  }

  proctest::UserDictScope userDict;
  CMainSystem ms;
};

const char kMixed[] = "他说中国人民的电话13912345678，网址www.example.com。";

}  // namespace

TEST_F(Processor, EmptyAndBlankTexts) {
  ASSERT_TRUE(ms.IsValid());
  EXPECT_STREQ(ms.Process(nullptr), "");
  EXPECT_STREQ(ms.Process(""), "");
  int n = -1;
  ms.GetResult(&n);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(ms.Process("\r\n"), "\r\n");
  EXPECT_STREQ(ms.Process(" "), " ");
}

TEST_F(Processor, MixedSentenceInEachMode) {
  const std::string text = G(kMixed);
  const std::string tagged = ms.Process(text.c_str(), 1);
  EXPECT_NE(tagged.find("13912345678/tel "), std::string::npos) << tagged;
  EXPECT_NE(tagged.find(" www.example.com/"), std::string::npos) << tagged;  // one word
  EXPECT_EQ(tagged.find("//"), std::string::npos);
  const std::string plain = ms.Process(text.c_str(), 0);
  EXPECT_EQ(plain.find('/'), std::string::npos);
  EXPECT_NE(plain.find(" 13912345678 "), std::string::npos) << plain;
  // Removing the boundaries gives the text back.
  std::string rejoined;
  for (size_t k = 0; k < plain.size(); ++k) {
    if (plain[k] != ' ') rejoined += plain[k];
  }
  EXPECT_EQ(rejoined, text);

  std::string gbk;
  const int n = ms.ProcessA(text.c_str(), gbk, true);
  int count = 0;
  result_t* r = ms.GetResult(&count);
  ASSERT_EQ(n, count);
  EXPECT_EQ(Joined(gbk, r, count), text);
  bool bTel = false;
  for (int k = 0; k < count; ++k) {
    if (r[k].iPOS == TAG_TELEPHONE) {
      bTel = true;
      EXPECT_STREQ(r[k].sPOS, "tel");
      EXPECT_EQ(text.substr(static_cast<size_t>(r[k].start), static_cast<size_t>(r[k].length)), "13912345678");
    }
  }
  EXPECT_TRUE(bTel);
}

TEST_F(Processor, EnglishLineInEachMode) {
  const std::string text = "The bank of China went running.";
  const std::string tagged = ms.Process(text.c_str(), 1);
  EXPECT_EQ(tagged.substr(0, 7), "The/dt ") << tagged;
  EXPECT_NE(tagged.find("China/ns "), std::string::npos) << tagged;
  EXPECT_EQ(tagged.substr(tagged.size() - 6), " ./nw ") << tagged;  // unknown: default tag
  EXPECT_EQ(ms.Process(text.c_str(), 0), std::string("The bank of China went running . "));
  std::string gbk;
  ms.ProcessA(text.c_str(), gbk, true);
  int count = 0;
  result_t* r = ms.GetResult(&count);
  ASSERT_EQ(count, 7);
  EXPECT_EQ(r[6].start, 30);
  EXPECT_EQ(r[6].length, 1);
  EXPECT_EQ(r[0].word_type, 1);  // capitalised
  EXPECT_EQ(r[1].word_type, 7);  // lower case
}

TEST_F(Processor, LongTextsAreCutIntoLines) {
  // 100 bytes are one line: the CR LF pair is one blank cell.
  std::string first = G("他说中国人民的北京大学。");
  std::string t100 = first + "\r\n";
  while (t100.size() + first.size() <= 100) t100 += first;
  t100 += std::string(100 - t100.size(), 'a');
  ASSERT_EQ(t100.size(), 100u);
  std::string gbk;
  ms.ProcessA(t100.c_str(), gbk, true);
  int count = 0;
  result_t* r = ms.GetResult(&count);
  EXPECT_EQ(Joined(gbk, r, count), t100);
  bool bPair = false;
  for (int k = 0; k < count; ++k) bPair |= r[k].start == static_cast<int>(first.size()) && r[k].length == 2;
  EXPECT_TRUE(bPair);

  // One byte more: two lines, a break record for the CR, nothing for the LF.
  const std::string t101 = t100 + "b";
  ms.ProcessA(t101.c_str(), gbk, true);
  r = ms.GetResult(&count);
  int breaks = 0;
  for (int k = 0; k < count; ++k) {
    if (r[k].start == static_cast<int>(first.size())) {
      EXPECT_EQ(r[k].length, 1);
      EXPECT_EQ(r[k].word_ID, -1);
      ++breaks;
    }
    EXPECT_NE(r[k].start, static_cast<int>(first.size()) + 1);
  }
  EXPECT_EQ(breaks, 1);
  std::string noLf = t101;
  noLf.erase(first.size() + 1, 1);
  EXPECT_EQ(Joined(t101, r, count), noLf);

  // Text output: the break is followed by the whole word boundary; leading blanks of a line vanish.
  const std::string text = first + "\n   " + std::string(100, 'x');
  const std::string out = ms.Process(text.c_str(), 0);
  EXPECT_NE(out.find("\n  " + std::string(100, 'x')), std::string::npos) << out;
  EXPECT_EQ(out.find("\n     x"), std::string::npos);
}

// Records mapped back onto a UTF-8 text: each, cut from the caller's text and converted by iconv,
// is the next piece of the text's GBK form, and together they cover it.
void ExpectUtf8Offsets(CMainSystem& ms) {
  for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
    const std::string utf8 = prefix + kMixed + " Paris ok";
    std::string gbk;
    ms.ProcessA(utf8.c_str(), gbk, true);
    int count = 0;
    result_t* r = ms.GetResult(&count);
    ASSERT_GT(count, 3);
    EXPECT_GE(r[0].start, static_cast<int>(prefix.size()));
    const std::string gbkText = Iconv(utf8.substr(prefix.size()), "UTF-8", "CP936");
    size_t gbkPos = 0;
    for (int k = 0; k < count; ++k) {
      const std::string piece = utf8.substr(static_cast<size_t>(r[k].start), static_cast<size_t>(r[k].length));
      const std::string gbkPiece = Iconv(piece, "UTF-8", "CP936");
      ASSERT_FALSE(gbkPiece.empty()) << k;
      ASSERT_EQ(gbkText.find(gbkPiece, gbkPos), gbkPos) << k << " " << piece;
      gbkPos += gbkPiece.size();
    }
    EXPECT_EQ(gbkPos, gbkText.size());
  }
}

TEST_F(Processor, Utf8OffsetsWithTheCodeTranslator) {
  CCodeTran tran(PROJECT_BUILD_DIR "/Data", 1);
  ASSERT_EQ(tran.GetStatus(), 1) << "no code tables in the build's data directory";
  g_nEncodeType = 1;
  g_pCodeTranslator = &tran;
  ExpectUtf8Offsets(ms);
  EXPECT_NE(std::string(ms.Process(kMixed, 1)).find("13912345678/tel"), std::string::npos);
  g_pCodeTranslator = nullptr;
}

TEST_F(Processor, Utf8OffsetsAfterMapping) {
  // Without a translator the text of encoding 1 is GBK as it stands (CallerEdgeTest).
  CCodeTran tran(PROJECT_BUILD_DIR "/Data", 1);
  ASSERT_EQ(tran.GetStatus(), 1) << "no code tables in the build's data directory";
  g_nEncodeType = 1;
  g_pCodeTranslator = &tran;
  ExpectUtf8Offsets(ms);
  // Finer sub-words are mapped inside their long word.
  g_bFinerSegCombined = true;
  const std::string u = "ab \xE4\xB8\xAD\xE5\x8D\x8E\xE4\xBA\xBA\xE6\xB0\x91\xE5\x85\xB1\xE5\x92\x8C\xE5\x9B\xBD";
  std::string g;
  ms.ProcessA(u.c_str(), g, true);
  int count = 0;
  result_t* r = ms.GetResult(&count);
  ASSERT_GE(count, 4);
  EXPECT_EQ(r[2].start, 3);
  EXPECT_EQ(r[2].length, 21);
  int pos = 3;
  for (int k = 3; k < count; ++k) {
    EXPECT_EQ(r[k].start, pos);
    pos += r[k].length;
  }
  EXPECT_EQ(pos, 24);
  g_bFinerSegCombined = false;
  // The text result comes back in UTF-8.
  EXPECT_NE(std::string(ms.Process(kMixed, 0)).find("13912345678"), std::string::npos);
  EXPECT_EQ(std::string(ms.Process(kMixed, 0)).find(G("中")), std::string::npos);
  g_pCodeTranslator = nullptr;
}

TEST_F(Processor, DetectedEncodingLeavesGbkOffsets) {
  g_nEncodeType = -1;
  std::string gbk;
  ms.ProcessA(kMixed, gbk, true);
  EXPECT_EQ(gbk, G(kMixed));
  int count = 0;
  result_t* r = ms.GetResult(&count);
  EXPECT_EQ(Joined(gbk, r, count), gbk);
}

TEST_F(Processor, UnigramProbabilities) {
  // Missing words: 0.05 / (0.05 x items + total) of the table used.
  const CUnigram& core = *g_pUnigram;
  const double coreMissing = 0.05 / (0.05 * core.GetItemCount() + core.GetTotalFreq());
  EXPECT_DOUBLE_EQ(ms.GetUniProb(G("猫").c_str()), coreMissing);
  EXPECT_DOUBLE_EQ(ms.GetUniProb(-1), coreMissing);
  const int h = g_pCoreDict->Find(G("中国").c_str());
  EXPECT_DOUBLE_EQ(ms.GetUniProb(G("中国").c_str()), (12 + 0.05) / (0.05 * core.GetItemCount() + core.GetTotalFreq()));
  EXPECT_DOUBLE_EQ(ms.GetUniProb(h), ms.GetUniProb(G("中国").c_str()));
  const CUnigram& eng = *g_pEnglishUnigram;
  const int he = g_pEnglishDict->Find("bank");
  EXPECT_DOUBLE_EQ(ms.GetUniProb("bank"), (eng.GetFreq(he) + 0.05) / (0.05 * eng.GetItemCount() + eng.GetTotalFreq()));
  EXPECT_TRUE(ms.IsWord("paris"));
  EXPECT_TRUE(ms.IsWord(G("北京").c_str()));
  EXPECT_FALSE(ms.IsWord("xyzzy"));
}

TEST_F(Processor, FreqAssociateBoundaries) {
  EXPECT_TRUE(ms.IsFreqAssociate(G("他").c_str(), G("说").c_str()));  // 4 > 3 and 4 >= 0.1 x 7
  EXPECT_FALSE(ms.IsFreqAssociate(G("中国").c_str(), G("人民").c_str()));  // 3 is not above 3
  EXPECT_FALSE(ms.IsFreqAssociate(G("他").c_str(), G("猫").c_str()));
}

TEST_F(Processor, FinerSubWords) {
  g_bFinerSegCombined = true;
  const std::string text = G("中华人民共和国");
  std::string gbk;
  ms.ProcessA(text.c_str(), gbk, true);
  int count = 0;
  result_t* r = ms.GetResult(&count);
  ASSERT_GE(count, 2);
  EXPECT_EQ(r[0].length, 14);
  int pos = r[0].start;
  for (int k = 1; k < count; ++k) {
    EXPECT_STREQ(r[k].sPOS, "seg");
    EXPECT_EQ(r[k].start, pos);
    pos += r[k].length;
  }
  EXPECT_EQ(pos, r[0].start + 14);
  EXPECT_NE(std::string(ms.Process(text.c_str(), 1)).find("/seg"), std::string::npos);
}

TEST_F(Processor, FileProcessKeepsDestinationWhenSourceIsMissing) {
  ASSERT_TRUE(testutil::WriteFile("dest.txt", "keep me"));
  EXPECT_EQ(ms.FileProcess("missing.txt", "dest.txt", 1), 0);
  EXPECT_EQ(testutil::Slurp("dest.txt"), "keep me");
}

TEST_F(Processor, FileProcessWritesWholeLines) {
  // A line far longer than any read chunk, of two-byte characters, after a one-byte start.
  std::string line = "a";
  for (int k = 0; k < 3000; ++k) line += G("中国人民");
  const std::string src = line + "\n" + G("他说") + "\n";
  ASSERT_TRUE(testutil::WriteFile("src.txt", src));
  EXPECT_GT(ms.FileProcess("src.txt", "out.txt", 0), 0);
  const std::string out = testutil::Slurp("out.txt");
  std::string rejoined;
  for (char c : out) {
    if (c != ' ') rejoined += c;
  }
  EXPECT_EQ(rejoined, src);
  EXPECT_NE(out.substr(0, 3), "\xEF\xBB\xBF");  // GBK output: no UTF-8 byte-order mark

  ASSERT_TRUE(testutil::WriteFile("empty.txt", ""));
  EXPECT_EQ(ms.FileProcess("empty.txt", "out2.txt", 0), 0);  // no bytes, no speed
  EXPECT_EQ(testutil::Slurp("out2.txt"), "");

  CCodeTran tran(PROJECT_BUILD_DIR "/Data", 1);
  ASSERT_EQ(tran.GetStatus(), 1) << "no code tables in the build's data directory";
  g_nEncodeType = 1;
  g_pCodeTranslator = &tran;
  ASSERT_TRUE(testutil::WriteFile("u.txt", std::string(kMixed) + "\n"));
  EXPECT_GT(ms.FileProcess("u.txt", "u.out", 0), 0);
  g_pCodeTranslator = nullptr;
  const std::string u = testutil::Slurp("u.out");
  EXPECT_EQ(u.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(u.find("13912345678"), std::string::npos);
}

// Processors on several threads share the tables and the user dictionary: each gives the result
// one processor gives alone, while names are being learned into the shared dictionary.
TEST(ProcessorConcurrency, ProcessorsShareTables) {
  ASSERT_TRUE(proctest::LoadFixtureTables());
  proctest::UserDictScope userDict;
  proctest::DefaultSettings();
  const std::string text = G(kMixed) + G("他说北京大学的王小明来了。");
  std::string expected;
  {
    CMainSystem one;
    expected = one.Process(text.c_str(), 1);
  }
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      CMainSystem ms;
      for (int k = 0; k < 30; ++k) {
        results[t] = ms.Process(text.c_str(), 1);
        if (results[t] != expected) return;
        AddUserWordO((G("赵六") + std::to_string(t * 100 + k) + " nr").c_str());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const std::string& r : results) EXPECT_EQ(r, expected);
}

// The words are the same whether tags are asked for or not: person words, number runs with their
// signs, addresses and learned names alike, over the news fixtures and mixed sentences.
TEST_F(Processor, WordsDoNotDependOnTags) {
  std::vector<std::string> lines = {kMixed, "增长25％，达到7.6‰。比分是3:2，温度-5℃。",
                                    "请访问http://www.example.com/index.html了解详情，或写信到a.b@example.cn。"};
  for (const char* sName : {"news-grain.txt", "news-spring.txt", "news-tibet.txt"}) {
    const std::string text = testutil::Slurp(testutil::Fixture("analysis/" + std::string(sName)));
    ASSERT_FALSE(text.empty()) << sName;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t eol = std::min(text.find('\n', pos), text.size());
      lines.push_back(text.substr(pos, eol - pos));
      pos = eol + 1;
    }
  }
  auto spans = [&](const std::string& gbk, bool bTagged) {
    std::string trans;
    ms.ProcessA(gbk.c_str(), trans, bTagged);
    int n = 0;
    result_t* r = ms.GetResult(&n);
    std::vector<std::string> words;
    for (int k = 0; k < n; ++k) words.push_back(trans.substr(static_cast<size_t>(r[k].start), static_cast<size_t>(r[k].length)));
    return words;
  };
  for (const std::string& line : lines) {
    const std::string gbk = G(line);
    const std::vector<std::string> untagged = spans(gbk, false);
    EXPECT_EQ(spans(gbk, true), untagged) << line;
    EXPECT_EQ(spans(gbk, false), untagged) << line;  // nothing learned on the way changes them
  }
}
