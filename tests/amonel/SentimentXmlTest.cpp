// Result documents (golden strings, well-formed for xmllint, read back), the rule document, the
// user dictionary around object and rule calls, and the directory report.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Sentiment.h"
#include "SentimentReport.h"
#include "UserWordScope.h"
#include "base/Globals.h"
#include "base/SystemRun.h"
#include "core/TAVRO.h"
#include "lexicon/UserDictAccess.h"
#include "TestUtil.h"
#include "../core/CoreTestUtil.h"

namespace {

using Strings = std::vector<std::string>;

// A Sentiment whose segmenter answers from a table (texts not in it: the text tagged "n").
Sentiment WithSegments(int encode, std::map<std::string, std::string> segments) {
  Sentiment s("", encode);
  // The map is captured by value, so the segmenter keeps its own table after this function has
  // returned and the parameter is gone.
  s.SetSegmenter([segments](const std::string& text) {
    const auto it = segments.find(text);
    return it != segments.end() ? it->second : text + "/n";
  });
  return s;
}

// Judges by the exit code of xmllint, which must therefore be installed. The document goes through
// doc.xml in the working directory, overwritten on every call; a failed write counts as not
// well-formed.
bool WellFormed(const std::string& xml) {
  if (!testutil::WriteFile("doc.xml", xml)) return false;
  return system_run({"xmllint", "--noout", "doc.xml"}) == 0;
}

// Every text and CDATA piece of an element, joined (pugixml splits a CDATA holding "]]>").
std::string AllText(pugi::xml_node node) {
  std::string s;
  // value() is the text for text and CDATA nodes and an empty string for elements, so nested
  // elements add nothing.
  for (pugi::xml_node child : node.children()) s += child.value();
  return s;
}

const char* kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";

TEST(SentimentXml, SentenceResultDocument) {
  const Sentiment s = WithSegments(1, {{"服务好但价格差", "服务/n 好/2 但/c 价格/n 差/-1.5"}, {"a]]>b", "a]]>b/n"}});
  const std::string doc = s.GetSentenceResult("服务好但价格差");
  // The polarity is the sum of both points: 2.00 + -1.50 = 0.50. Points are printed with two
  // decimals, while the value attributes inside the clue keep their short form, -1.5.
  EXPECT_EQ(std::string(kDecl) +
                "<QVSentiment-Result>\n\t<result>\n\t\t<polarity>0.50</polarity>\n"
                "\t\t<positivepoint>2.00</positivepoint>\n\t\t<negativepoint>-1.50</negativepoint>\n"
                "\t\t<contentsentenceclue><![CDATA[服务<pos value=\"2\">好</pos>但价格<neg value=\"-1.5\">差</neg>]]>"
                "</contentsentenceclue>\n\t</result>\n</QVSentiment-Result>\n",
            doc);
  EXPECT_TRUE(WellFormed(doc));
  // An empty text: zeros and an empty section.
  const std::string empty = s.GetSentenceResult("");
  EXPECT_NE(std::string::npos, empty.find("<polarity>0.00</polarity>")) << empty;
  EXPECT_NE(std::string::npos, empty.find("<contentsentenceclue><![CDATA[]]></contentsentenceclue>")) << empty;
  // "]]>" and control bytes inside the text still give a well-formed document that reads back.
  for (const std::string& text : {std::string("a]]>b"), std::string("x\x01y<&>")}) {
    const std::string xml = s.GetSentenceResult(text);
    EXPECT_TRUE(WellFormed(xml)) << xml;
    pugi::xml_document back;
    ASSERT_TRUE(back.load_string(xml.c_str()));
    // A CDATA section cannot contain its own end mark, so "a]]>b" has to be spread over more than
    // one piece; reading just the first child would miss the rest.
    const std::string clue = AllText(back.child("QVSentiment-Result").child("result").child("contentsentenceclue"));
    // XML 1.0 does not allow the byte 0x01 even inside CDATA, so it comes back as a blank. "<&>"
    // needs no escape there and comes back unchanged.
    EXPECT_EQ(text == "a]]>b" ? text : "x y<&>", clue);
  }
}

TEST(SentimentXml, DeclarationFollowsTheCallersEncoding) {
  const struct { int encode; const char* declared; const char* iconvName; } cases[] = {
      {0, "gbk", "CP936"}, {1, "utf-8", "UTF-8"}, {2, "big5", "BIG5"}, {-1, "utf-8", "UTF-8"}, {3, "gbk", "CP936"}};
  for (const auto& c : cases) {
    // The word is really converted to the case's encoding, so xmllint decodes its bytes under the
    // declared name. A GBK word declared as utf-8 would fail the check below, not just the
    // comparison of names.
    const std::string word = testutil::Iconv("好评", "UTF-8", c.iconvName);
    const Sentiment s = WithSegments(c.encode, {{word, word + "/2"}});
    const std::string xml = s.GetSentenceResult(word);
    EXPECT_NE(std::string::npos, xml.find(std::string("encoding=\"") + c.declared + "\"")) << c.encode;
    EXPECT_TRUE(WellFormed(xml)) << c.encode;
  }
}

TEST(SentimentXml, ObjectResultDocument) {
  const Sentiment s = WithSegments(1, {{"手机很好", "手机/Object 很好/3"},
                                       {"手机不好", "手机/Object 不/Neg 好/2"},
                                       {"价格贵", "价格/n 贵/-1"},
                                       {"手机差，广告", "手机/Object 差/-2 ，/w 广告/RemSent"},
                                       {"只有电脑", "只有/d 电脑/Object"}});
  // The last sentence holds a sentence-removal word: it is dropped, its object and value with it.
  const std::string content = "手机不好。价格贵！手机差，广告";
  // The title gives 3. In the first sentence 不 turns 2 into -2, so the polarity is 3 - 2 = 1.00.
  // 价格贵 names no object, so its -1 is left out, and the last sentence is dropped. That leaves two
  // hits: the title and one sentence.
  const std::string phone =
      "\t<result>\n\t\t<object>手机</object>\n\t\t<polarity>1.00</polarity>\n"
      "\t\t<positivepoint>3.00</positivepoint>\n\t\t<negativepoint>-2.00</negativepoint>\n"
      "\t\t<sentenceclue>\n"
      "\t\t\t<titlesentenceclue><![CDATA[\n<object>手机</object><pos value=\"3\">很好</pos>\n]]></titlesentenceclue>\n"
      "\t\t\t<contentsentenceclue><![CDATA[\n<object>手机</object><neg_word>不</neg_word>"
      "<neg value=\"-2\">好</neg>\n]]></contentsentenceclue>\n"
      "\t\t</sentenceclue>\n\t</result>\n";
  struct Case {
    const char* name;
    std::string title, content;
    Strings objects;
    std::string body;
    int hits;
  };
  // A repeated object gets its block again and its hits are counted again, 2 + 2 = 4, while an
  // object that no sentence names gets no block. An object found in the title alone has no
  // contentsentenceclue element.
  const Case cases[] = {
      {"title and two sentences", "手机很好", content, {"手机"}, phone, 2},
      {"repeated object, object not named", "手机很好", content, {"手机", "电脑", "手机"}, phone + phone, 4},
      {"title only", "只有电脑", content, {"电脑"},
       "\t<result>\n\t\t<object>电脑</object>\n\t\t<polarity>0.00</polarity>\n"
       "\t\t<positivepoint>0.00</positivepoint>\n\t\t<negativepoint>0.00</negativepoint>\n"
       "\t\t<sentenceclue>\n\t\t\t<titlesentenceclue><![CDATA[\n只有<object>电脑</object>\n]]></titlesentenceclue>\n"
       "\t\t</sentenceclue>\n\t</result>\n", 1},
  };
  for (const Case& c : cases) {
    Strings objects = c.objects;
    // Starts at a value that no case expects, so a call that leaves the count untouched fails.
    int hits = -1;
    const std::string xml = s.GetMultiObjectResult(c.title, c.content, objects, hits);
    EXPECT_EQ(std::string(kDecl) + "<QVSentiment-Result>\n" + c.body + "</QVSentiment-Result>\n", xml) << c.name;
    EXPECT_EQ(c.hits, hits) << c.name;
    EXPECT_TRUE(WellFormed(xml)) << c.name;
  }
  // One object that the texts do not name and one empty string: neither may produce a block, so
  // the root element closes itself and the count is set to 0.
  Strings none = {"平板", ""};
  int hits = -1;
  EXPECT_EQ(std::string(kDecl) + "<QVSentiment-Result />\n", s.GetMultiObjectResult("手机很好", content, none, hits));
  EXPECT_EQ(0, hits);
}

TEST(SentimentRules, ReadConfigOfTheFixture) {
  const Sentiment s("", 1);
  const Config c = s.ReadConfig(testutil::Fixture("sentiment/rules.xml"));
  // Asserted before the lookups, because at() throws for an absent entry.
  ASSERT_EQ(3u, c.eventcategory.size());
  EXPECT_EQ("相机", c.eventcategory.at(0).brandword);  // no id: 0
  EXPECT_EQ("平板", c.eventcategory.at(1).brandword);  // CDATA text
  EXPECT_EQ("phones again", c.eventcategory.at(2).description);  // the later id 2 replaces the first
  EXPECT_EQ("电脑|手机", c.eventcategory.at(2).brandword);
  EXPECT_EQ("", c.eventcategory.at(2).featureword);
  EXPECT_EQ("", c.eventcategory.at(2).sentimentword.advantage);
  EXPECT_EQ("neg", c.wordset.tag);
  // Reading keeps the repeated 不. Whoever lends these words to the user dictionary must cope with
  // duplicates, and with 没, which stands in the removal list too.
  EXPECT_EQ("不|没|不", c.wordset.value);
  EXPECT_EQ("ads", c.remove.sentenceDescription);
  EXPECT_EQ("广告|没", c.remove.removeSentence);
  EXPECT_EQ("filler", c.remove.wordDescription);
  EXPECT_EQ("的", c.remove.removeWord);
}

TEST(SentimentRules, UnreadableRuleDocumentsGiveAnEmptyConfigAndAReason) {
  const Sentiment s("", 1);
  const struct { const char* name; std::string content; const char* reason; } cases[] = {
      {"malformed", "<QVSentiment-Config><eventcategory></QVSentiment-Config>", "is not well-formed"},
      {"other root", "<Other/>", "has no QVSentiment-Config root"},
      {"missing", "", "Cannot open file"},
  };
  for (const auto& c : cases) {
    const std::string file = std::string(c.name) + ".xml";
    // The "missing" case has no content, so its file is not written and opening it fails.
    if (!c.content.empty()) {
      ASSERT_TRUE(testutil::WriteFile(file, c.content));
    }
    // Cleared for each case, so that a reason found afterwards comes from this call and not from
    // the case before it.
    SetLastErrorMessage("");
    const Config config = s.ReadConfig(file);
    EXPECT_TRUE(config.eventcategory.empty()) << c.name;
    EXPECT_EQ("", config.wordset.value) << c.name;
    EXPECT_NE(std::string::npos, GetLastErrorMessage().find(c.reason)) << c.name << ": " << GetLastErrorMessage();
    std::string rules = file;
    // The rule overload answers an unreadable document with an empty string, unlike the object
    // overload, which returns an empty root element when nothing is found.
    EXPECT_EQ("", s.GetMultiObjectResult("t", "c", rules)) << c.name;
  }
}

// The core started on the fixture data directory (GBK), user dictionary on.
class SentimentWithCore : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = coretest::MakeDataDir("senti", {{"FieldDict", "on"}, {"UserDict", "on"}});
    // A fatal failure here makes the framework skip the test body, but TearDown still runs, so
    // Exit is also called after a failed Init.
    ASSERT_EQ(1, Sentiment::Init(root_, 0)) << GetLastErrorMessage();
  }
  // Init and Exit are static: the core belongs to the process and not to one Sentiment. It is
  // ended after every test so that the next one starts from its own setup.
  void TearDown() override { Sentiment::Exit(); }
  // The word's user-dictionary tag, "-" when absent.
  static std::string Tag(const std::string& utf8) {
    const std::string gbk = testutil::G(utf8);
    if (!UserDictHas(gbk.c_str())) return "-";
    int handle = -1;
    // Starts as an empty string, so a lookup that writes no tag gives "" rather than undefined
    // bytes, and stays distinct from the "-" of an absent word.
    char pos[64] = "";
    UserDictMaxWord(gbk.c_str(), &handle, pos, sizeof pos);
    return pos;
  }
  std::string root_;
};

