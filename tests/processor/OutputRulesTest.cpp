// The output rules over word arrays built by hand: one row per rule and per edge case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "processor/MainSystem.h"
#include "ProcessorTestUtil.h"
#include "lexicon/TagIds.h"
#include "TestUtil.h"
#include "dict/Trie.h"
#include "dict/WordList.h"
#include "LexTestUtil.h"
#include "dict/PDAT.h"

using testutil::G;

namespace {

struct W {
  std::string text;  // GBK
  unsigned char type;
  unsigned char tag;
  int handle;
};

const int kOne = 1000;     // handle of 一 in these arrays
const int kNumber = 5000;  // handle of the number class entry

class OutputRules : public ::testing::Test {
 protected:
  void SetUp() override {
    proctest::DefaultSettings();
    ASSERT_TRUE(proctest::LoadFixtureTables());  // tag maps among them
    gOneID = kOne;
    gUnknown_m_ID = kNumber;
  }
  void TearDown() override {
    std::string err;
    LookUpClassEntries(err);
  }

  // Runs the output stage over the words; returns the text.
  std::string Run(const std::vector<W>& words, bool bTagged = true, bool bUserDict = false) {
    line.clear();
    cells.clear();
    ms.ProcessAtom("", true, false);  // a new line: empty results
    for (const W& w : words) {
      word_t c;
      c.start = static_cast<int>(line.size());
      line += w.text;
      c.end = static_cast<int>(line.size());
      c.type = w.type;
      c.POS_id = w.tag;
      c.handle = w.handle;
      cells.push_back(c);
    }
    count = ms.Output(line.c_str(), cells.data(), static_cast<int>(cells.size()), 0, bTagged ? 1 : 0, bUserDict);
    return ms.GetResultText();
  }
  std::string RecText(int k) {
    int n = 0;
    result_t* r = ms.GetResult(&n);
    return line.substr(static_cast<size_t>(r[k].start), static_cast<size_t>(r[k].length));
  }
  const result_t& Rec(int k) {
    int n = 0;
    return ms.GetResult(&n)[k];
  }

  proctest::UserDictScope userDict;
  CMainSystem ms;
  std::string line;
  std::vector<word_t> cells;
  int count = 0;
};

const unsigned char kHan = 14;  // a character class of Chinese characters
const unsigned char kLetters = 8;
const unsigned char kDigits = 7;
const unsigned char kBlank = 28;
const unsigned char kPunct = 1;
const unsigned char kOther = 3;

}  // namespace

TEST_F(OutputRules, TaggedAndPlainWords) {
  const std::vector<W> words = {{G("他"), kHan, 71, 90001}, {G("说"), kHan, 2, 90002}, {G("。"), kPunct, 81, 90003}};
  EXPECT_EQ(Run(words), G("他/g 说/v 。/wfs "));
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(Rec(1).sPOS, "v");
  EXPECT_EQ(Rec(1).iPOS, 2);
  EXPECT_EQ(Rec(1).word_ID, 90002);
  EXPECT_EQ(Rec(2).start, 4);
  EXPECT_EQ(Rec(2).length, 2);
  EXPECT_EQ(Run(words, false), G("他 说 。 "));
  EXPECT_STREQ(Rec(1).sPOS, "");
  EXPECT_EQ(Rec(1).iPOS, -1);  // untagged records carry no tag id
}

TEST_F(OutputRules, OneRepetition) {
  EXPECT_EQ(Run({{G("一"), kHan, 18, kOne}, {G("个"), kHan, 45, 90007}, {G("个"), kHan, 45, 90007}, {G("人"), kHan, 0, 90009}}),
            G("一个个/m 人/n "));
  EXPECT_EQ(Rec(0).word_ID, -1);
  EXPECT_EQ(Rec(0).iPOS, TAG_NUMERAL);
  // Different handles, or a two-character word after 一: no merge.
  EXPECT_EQ(Run({{G("一"), kHan, 18, kOne}, {G("个个"), kHan, 45, 90007}, {G("个个"), kHan, 45, 90007}}), G("一/m 个个/q 个个/q "));
}

