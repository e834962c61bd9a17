// The word check of the scan engine against a started core: a hit counts only where the segmenter
// makes a word of exactly its span, and the user dictionary is left as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "Pinyin.h"
#include "ScannerTestUtil.h"
#include "Vorsk.h"
#include "VorskData.h"
#include "VorskGlobals.h"
#include "VorskLibrary.h"
#include "base/BufferManager.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "dict/Trie.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/UserDictAccess.h"

using scannertest::TempDir;
using testutil::G;

namespace {

class VorskWordCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, TAVRO_Init(PROJECT_BUILD_DIR, 0)) << GetLastErrorMessage();
    data = std::make_unique<CVorskData>(dir.Path().c_str(), 1);
    testutil::WriteFile(dir / "list.txt", G("国人 人群 5\n大学 教育 4\n学生 教育 3\n北京 城市 2\n研究 学术 6\n"));
    ASSERT_GT(data->ImportUserDict((dir / "list.txt").c_str(), false, true), 0);
  }
  void TearDown() override {
    data.reset();
    TAVRO_Exit();
  }
  // The keywords that count, in text order, as "keyword@offset".
  std::string Hits(const std::string& utf8, int mode = 2) {
    CVorsk vorsk(data.get());
    _tScanResult result;
    vorsk.ScanDetail(G(utf8).c_str(), result, mode);
    std::string out;
    for (const _tScanHit& hit : vorsk.GetHits()) {
      out += testutil::Iconv(hit.sKeyword, "CP936", "UTF-8") + "@" + std::to_string(hit.nOffset) + " ";
    }
    return out;
  }

  TempDir dir;
  std::unique_ptr<CVorskData> data;
};

// Keywords inside longer words are dropped, each hit checked at its own place (a keyword whose
// first occurrence is inside a longer word keeps its later stand-alone hits), a keyword at the
// start of the text counts.
TEST_F(VorskWordCheckTest, HitsAreCheckedAtTheirOwnPlaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"中国人民很好", ""},
      {"国人很好", "国人@0 "},
      {"北京大学的学生", "学生@10 "},
      {"大学生在北京研究", "北京@8 研究@12 "},
      {"他是大学生，学生们在北京大学学习", "学生@12 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Hits(c.first), c.second) << c.first;
}

// Paragraphs of several sentences: each hit is checked against the words the segmenter makes of
// the whole paragraph, wherever its sentence stands (first, middle, last, right before a sentence
// end, beside a quote or a line break), with one or several hits, with and without sentence ends,
// and hits inside longer words are dropped in every sentence.
TEST_F(VorskWordCheckTest, HitsInParagraphsOfSeveralSentences) {
  const std::pair<const char*, const char*> cases[] = {
      {"北京是一座古老的城市。他在那里住了很多年。我们都很喜欢那里的生活。", "北京@0 "},
      {"今天的天气非常好。学生们在操场上跑步。大家都很开心地笑着。", "学生@18 "},
      {"今天的天气非常好。大家都很开心地笑着。我明天要去北京。", "北京@48 "},
      {"天气很好。北京的学生在研究大学的历史。大家都笑了。", "北京@10 学生@16 研究@22 大学@26 "},
      {"北京的学生在研究大学的历史，他们每天都去图书馆看书，北京大学的学生也一样", "北京@0 学生@6 研究@12 大学@16 学生@62 "},
      {"中国人民很好。北京大学的学生很多。他是大学生。国人很好。", "学生@24 国人@46 "},
      {"他说：“我爱北京。”学生们都笑了！你去过北京吗？我们研究一下。", "北京@12 学生@20 北京@40 研究@52 "},
      {"第一行写的是北京。\n第二行写的是学生！\r\n第三行是研究", "北京@12 学生@31 研究@47 "},
      {"天气很好。 北京的天气更好。　学生们都出去玩了。", "北京@11 学生@29 "},
      {"北京。学生。研究。", "北京@0 学生@6 研究@12 "},
      {"今天的天气非常好，大家都很开心地笑着。北京的学生在研究大学的历史。他们每天都去图书馆看书，晚上再回到宿舍里休"
       "息。北京大学的学生也一样。", "北京@38 学生@44 研究@50 大学@54 学生@122 "},
      {"第一行写的是北京，这里的天气非常好。\n第二行写的是学生，他们都很喜欢研究！\r\n第三行是中国人民很好，还有北京大学",
       "北京@12 学生@49 研究@67 "},
  };
  for (const auto& c : cases) {
    for (const int mode : {0, 2}) EXPECT_EQ(Hits(c.first, mode), c.second) << c.first << " mode " << mode;
  }
}