TEST_F(SentimentWithCore, RuleCallLeavesTheUserDictionaryAsItWas) {
  // Two words get a tag of their own beforehand. The rule call must give these tags back, whereas
  // words absent before must be absent again.
  ASSERT_GT(TAVRO_AddUserWord(testutil::G("手机 nz").c_str()), 0);
  ASSERT_GT(TAVRO_AddUserWord(testutil::G("没 d").c_str()), 0);
  const Strings words = {"手机", "没", "不", "从不", "广告", "的", "电脑", "平板", "相机", "Model"};
  std::map<std::string, std::string> before;
  for (const std::string& w : words) before[w] = Tag(w);
  // Shows that the snapshot sees real tags; if every lookup answered "-", the comparison after the
  // call would prove nothing.
  EXPECT_EQ("nz", before["手机"]);

  Sentiment s(root_.c_str(), 0);
  // The fixture repeats 不 in one list and names 没 in two lists; a blank-containing object word
  // is refused rather than split into word and tag.
  std::string xml = testutil::Slurp(testutil::Fixture("sentiment/rules.xml"));
  // The edits are made on the UTF-8 text, before its conversion to GBK, because the literals here
  // are UTF-8. If the fixture no longer holds the searched text, find gives npos and replace
  // throws, so the test cannot pass without its edit.
  xml.replace(xml.find("<brandword>相机"), std::string("<brandword>相机").size(), "<brandword>Model S|相机");
  xml.replace(xml.find("utf-8"), 5, "gbk");  // the words are in the caller's encoding
  ASSERT_TRUE(testutil::WriteFile("rules.xml", testutil::G(xml)));
  std::string rules = "rules.xml";
  const std::string result = s.GetMultiObjectResult(testutil::G("手机不好"), testutil::G("电脑很好。广告"), rules);
  // An object in the result shows that the rule words were in effect during the call; without
  // that, an unchanged dictionary would mean little.
  EXPECT_NE(std::string::npos, result.find("<object>")) << result;
  for (const std::string& w : words) EXPECT_EQ(before[w], Tag(w)) << w;
  EXPECT_EQ("-", Tag("Model"));
}

