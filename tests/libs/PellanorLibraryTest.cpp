// The document-extraction library as a client sees it: loaded with dlopen, the lists each function
// bit asks for, handles (user parts of speech, types out of range, released and forged handles),
// the lists in every encoding, the sentiment import and score, and documents from many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LibHarness.h"
#include "Pellanor.h"
#include "TestUtil.h"

namespace {

// Binds the entry points of the Pellanor library and follows documents from parsing to release.
// ParseDocE turns a text and a set of function bits into a handle, GetResult reads numbered lists
// from that handle, and ReleaseHandle ends its life; 0 stands for a failed parse. Sentiment scores
// can also be computed straight from a text, once words have been imported. The tests compare
// which lists are filled, how they are encoded and cut, and whether parallel callers get the
// answers a single caller got.
struct PellanorApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, PL_Init);
  LIBTEST_FN(Exit, PL_Exit);
  LIBTEST_FN(GetLastErrorMsg, PL_GetLastErrorMsg);
  LIBTEST_FN(ParseDocE, PL_ParseDocE);
  LIBTEST_FN(GetResult, PL_GetResult);
  LIBTEST_FN(GetSentimentScore, PL_GetSentimentScore);
  LIBTEST_FN(ReleaseHandle, PL_ReleaseHandle);
  LIBTEST_FN(ComputeSentimentDoc, PL_ComputeSentimentDoc);
  LIBTEST_FN(ImportSentimentDict, PL_ImportSentimentDict);
  LIBTEST_FN(ImportUserDict, PL_ImportUserDict);
};

// Lists 0 to 12 exist for any document; numbers from 13 on belong to the parts of speech a caller
// names in ParseDocE.
constexpr int kLists = 13;

// A news paragraph naming places at home and abroad.
std::string PlacesNewsUtf8() {
  // The tests look for these places by name in the lists, so changing this opening means changing
  // their expectations too.
  return "新华社北京三月五日电 广东省广州市和四川省成都市今天召开会议，讨论经济发展问题。"
         "来自华盛顿和东京的代表也出席了会议。" +
         libtest::NewsUtf8();
}

class PellanorLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first so that a build without its location data fails with a plain reason, not later
    // with a failed start.
    ASSERT_TRUE(std::filesystem::exists(std::string(PROJECT_BUILD_DIR) + "/Data/location.pdat"))
        << "build/Data has no location tables";
    ASSERT_TRUE(api_.Open("Pellanor"));
  }
  void Start(int encode) {
    ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), encode, nullptr), 1) << api_->GetLastErrorMsg();
  }
  // Every list of a document (UTF-8 callers' lists as they come, GBK ones converted to UTF-8).
  std::vector<std::string> Lists(DOC_PARSER_HANDLE h, bool bUtf8) {
    // A null list is reported as a failure and stored as empty, so the result has kLists entries
    // and can be indexed by list number. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    std::vector<std::string> lists;
    for (int k = 0; k < kLists; ++k) {
      const char* s = api_->GetResult(h, k);
      EXPECT_NE(s, nullptr) << k;
      const std::string list = s != nullptr ? s : "";
      lists.push_back(bUtf8 || list.empty() ? list : testutil::Iconv(list, "CP936", "UTF-8"));
      // The limit applies to the bytes as the library returned them, before any conversion to
      // UTF-8.
      if (k != 11) {  // the markup-free text is the whole text
        EXPECT_LT(list.size(), 600u) << k;
      }
    }
    return lists;
  }
  libtest::Client<PellanorApi> api_;
};