TEST_F(OutputRules, AtRuns) {
  EXPECT_EQ(Run({{"@", kOther, 99, -1}, {"abc", kLetters, 93, -1}, {"-", kOther, 78, -1}, {"d", kLetters, 93, -1},
                 {G("，"), kPunct, 85, 90004}, {"x", kLetters, 93, -1}}),
            "@abc-d/nr " + G("，") + "/wcm x/nx ");
  // Never the last word of the array.
  EXPECT_EQ(Run({{"@", kOther, 99, -1}, {"abc", kLetters, 93, -1}}), "@/x abc/nx ");
  // At most 139 words after the '@'.
  std::vector<W> words = {{"@", kOther, 99, -1}};
  for (int k = 0; k < 200; ++k) words.push_back({"a", kLetters, 93, -1});
  Run(words);
  EXPECT_EQ(Rec(0).length, 140);
  EXPECT_EQ(count, 1 + 61);
}

TEST_F(OutputRules, UrlAndMailRuns) {
  EXPECT_EQ(Run({{"www", kLetters, 93, -1}, {".", kOther, 78, -1}, {"example", kLetters, 93, -1}, {".", kOther, 78, -1},
                 {"com", kLetters, 93, -1}, {G("。"), kPunct, 81, 90003}}),
            "www.example.com/url " + G("。") + "/wfs ");
  EXPECT_EQ(Run({{"ab", kLetters, 93, -1}, {"@", kOther, 99, -1}, {"cd", kLetters, 93, -1}, {".", kOther, 78, -1},
                 {"cn", kLetters, 93, -1}}),
            "ab@cd.cn/email ");
  EXPECT_EQ(Run({{"http", kLetters, 93, -1}, {":", kOther, 84, -1}, {"/", kOther, 78, -1}, {"/", kOther, 78, -1},
                 {"a", kLetters, 93, -1}, {".", kOther, 78, -1}, {"b", kLetters, 93, -1}}),
            "http://a.b/url ");
  // Two words and a dot are no URL.
  EXPECT_EQ(Run({{"a", kLetters, 93, -1}, {".", kOther, 78, -1}}), "a/nx ./w ");
}

TEST_F(OutputRules, NumberRuns) {
  // Three digits, a blank and eight digits: one bracketed telephone number.
  EXPECT_EQ(Run({{"010", kDigits, 18, -1}, {" ", kBlank, 1, -1}, {"12345678", kDigits, 18, -1}, {G("。"), kPunct, 81, 90003}}),
            "[010 12345678]tel " + G("。") + "/wfs ");
  // Blanks after the run are given back, and the word after it is not bracketed.
  EXPECT_EQ(Run({{"2019", kDigits, 18, -1}, {"-", kOther, 78, -1}, {"10", kDigits, 18, -1}, {"-", kOther, 78, -1},
                 {"01", kDigits, 18, -1}, {" ", kBlank, 1, -1}, {"ab", kLetters, 93, -1}}),
            "2019-10-01/t   ab/nx ");
  EXPECT_EQ(Rec(1).word_ID, -1);
  EXPECT_STREQ(Rec(1).sPOS, "");  // a blank gets no tag
  EXPECT_EQ(Run({{"11010519491231002X", kDigits, 18, -1}}), "11010519491231002X/idc ");
  // A leading '+' starts no run, but the word itself is typed.
  EXPECT_EQ(Run({{"+", 5, 87, -1}, {"12", kDigits, 18, -1}}), "+/wmt 12/m ");
  // A run never ends on a separator, and time words stand alone.
  EXPECT_EQ(Run({{"12", kDigits, 18, -1}, {":", kOther, TAG_PUNCT_COLON, -1}, {"ab", kLetters, 93, -1}}),
            "12/m :/wco ab/nx ");
  EXPECT_EQ(Run({{"12", kDigits, 18, -1}, {":", kOther, TAG_PUNCT_COLON, -1}, {"30", kDigits, 18, -1}}), "12:30/m ");
  EXPECT_EQ(Run({{G("１月"), kDigits, TAG_TIME, gUnknown_t_ID}, {G("２８日"), kDigits, TAG_TIME, gUnknown_t_ID}}),
            G("１月/t ２８日/t "));
  EXPECT_EQ(Run({{"50", kDigits, 18, -1}, {G("％"), kOther, TAG_PUNCT_PERCENT, -1}}), "50" + G("％") + "/m ");
  // The same words untagged, whatever id the signs carry then (person roles), ASCII signs too.
  EXPECT_EQ(Run({{"50", kDigits, 18, -1}, {G("％"), kOther, 22, -1}}, false), "50" + G("％") + " ");
  EXPECT_EQ(Run({{"12", kDigits, 7, -1}, {":", kOther, 22, -1}, {"30", kDigits, 7, -1}, {"%", kOther, 0, -1}}, false),
            "12:30% ");
  // Eleven letters are no telephone number.
  EXPECT_EQ(Run({{"abcdefghijk", kLetters, 93, -1}}), "abcdefghijk/nx ");
  EXPECT_EQ(Run({{"13912345678", kLetters, 93, -1}}), "13912345678/tel ");
}