TEST_F(SentimentWithCore, ScopeRestoresEveryWordOnce) {
  ASSERT_GT(TAVRO_AddUserWord(testutil::G("好评 nz").c_str()), 0);
  {
    // The inner block makes the destructor run before the last check of the test.
    CUserWordScope scope;
    EXPECT_FALSE(scope.Add(testutil::G("两 字"), "Object"));
    EXPECT_FALSE(scope.Add("", "Object"));
    EXPECT_TRUE(scope.Add(testutil::G("好评"), "Object"));
    EXPECT_TRUE(scope.Add(testutil::G("差评"), "Neg"));
    // The same word is lent twice and the later tag wins while it is lent. Restoring must go back
    // to the state before the first Add, which is no entry at all, and not to "Neg".
    EXPECT_TRUE(scope.Add(testutil::G("差评"), "RemSent"));
    EXPECT_EQ("Object", Tag("好评"));
    EXPECT_EQ("RemSent", Tag("差评"));
    EXPECT_EQ(0, scope.Restore());
    EXPECT_EQ("nz", Tag("好评"));
    EXPECT_EQ("-", Tag("差评"));
    // The scope can be used again after Restore, and this word is left for the destructor to take
    // back.
    EXPECT_TRUE(scope.Add(testutil::G("差评"), "Neg"));
  }  // the destructor restores what is still lent
  EXPECT_EQ("-", Tag("差评"));
}