// The keywords go into the user dictionary for the check and out again; the caller's own user
// words stay as they were: present with their tags, deleted ones deleted.
TEST_F(VorskWordCheckTest, UserDictionaryIsPutBack) {
  ASSERT_EQ(TAVRO_AddUserWord(G("大学 vx").c_str()), 1);
  ASSERT_EQ(TAVRO_AddUserWord(G("学生 n").c_str()), 1);
  ASSERT_GE(TAVRO_DelUsrWord(G("学生").c_str()), 0);
  EXPECT_EQ(Hits("国人很好，学生和北京"), "国人@0 学生@10 北京@16 ");
  auto tagOf = [](const std::string& word) {
    int handle = -1;
    char tag[40] = "";
    const int n = UserDictMaxWord(word.c_str(), &handle, tag, sizeof tag);
    return n == static_cast<int>(word.size()) ? std::string(tag) : std::string("absent");
  };
  EXPECT_EQ(tagOf(G("大学")), "vx");
  EXPECT_EQ(tagOf(G("学生")), "absent");
  EXPECT_EQ(tagOf(G("国人")), "absent");
  EXPECT_EQ(tagOf(G("北京")), "absent");
}

// Instances on many threads check their hits at once and find what a single thread finds.
class VorskConcurrency : public VorskWordCheckTest {};