TEST_F(OutputRules, DoubleSlash) {
  EXPECT_EQ(Run({{"/", kOther, 78, -1}, {"/", kOther, 78, -1}, {G("注"), kHan, 2, 90005}}), "///wss " + G("注") + "/v ");
}

// Person roles of the one-character words after a name: 哥 (90012) mostly a single given name,
// 来 (90013) mostly an ordinary word. The learned-name rule reads them in place of the core's.
class PersonRolesScope {
 public:
  PersonRolesScope() : m_pSaved(g_pPersonRole) {
    std::vector<POS_elem> recs(3);
    recs[0].handle = 90012;
    recs[0].POS_id = 3;  // G
    recs[0].freq = 9;
    recs[1].handle = 90012;
    recs[1].POS_id = 22;  // O
    recs[1].freq = 2;
    recs[2].handle = 90013;
    recs[2].POS_id = 22;
    recs[2].freq = 50;
    m_roles.Import(recs, 90020);
    g_pPersonRole = &m_roles;
  }
  ~PersonRolesScope() { g_pPersonRole = m_pSaved; }

 private:
  CPOS m_roles;
  CPOS* m_pSaved;
};

// A two-character person word and a character whose most frequent role ends a name: one learned
// name, the same words whether tags are asked for or not.
TEST_F(OutputRules, PersonNamesAreLearnedWhateverTheTags) {
  PersonRolesScope roles;
  const std::vector<W> words = {
      {G("王五"), ATOM_PERSON, TAG_PERSON, 90011}, {G("哥"), kHan, 4, 90012}, {G("来"), kHan, 2, 90013}};
  EXPECT_EQ(Run(words), G("王五哥/nr 来/v "));
  EXPECT_EQ(Rec(0).length, 6);
  EXPECT_EQ(Run(words, false), G("王五哥 来 "));
  EXPECT_EQ(Rec(0).word_type, 2);
  EXPECT_EQ(Rec(0).iPOS, TAG_PERSON);  // the automaton's tag, also without tags
  // The tagger's tag of the third character does not matter, its roles do.
  EXPECT_EQ(Run({{G("王五"), ATOM_PERSON, TAG_PERSON, 90011}, {G("来"), kHan, 4, 90013}}), G("王五/nr 来/Ng "));
  // A dictionary word tagged as a name is no person word of the automaton.
  EXPECT_EQ(Run({{G("王五"), kHan, TAG_PERSON, 90011}, {G("哥"), kHan, 4, 90012}}), G("王五/nr 哥/Ng "));
  g_bLearnPersonNames = false;
  EXPECT_EQ(Run(words), G("王五/nr 哥/Ng 来/v "));
  g_bLearnPersonNames = true;
}