TEST_F(SentimentWithCore, ObjectWordsAreTaggedBySegmentation) {
  Sentiment s(root_.c_str(), 0);
  ASSERT_TRUE(testutil::WriteFile("lexicon.txt", testutil::G("好评 2\n差评 -1.5\n绝不 Neg\n")));
  ASSERT_GT(Sentiment::ImportUserDict("lexicon.txt", true), 0);
  Strings objects = {testutil::G("小米")};
  int hits = 0;
  const std::string xml = s.GetMultiObjectResult("", testutil::G("小米好评。别的差评"), objects, hits);
  // The title is empty and the second sentence names no object, so one sentence counts. The -1.5
  // of 差评 stays out of the polarity, which is 2.00 and not 0.50.
  EXPECT_EQ(1, hits);
  EXPECT_NE(std::string::npos, xml.find(testutil::G("<object>小米</object><pos value=\"2\">好评</pos>"))) << xml;
  EXPECT_NE(std::string::npos, xml.find("<polarity>2.00</polarity>")) << xml;
  EXPECT_EQ("-", Tag("小米"));
}

// A small CSV reader (RFC 4180: quoted cells, doubled quotes).
std::vector<Strings> ParseCsv(const std::string& text) {
  std::vector<Strings> rows;
  Strings row;
  std::string cell;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside a quoted cell two quotes stand for one: "a""b" reads as a"b. The index skips the
      // second quote, which would otherwise close the cell.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == '\n') {
      // A row is stored when its line feed is read, so text after the last line feed yields no
      // row. A carriage return is kept as cell text, so the exact comparisons below also require
      // lines ending in a bare line feed.
      row.push_back(cell);
      rows.push_back(row);
      row.clear();
      cell.clear();
    } else {
      cell += c;
    }
  }
  return rows;
}