TEST_F(VorskConcurrency, ScansOnManyThreadsMatchSequential) {
  const std::vector<std::string> texts = {"国人很好", "北京大学的学生", "大学生在北京研究", "他是大学生，学生们在北京大学学习"};
  std::vector<std::string> expected;
  for (const std::string& t : texts) expected.push_back(Hits(t));
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (size_t n = 0; n < got.size(); ++n) {
    threads.emplace_back([&, n] {
      CVorsk vorsk(data.get());
      for (int round = 0; round < 5; ++round) {
        for (const std::string& t : texts) {
          _tScanResult result;
          vorsk.ScanDetail(G(t).c_str(), result, 2);
          std::string out;
          for (const _tScanHit& hit : vorsk.GetHits()) {
            out += testutil::Iconv(hit.sKeyword, "CP936", "UTF-8") + "@" + std::to_string(hit.nOffset) + " ";
          }
          got[n].push_back(out);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& results : got) {
    ASSERT_EQ(results.size(), 5 * texts.size());
    for (size_t k = 0; k < results.size(); ++k) EXPECT_EQ(results[k], expected[k % texts.size()]);
  }
}

// The word check reads the user dictionary and never writes it: repeated scans give out no
// handles and leave no words, however many keywords they check.
TEST_F(VorskWordCheckTest, RepeatedScansDoNotGrowTheUserDictionary) {
  ASSERT_EQ(TAVRO_AddUserWord(G("大学 vx").c_str()), 1);
  const int nBound = g_pUserDict != nullptr ? g_pUserDict->GetLowerBound() : -1;
  for (int round = 0; round < 50; ++round) {
    EXPECT_EQ(Hits("国人很好，学生和北京，大学生在北京研究"), "国人@0 学生@10 北京@16 北京@30 研究@34 ");
  }
  ASSERT_NE(g_pUserDict, nullptr);
  EXPECT_EQ(g_pUserDict->GetLowerBound(), nBound);
  for (const char* word : {"国人", "学生", "北京", "研究"}) EXPECT_LT(g_pUserDict->Find(G(word).c_str()), 0) << word;
}

// The sound check segments the text on a worker of the core and reads its words from there: scans
// leave no answers behind in the process-wide buffer pool, however often they segment.
TEST_F(VorskWordCheckTest, SoundCheckKeepsNoSegmentationInTheBufferPool) {
  auto pinyin = std::make_unique<CPinyin>((std::string(PROJECT_BUILD_DIR) + "/Data").c_str());
  ASSERT_EQ(pinyin->Load(), 1);
  VorskLibrary().pPinyin = std::move(pinyin);
  testutil::WriteFile(dir / "sounds.txt", G("白条 金融 5 1\n"));
  ASSERT_GT(data->ImportUserDict((dir / "sounds.txt").c_str(), true, true), 0);
  ASSERT_NE(g_pBufManager, nullptr);
  const size_t nBuffers = g_pBufManager->GetBufferCount();
  CVorsk vorsk(data.get());
  for (int round = 0; round < 20; ++round) {
    _tScanResult result;
    vorsk.ScanDetail(G("他们用白跳骗钱。").c_str(), result, 3);
    ASSERT_EQ(result.vecRule.size(), 1u) << round;
    EXPECT_EQ(testutil::Iconv(std::string(result.vecRule[0]), "CP936", "UTF-8"), "[音变]白条-->白跳");
  }
  EXPECT_EQ(g_pBufManager->GetBufferCount(), nBuffers);
  VorskLibrary().pPinyin.reset();
}

// Instances of two keyword dictionaries on eight threads, every mode's whole answer: each scan's
// keywords stay its own, so each thread answers as a single thread does.
TEST_F(VorskConcurrency, EightThreadsOfTwoDictionariesAnswerAsOne) {
  TempDir otherDir;
  CVorskData other(otherDir.Path().c_str(), 2);
  testutil::WriteFile(otherDir / "list.txt", G("大学生 青年 3\n中国 国家 2\n人民 人群 1\n学习 教育 2\n生在 其他 1\n"));
  ASSERT_GT(other.ImportUserDict((otherDir / "list.txt").c_str(), false, true), 0);
  const std::vector<std::string> texts = {"中国人民很好",       "国人很好，学生和北京",     "北京大学的学生",
                                          "大学生在北京研究", "他是大学生，学生们在北京大学学习", "学习研究，人民大学"};
  CVorskData* dicts[2] = {data.get(), &other};
  auto answers = [&](CVorsk& vorsk) {
    std::vector<std::string> out;
    for (int mode : {0, 2}) {
      for (const std::string& t : texts) {
        _tScanResult result;
        out.emplace_back(vorsk.ScanDetail(G(t).c_str(), result, mode));
      }
    }
    return out;
  };
  std::vector<std::string> expected[2];
  for (int d = 0; d < 2; ++d) {
    CVorsk vorsk(dicts[d]);
    expected[d] = answers(vorsk);
  }
  EXPECT_NE(expected[0], expected[1]);
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (size_t n = 0; n < got.size(); ++n) {
    threads.emplace_back([&, n] {
      CVorsk vorsk(dicts[n % 2]);
      for (int round = 0; round < 5; ++round) {
        std::vector<std::string> one = answers(vorsk);
        got[n].insert(got[n].end(), one.begin(), one.end());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t n = 0; n < got.size(); ++n) {
    ASSERT_EQ(got[n].size(), 5 * expected[n % 2].size());
    for (size_t k = 0; k < got[n].size(); ++k) EXPECT_EQ(got[n][k], expected[n % 2][k % expected[n % 2].size()]);
  }
}

}  // namespace