TEST_F(OutputRules, BlankCellsAndClassEntries) {
  EXPECT_EQ(Run({{G("三"), kHan, 18, kNumber}, {"  ", 121, 1, -1}, {G("个"), kHan, 45, 90007}}), G("三/m    个/q "));
  EXPECT_EQ(Rec(0).word_ID, -1);  // class entry
  EXPECT_EQ(Rec(1).word_ID, -1);
  EXPECT_STREQ(Rec(1).sPOS, "");
}

TEST_F(OutputRules, SettingsAndGuards) {
  g_sPOSDelimiter = "_x";
  g_sWordBoundary = "|";
  EXPECT_EQ(Run({{G("他"), kHan, 71, 90001}, {G("说"), kHan, 2, 90002}}), G("他_g|说_v|"));
  g_sPOSDelimiter = "";
  g_sWordBoundary = "";
  EXPECT_EQ(Run({{G("他"), kHan, 71, 90001}}), G("他g"));
  EXPECT_EQ(ms.SetPOSmap(4), 0);
  EXPECT_EQ(ms.SetPOSmap(-1), 0);
  EXPECT_EQ(ms.GetPosmap(), 0);
  EXPECT_EQ(ms.SetPOSmap(2), 1);
  EXPECT_EQ(ms.GetPosmap(), 2);
}

TEST(CopyTagName, CutsAtCharacterBoundary) {
  char pos[40];
  CopyTagName(pos, (std::string(38, 'a') + G("中")).c_str());
  EXPECT_EQ(std::string(pos), std::string(38, 'a'));
  CopyTagName(pos, (std::string(37, 'a') + G("中")).c_str());
  EXPECT_EQ(std::string(pos), std::string(37, 'a') + G("中"));
  CopyTagName(pos, std::string(98, 'b').c_str());
  EXPECT_EQ(std::string(pos), std::string(39, 'b'));
  CopyTagName(pos, nullptr);
  EXPECT_STREQ(pos, "");
}

// The user dictionary: longer entries that end on a word boundary replace the words they cover;
// an entry as long as the word replaces it unless the word is punctuation (tags 78 to 92).
TEST_F(OutputRules, UserDictionaryWords) {
  CTrie trie;
  trie.AddTrie((G("北京大学") + " nt").c_str());
  trie.AddTrie((G("，") + " xx").c_str());
  trie.AddTrie((G("说") + " vv").c_str());
  trie.AddTrie((G("北京大") + " n").c_str());
  CTrie* own = g_pUserDict;
  g_pUserDict = &trie;
  auto runDict = [&](const std::vector<W>& words) { return Run(words, true, true); };
  EXPECT_EQ(runDict({{G("北京"), kHan, 29, 90001}, {G("大学"), kHan, 0, 90002}, {G("，"), kPunct, 85, 90003},
                     {G("说"), kHan, 2, 90004}}),
            G("北京大学/nt ，/wcm 说/vv "));
  EXPECT_EQ(Rec(0).word_type, 1);
  EXPECT_EQ(Rec(0).word_ID, -1);
  EXPECT_EQ(Rec(0).iPOS, 31);  // the tag's id in the map
  EXPECT_STREQ(Rec(2).sPOS, "vv");
  EXPECT_EQ(Rec(2).iPOS, 255);  // a tag text the map lacks
  // An entry that ends inside a word changes nothing.
  EXPECT_EQ(runDict({{G("北京"), kHan, 29, 90001}, {G("大楼"), kHan, 0, 90002}}), G("北京/ns 大楼/n "));
  g_pUserDict = own;
}