TEST(SentimentReport, RankedCsvOfAFolder) {
  namespace fs = std::filesystem;
  const std::string dir = fs::absolute("texts").string();
  fs::create_directories(dir + "/sub");
  // The comma in the file name and the quotes in the text force the report to quote cells. The
  // other files cover a subfolder, a line break inside a text, an empty file and an extension that
  // is not counted.
  ASSERT_TRUE(testutil::WriteFile(dir + "/a,b.txt", testutil::G("他说\"好\"")));
  ASSERT_TRUE(testutil::WriteFile(dir + "/sub/bad.txt", testutil::G("差\r\n极了")));
  ASSERT_TRUE(testutil::WriteFile(dir + "/plain.txt", testutil::G("中性")));
  ASSERT_TRUE(testutil::WriteFile(dir + "/empty.txt", ""));
  ASSERT_TRUE(testutil::WriteFile(dir + "/skip.md", testutil::G("好")));
  const Sentiment s = WithSegments(0, {{testutil::G("他说\"好\""), testutil::G("他/r 说/v \"/w 好/2 \"/w")},
                                       {testutil::G("差\r\n极了"), testutil::G("差/-1.5 \r\n/w 极了/d")},
                                       {testutil::G("中性"), testutil::G("中性/n")}});
  EXPECT_EQ(dir + "/SentimentRankResult.xls", ProcessSentimentDir(s, dir));
  const std::string report = testutil::Slurp(dir + "/SentimentRankResult.xls");
  // rfind with position 0 tests for a prefix: the report must start with the three bytes of the
  // UTF-8 byte order mark, which are cut off before parsing.
  ASSERT_EQ(0u, report.rfind("\xEF\xBB\xBF", 0));
  const std::vector<Strings> rows = ParseCsv(report.substr(3));
  // Totals, column names and four files.
  ASSERT_EQ(6u, rows.size());
  EXPECT_EQ((Strings{"文档总数", "4", "负面总数", "1", "负面占比", "25.00%", "正面总数", "1", "正面占比", "25.00%"}), rows[0]);
  EXPECT_EQ((Strings{"本地文件名", "情感得分", "正面得分", "负面得分", "相关句子"}), rows[1]);
  // Rows run from the lowest score to the highest: -1.50, two zeros, 2.00. The carriage return and
  // line feed become one blank each, hence two blanks in the clue. The texts are GBK but the
  // report is UTF-8.
  EXPECT_EQ((Strings{dir + "/sub/bad.txt", "-1.50", "0.00", "-1.50", "<![CDATA[<neg value=\"-1.5\">差</neg>  极了]]>"}),
            rows[2]);
  // Every file counted has its row, an empty one too.
  std::vector<Strings> neutral = {rows[3], rows[4]};
  // Both files score 0.00, so their order in the report is not relied on; sorting puts empty.txt
  // before plain.txt.
  std::sort(neutral.begin(), neutral.end());
  EXPECT_EQ((Strings{dir + "/empty.txt", "0.00", "0.00", "0.00", "<![CDATA[]]>"}), neutral[0]);
  EXPECT_EQ((Strings{dir + "/plain.txt", "0.00", "0.00", "0.00", "<![CDATA[中性]]>"}), neutral[1]);
  EXPECT_EQ((Strings{dir + "/a,b.txt", "2.00", "2.00", "0.00", "<![CDATA[他说\"<pos value=\"2\">好</pos>\"]]>"}), rows[5]);

  // An empty folder: zero shares; a folder that does not exist: no report.
  fs::create_directories("none");
  ASSERT_NE("", ProcessSentimentDir(s, fs::absolute("none").string()));
  const std::vector<Strings> empty = ParseCsv(testutil::Slurp("none/SentimentRankResult.xls").substr(3));
  ASSERT_EQ(2u, empty.size());
  // With no files the shares are 0.00% instead of a division by zero.
  EXPECT_EQ((Strings{"文档总数", "0", "负面总数", "0", "负面占比", "0.00%", "正面总数", "0", "正面占比", "0.00%"}), empty[0]);
  EXPECT_EQ("", ProcessSentimentDir(s, fs::absolute("missing").string()));
  EXPECT_EQ("", ProcessSentimentDir(s, ""));
}