TEST_F(PellanorLibrary, FunctionBitsChooseTheLists) {
  Start(1);
  // The paragraph tags are there for list 11, which must come back without them.
  const std::string text = "<p>" + PlacesNewsUtf8() + "</p>";
  struct Case {
    const char* sName;
    unsigned nBits;
    std::vector<int> filled;  // of lists 0 .. 12; all others empty
  };
  // List 3 is filled in each row, even without a bit, while list 11 needs some bit to be set. Bit
  // 0x2 adds lists 1, 6 and 7.
  const std::vector<Case> cases = {
      {"no bit: keywords only", 0, {3}},
      {"places: countries and provinces too", 0x2, {1, 3, 6, 7, 11}},
      {"score alone: no places, so no countries", 0x2000, {3, 11}},
      {"summary bit without the flag", 0x800, {3, 11}},
      {"time words", 0x4000, {3, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    const DOC_PARSER_HANDLE h = api_->ParseDocE(text.c_str(), "", false, c.nBits);
    ASSERT_NE(h, 0u);
    const std::vector<std::string> lists = Lists(h, true);
    for (int k = 0; k < kLists; ++k) {
      const bool bFilled = std::find(c.filled.begin(), c.filled.end(), k) != c.filled.end();
      // Checked in both directions: a list that was asked for must be filled, and one that was not
      // must be empty.
      EXPECT_EQ(!lists[static_cast<size_t>(k)].empty(), bFilled) << "list " << k << ": " << lists[static_cast<size_t>(k)];
    }
    if (c.nBits == 0x2) {
      EXPECT_NE(lists[1].find("北京"), std::string::npos) << lists[1];
      // The opening says only 北京, yet the province list is expected to carry the full form 北京市.
      for (const char* province : {"广东省", "四川省", "北京市"})
        EXPECT_NE(lists[7].find(province), std::string::npos) << lists[7];
      EXPECT_NE(lists[6].find("中国"), std::string::npos) << lists[6];
      EXPECT_EQ(lists[11].find("<p>"), std::string::npos);
    }
    api_->ReleaseHandle(h);
  }
  // The summary needs both the flag and bit 0x800: the same bit with the flag false left list 8
  // empty in the table above.
  const DOC_PARSER_HANDLE h = api_->ParseDocE(text.c_str(), "", true, 0x800);
  EXPECT_FALSE(std::string(api_->GetResult(h, 8)).empty());
  api_->ReleaseHandle(h);
  api_->Exit();
}

TEST_F(PellanorLibrary, HandlesAreLookedUp) {
  Start(1);
  // Two tags joined by # ask for two further lists, 13 for n and 14 for v. That makes 15 the first
  // number out of range.
  const DOC_PARSER_HANDLE h = api_->ParseDocE(PlacesNewsUtf8().c_str(), "n#v", false, 0x2);
  ASSERT_NE(h, 0u);
  EXPECT_NE(api_->GetResult(h, 13), nullptr);
  EXPECT_NE(api_->GetResult(h, 14), nullptr);
  EXPECT_FALSE(std::string(api_->GetResult(h, 13)).empty());
  EXPECT_EQ(api_->GetResult(h, 15), nullptr);
  EXPECT_EQ(api_->GetResult(h, -1), nullptr);
  EXPECT_EQ(api_->GetResult(0, 0), nullptr);
  // A number that was not handed out finds no document: the list is null, the score is 0 and the
  // release does nothing.
  EXPECT_EQ(api_->GetResult(h + 8, 0), nullptr) << "a forged handle";
  EXPECT_EQ(api_->GetSentimentScore(h + 8), 0);
  api_->ReleaseHandle(h + 8);
  api_->ReleaseHandle(h);
  EXPECT_EQ(api_->GetResult(h, 0), nullptr) << "a released handle";
  api_->ReleaseHandle(h);  // a second release is ignored
  api_->ReleaseHandle(0);
  EXPECT_EQ(api_->ParseDocE(nullptr, "", false, 0x2), 0u);
  api_->Exit();
  EXPECT_EQ(api_->ParseDocE(PlacesNewsUtf8().c_str(), "", false, 0x2), 0u) << "after the exit";
}

TEST_F(PellanorLibrary, SameListsInEveryEncodingAndCutOnCharacters) {
  std::vector<std::string> reference;
  for (const libtest::EncodingCase& c : libtest::EncodingCases()) {
    SCOPED_TRACE(c.sName);
    Start(c.nEncode);
    // The converted text is a temporary that lives until the call returns; the lists are read
    // afterwards through the handle alone.
    const DOC_PARSER_HANDLE h = api_->ParseDocE(libtest::InEncoding(PlacesNewsUtf8(), c).c_str(), "", false, 0x2 | 0x1 | 0x4);
    ASSERT_NE(h, 0u);
    for (int k = 0; k < kLists; ++k) {
      if (k != 11) {
        EXPECT_TRUE(libtest::IsValidAnswer(api_->GetResult(h, k), c)) << k;
      }
    }
    // Brought to UTF-8, the lists of different encodings can be compared as plain strings.
    std::vector<std::string> lists = Lists(h, c.bUtf8Answer);
    lists[11].clear();  // the markup-free text stays in the text's own encoding
    // The first encoding sets the reference. Its place list must not be empty, or equal but empty
    // lists would pass for agreement.
    if (reference.empty()) {
      reference = lists;
      EXPECT_FALSE(reference[1].empty());
    } else {
      EXPECT_EQ(lists, reference);
    }
    api_->ReleaseHandle(h);
    api_->Exit();
  }
  // Places enough for a GBK list of almost 600 bytes: in UTF-8 it is cut on a character boundary.
  std::string text;
  // These characters take two bytes in GBK and three in UTF-8, so a list can fit before conversion
  // and not after: 300 of them are 600 bytes in GBK but 900 in UTF-8.
  for (const char* city : {"石家庄市", "唐山市", "秦皇岛市", "邯郸市", "邢台市", "保定市", "张家口市", "承德市", "沧州市",
                           "廊坊市", "衡水市", "太原市", "大同市", "阳泉市", "长治市", "晋城市", "朔州市", "晋中市",
                           "运城市", "忻州市", "临汾市", "吕梁市", "沈阳市", "大连市", "鞍山市", "抚顺市", "本溪市",
                           "丹东市", "锦州市", "营口市", "阜新市", "辽阳市", "盘锦市", "铁岭市", "朝阳市", "葫芦岛市",
                           "长春市", "吉林市", "四平市", "辽源市", "通化市", "白山市", "松原市", "白城市", "哈尔滨市",
                           "齐齐哈尔市", "鸡西市", "鹤岗市", "双鸭山市", "大庆市", "伊春市", "佳木斯市", "七台河市",
                           "牡丹江市", "黑河市", "绥化市"})
    text += std::string("代表来自") + city + "，";
  Start(1);
  const DOC_PARSER_HANDLE h = api_->ParseDocE(text.c_str(), "", false, 0x2);
  const std::string places = api_->GetResult(h, 1);
  // The lower bound shows that the list is long enough to matter, the upper one leaves it under
  // 600 bytes, and the validity check catches a character cut in half.
  EXPECT_GT(places.size(), 400u);
  EXPECT_LE(places.size(), 599u);
  EXPECT_TRUE(libtest::IsValidUtf8(places)) << places;
  api_->ReleaseHandle(h);
  api_->Exit();
}

// Organisations are names of several words joined by the core; time words are times and dates,
// never a telephone number (tagged tel) or a score (分 without an hour before it).
TEST_F(PellanorLibrary, OrganisationsAndTimeWordsOfANewsText) {
  Start(1);
  const std::string text =
      "中国人民银行行长昨天在北京大学发表讲话。咨询电话：010-82484958，下午3时15分开始。"
      "乔丹全场得了42分，皮蓬得了17分。";
  const DOC_PARSER_HANDLE h = api_->ParseDocE(text.c_str(), "", false, 0x4 | 0x4000);
  ASSERT_NE(h, 0u);
  const std::string orgs = api_->GetResult(h, 2);
  const std::string times = api_->GetResult(h, 12);
  struct Entry {
    const std::string* list;
    const char* sWord;
    bool bListed;
  };
  // Wanted words carry the closing #, so the entry must end there; unwanted ones go without it, so
  // they may not appear even inside a longer entry. From 下午3时15分 come 3时 and 15分 as separate
  // entries, and 15分 counts as a time because an hour precedes it, which 42分 lacks.
  const Entry entries[] = {
      {&orgs, "中国人民银行#", true}, {&orgs, "北京大学#", true},  {&times, "昨天#", true},
      {&times, "3时#", true},         {&times, "15分#", true},    {&times, "010-82484958", false},
      {&times, "42分", false},        {&times, "17分", false},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(e.list->find(e.sWord) != std::string::npos, e.bListed) << e.sWord << " in " << *e.list;
  }
  api_->ReleaseHandle(h);
  api_->Exit();
}

TEST_F(PellanorLibrary, SentimentWordsAndScores) {
  // The blank line between the two words is not counted: the import below reports 2.
  ASSERT_TRUE(testutil::WriteFile("senti.txt", "优秀 3\n\n失败 -4\n"));
  EXPECT_EQ(api_->ImportSentimentDict("senti.txt"), 0u) << "before the start";
  // The directory is kept in a variable because the import's output files are looked up in it
  // below.
  const std::string dir = libtest::StartDir();
  ASSERT_EQ(api_->Init(dir.c_str(), 1, nullptr), 1) << api_->GetLastErrorMsg();
  EXPECT_EQ(api_->ComputeSentimentDoc("这个方案很优秀。"), 0) << "no sentiment words yet";
  EXPECT_EQ(api_->ImportSentimentDict("senti.txt"), 2u);
  EXPECT_TRUE(std::filesystem::exists(dir + "/Data/sentiment.pdat"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/Data/sentiment.ung"));
  // Only the sign is checked: positive for a word of weight 3, negative for one of weight -4, and
  // exactly 0 for a text with neither.
  EXPECT_GT(api_->ComputeSentimentDoc("这个方案很优秀。"), 0);
  EXPECT_LT(api_->ComputeSentimentDoc("这次试验失败了。"), 0);
  EXPECT_EQ(api_->ComputeSentimentDoc("今天召开会议。"), 0);
  // With these bits, list 9 holds the positive words and list 10 the negative ones.
  const DOC_PARSER_HANDLE h = api_->ParseDocE("这个方案很优秀，那个方案失败了。", "", false, 0x1000 | 0x2000);
  EXPECT_NE(std::string(api_->GetResult(h, 9)).find("优秀"), std::string::npos) << api_->GetResult(h, 9);
  EXPECT_NE(std::string(api_->GetResult(h, 10)).find("失败"), std::string::npos) << api_->GetResult(h, 10);
  api_->ReleaseHandle(h);
  EXPECT_EQ(api_->ImportSentimentDict("missing.txt"), 0u);
  EXPECT_GT(api_->ComputeSentimentDoc("这个方案很优秀。"), 0) << "a failed import keeps the words";
  api_->Exit();
}

TEST_F(PellanorLibrary, StartNeedsTheLocationTables) {
  const std::string dir = libtest::StartDir();
  // SetUp looks only at location.pdat in the build directory, so removing the map from the start
  // directory first shows up in Init, which must name the missing file.
  std::filesystem::remove(dir + "/Data/location.map");
  EXPECT_EQ(api_->Init(dir.c_str(), 1, nullptr), 0);
  EXPECT_NE(std::string(api_->GetLastErrorMsg()).find("location.map"), std::string::npos);
  EXPECT_EQ(api_->ParseDocE(PlacesNewsUtf8().c_str(), "", false, 0x2), 0u) << "the core is not started";
}

TEST(PellanorConcurrency, ManyThreadsGetTheOneThreadAnswers) {
  ASSERT_TRUE(std::filesystem::exists(std::string(PROJECT_BUILD_DIR) + "/Data/location.pdat"))
      << "build/Data has no location tables";
  libtest::Client<PellanorApi> pellanor;
  ASSERT_TRUE(pellanor.Open("Pellanor"));
  const PellanorApi& api = *pellanor;
  ASSERT_EQ(api.Init(libtest::StartDir().c_str(), 1, nullptr), 1);
  constexpr int kThreads = 8;
  // Joins the lists of one document into a single string, one to a line, so that one comparison
  // covers them all; "(null)" keeps a missing list apart from an empty one. Each call parses and
  // releases its own handle, so threads can share this function while their documents are alive
  // side by side.
  auto answer = [&](const std::string& text) {
    std::string all;
    const DOC_PARSER_HANDLE h = api.ParseDocE(text.c_str(), "", false, 0x2 | 0x1 | 0x4 | 0x2000);
    for (int k = 0; k < kLists; ++k) all += std::string(api.GetResult(h, k) ? api.GetResult(h, k) : "(null)") + "\n";
    api.ReleaseHandle(h);
    return all;
  };
  std::vector<std::string> texts, expected;
  for (int t = 0; t < kThreads; ++t) {
    // The number makes the texts differ, and with them list 11, so an answer that reached the
    // wrong thread would be noticed.
    texts.push_back("第" + std::to_string(t) + "号文件要求广东省加强安全生产。" + PlacesNewsUtf8());
    expected.push_back(answer(texts.back()));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Three rounds in each of eight threads give 24 parses, so handles are created and released
      // while other threads still read theirs.
      for (int r = 0; r < 3; ++r)
        if (answer(texts[static_cast<size_t>(t)]) != expected[static_cast<size_t>(t)]) ++mismatches[static_cast<size_t>(t)];
    });
  // The threads must be done before their counters are read and before Exit stops the library they
  // call.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  api.Exit();
}

}  // namespace