TEST_F(OutputRules, LearnedNamesLandInTheUserDictionary) {
  PersonRolesScope roles;
  const std::vector<W> words = {{G("赵六"), ATOM_PERSON, TAG_PERSON, 90011}, {G("哥"), kHan, 4, 90012}};
  Run(words);
  ASSERT_NE(g_pUserDict, nullptr);  // created for the first learned name
  int h = -1;
  char pos[40];
  EXPECT_EQ(g_pUserDict->GetFreq(G("赵六哥").c_str(), h, pos, sizeof pos), 1);
  EXPECT_STREQ(pos, "nr");
  Run(words);  // a second time: already there
  EXPECT_EQ(g_pUserDict->GetFreq(G("赵六哥").c_str(), h, pos, sizeof pos), 1);
  // Untagged output learns the same names.
  Run({{G("钱七"), ATOM_PERSON, TAG_PERSON, 90014}, {G("哥"), kHan, 4, 90012}}, false);
  EXPECT_GE(g_pUserDict->Find(G("钱七哥").c_str()), 0);
}

// The field dictionary wins over a user word only when longer; its tag text comes from its list,
// cut to the record's field at a character boundary.
TEST_F(OutputRules, FieldDictionaryWords) {
  CPDAT field;
  lextest::BuildDict(field, {G("北京大学"), G("北京大")});
  CWordList tags;
  ASSERT_TRUE(tags.AddWordInit());
  tags.AddWord((std::string(38, 'f') + G("中")).c_str(), 0);
  tags.AddWord("n", 1);
  ASSERT_TRUE(tags.AddWordComplete());
  g_pFieldDict = &field;
  g_pFieldPOS = &tags;
  EXPECT_EQ(Run({{G("北京"), kHan, 29, 90001}, {G("大学"), kHan, 0, 90002}, {G("好"), kHan, 3, 90003}}, true, true),
            G("北京大学/") + std::string(38, 'f') + " " + G("好/a "));
  EXPECT_EQ(Rec(0).word_type, 1);
  EXPECT_EQ(Rec(0).iPOS, 255);
  EXPECT_EQ(std::string(Rec(0).sPOS), std::string(38, 'f'));
  EXPECT_EQ(cells[0].POS_id, TAG_DEFAULT);  // a tag the map lacks: the default tag in the word
  // Ends inside the last word: nothing changes.
  EXPECT_EQ(Run({{G("北京"), kHan, 29, 90001}, {G("大楼"), kHan, 0, 90002}}, true, true), G("北京/ns 大楼/n "));
  // Without bUserDict the dictionaries are not consulted.
  EXPECT_EQ(Run({{G("北京"), kHan, 29, 90001}, {G("大学"), kHan, 0, 90002}}, true, false), G("北京/ns 大学/n "));
  g_pFieldDict = nullptr;
  g_pFieldPOS = nullptr;
}

TEST_F(OutputRules, FieldDicJoinsCoveredWords) {
  CPDAT dict;
  lextest::BuildDict(dict, {G("北京大学")});
  const std::string text = "#" + G("北京大学好") + "#";
  std::vector<word_t> src(5);
  const int starts[6] = {0, 1, 5, 9, 11, 12};
  for (int k = 0; k < 5; ++k) {
    src[static_cast<size_t>(k)].start = starts[k];
    src[static_cast<size_t>(k)].end = starts[k + 1];
    src[static_cast<size_t>(k)].type = kHan;
    src[static_cast<size_t>(k)].POS_id = 7;
  }
  std::vector<word_t> dest(5);
  dest[0].handle = 4242;  // left alone
  int n = 0;
  EXPECT_EQ(ms.FieldDic(text.c_str(), src.data(), 5, dest.data(), n, &dict, nullptr, 101), 4);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(dest[0].handle, 4242);
  EXPECT_EQ(dest[1].start, 1);
  EXPECT_EQ(dest[1].end, 9);
  EXPECT_EQ(dest[1].type, 101);
  EXPECT_EQ(dest[1].POS_id, TAG_DEFAULT);  // no tag records
  EXPECT_EQ(src[1].type, 101);
  EXPECT_EQ(dest[2].start, 9);
  EXPECT_EQ(dest[3].start, 11);
}