// Files read in pieces score as read whole, and a file that cannot be read is a row of its own
// (here one without read permission, when the test does not run as root), never a gap.
TEST(SentimentReport, PiecesAndUnreadFiles) {
  namespace fs = std::filesystem;
  const std::string dir = fs::absolute("pieces").string();
  fs::create_directories(dir);
  std::string text;
  // Each line is 8 bytes in UTF-8, 400 in all, far more than the 16 passed below. The expected
  // sums are 50 x 2 = 100 and 50 x -3 = -150, together -50.
  for (int i = 0; i < 50; ++i) text += "好 差\n";
  ASSERT_TRUE(testutil::WriteFile(dir + "/long.txt", text));
  ASSERT_TRUE(testutil::WriteFile(dir + "/locked.txt", "好"));
  ASSERT_EQ(0, chmod((dir + "/locked.txt").c_str(), 0));
  // Root can read a file whatever its mode, so the unread row is checked just for other users.
  const bool bLocked = geteuid() != 0;
  Sentiment s("", 1);
  // Each piece's values, however the file was cut.
  s.SetSegmenter([](const std::string& piece) {
    std::string seg;
    // Counts whole characters, so a cut through the three bytes of one would lose its value and
    // change the sums.
    for (size_t at = piece.find("好"); at != std::string::npos; at = piece.find("好", at + 1)) seg += "好/2 ";
    for (size_t at = piece.find("差"); at != std::string::npos; at = piece.find("差", at + 1)) seg += "差/-3 ";
    return seg;
  });
  ASSERT_EQ(dir + "/SentimentRankResult.xls", ProcessSentimentDir(s, dir, 16));
  const std::vector<Strings> rows = ParseCsv(testutil::Slurp(dir + "/SentimentRankResult.xls").substr(3));
  ASSERT_EQ(4u, rows.size());
  // The file that could not be read is included in the total.
  EXPECT_EQ("2", rows[0][1]);
  ASSERT_EQ(5u, rows[2].size());
  EXPECT_EQ((Strings{dir + "/long.txt", "-50.00", "100.00", "-150.00"}), Strings(rows[2].begin(), rows[2].begin() + 4));
  ASSERT_EQ(5u, rows[3].size());
  // The row index holds in both cases: if locked.txt is read it scores 2, which also ranks after
  // -50.
  if (bLocked) {
    EXPECT_EQ((Strings{dir + "/locked.txt", "", "", ""}), Strings(rows[3].begin(), rows[3].begin() + 4));
    EXPECT_EQ(0u, rows[3][4].rfind("(not read: Cannot open file ", 0)) << rows[3][4];
  }
  // Gives the permission back, so that a later run in the same directory can write the file again.
  chmod((dir + "/locked.txt").c_str(), 0600);
}

}  // namespace
