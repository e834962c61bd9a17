// Atom stage and word graph over a small designed character table and dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Globals.h"
#include "lexicon/Charset.h"
#include "text/CharClass.h"
#include "LexTestUtil.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"
#include "segmenter/PreProcess.h"
#include "TestUtil.h"
#include "dict/Trie.h"

using testutil::G;

namespace {

// Character classes of the test table (UTF-8 "char class").
const char* kClasses =
    "， 1\n\" 1\n' 1\n^ 1\n。 2\n! 2\n. 3\n@ 3\n— 4\n0 5\n1 5\n2 5\n3 5\n4 5\n5 5\n8 5\n9 5\n+ 5\n= 5\n"
    "① 6\n０ 7\n１ 7\n３ 7\n９ 7\na 8\nb 8\nc 8\nd 8\ne 8\nf 8\nt 8\nM 8\nP 8\nO 8\n一 9\n二 9\n三 9\n五 9\n八 9\n九 9\n十 10\n百 10\n"
    "万 11\n岁 12\n几 13\n多 15\n时 16\n第 17\n月 18\n份 19\n日 21\n分 22\n年 23\n级 24\n点 25\n半 26\n"
    "中 14\n国 14\n人 14\n民 14\n我 14\n们 14\n个 14\n";

// Dictionary: class entries first, then every character above, then a few words.
const char* kEntries[] = {"始##始", "末##末", "未##数", "未##时", "未##串", "“", "”", "‘", "’", "———"};
// 中三 and 我。们 are traps for the word graph. The first ends in the middle of the atom 三十 in 中三十, the
// second reaches over a 。 that ends a piece.
const char* kWords[] = {"中国", "中国人", "人民", "我们", "万岁", "中三", "我。们", "，", "．", "！"};

// Builds a fresh character table and dictionary for each test and points the class-entry globals
// at that dictionary. Each test creates its own CPreProcess from pointers to the two, so they must
// be filled in SetUp before that.
class PreProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string sGbk;
    ASSERT_TRUE(testutil::WriteFile("charset.txt", G(kClasses)));
    ASSERT_GT(charset.Import("charset.txt"), 0);
    std::vector<std::string> words;
    for (const char* e : kEntries) words.push_back(G(e));
    std::string sChars = kClasses;
    // Takes the text before the blank of each "character class" line as a word, then jumps past
    // the line feed. For "， 1\n" p is 0, e is 3 (three UTF-8 bytes) and the next p is 6. Every
    // line must end in a line feed: without one, find gives npos, npos + 1 wraps to 0 and the loop
    // starts over without end.
    for (size_t p = 0; p < sChars.size();) {
      size_t e = sChars.find(' ', p);
      words.push_back(G(sChars.substr(p, e - p)));
      p = sChars.find('\n', e) + 1;
    }
    for (const char* w : kWords) words.push_back(G(w));
    lextest::BuildDict(dict, words);
    // Handles come from the dictionary just built, so these look-ups must follow BuildDict. Label
    // compares atoms with the same globals.
    gSent_StartID = dict.Find(G("始##始").c_str());
    gSent_EndID = dict.Find(G("末##末").c_str());
    gUnknown_m_ID = dict.Find(G("未##数").c_str());
    gUnknown_t_ID = dict.Find(G("未##时").c_str());
    gUnknown_x_ID = dict.Find(G("未##串").c_str());
    gQuatation_LD_ID = dict.Find(G("“").c_str());
    gQuatation_RD_ID = dict.Find(G("”").c_str());
    gQuatation_LS_ID = dict.Find(G("‘").c_str());
    gQuatation_RS_ID = dict.Find(G("’").c_str());
    gPunctation_WP_ID = dict.Find(G("———").c_str());
    g_nGranularity = 0;
    g_bUserDictPrior = false;
    g_pEnglishDict = nullptr;
  }
  void TearDown() override {
    // The table test leaves its last granularity behind, and the English dictionary is a local of
    // its test, so a pointer kept here would dangle in the next one.
    g_nGranularity = 0;
    g_pEnglishDict = nullptr;
  }

  // Label of a handle: a class entry's name, "own" for the word's own handle, or the number.
  std::string Label(const std::string& sText, int h) const {
    // Class entries are tested before "own" because they are dictionary words too: an atom that is
    // both gets the class name.
    if (h == gSent_StartID) return "S";
    if (h == gSent_EndID) return "E";
    if (h == gUnknown_m_ID) return "m";
    if (h == gUnknown_t_ID) return "t";
    if (h == gUnknown_x_ID) return "x";
    if (h == gPunctation_WP_ID) return "WP";
    if (h == gQuatation_LS_ID) return "LS";
    if (h == gQuatation_RS_ID) return "RS";
    if (h == gQuatation_LD_ID) return "LD";
    if (h == gQuatation_RD_ID) return "RD";
    // Needed for ^^abc^^, which carries the handle of "^" although its text is longer. The h >= 0
    // guards here and below keep a handle of -1 from matching a failed look-up, so it is printed
    // as "-1", as in 人民我/101/-1.
    if (h >= 0 && h == dict.Find("^")) return "caret";
    if (h >= 0 && h == dict.Find(sText.c_str(), static_cast<unsigned>(sText.size()))) return "own";
    return std::to_string(h);
  }
  // Atoms between the markers as "text/type/handle" (text in UTF-8).
  std::vector<std::string> Atoms(CPreProcess& pre, const std::string& sLine) const {
    std::vector<std::string> v;
    // Skips the first and last atom, the two markers. With markers only (size 2) the result is
    // empty.
    for (int a = 1; a + 1 < pre.m_nAtomSize; a++) {
      const word_t& w = pre.m_pAtom[a];
      // Offsets count bytes of the whole GBK line, not of the piece, so this also works for a
      // piece that starts later in the line.
      const std::string s = sLine.substr(static_cast<size_t>(w.start), static_cast<size_t>(w.end - w.start));
      v.push_back(testutil::Iconv(s, "CP936", "UTF-8") + "/" + std::to_string(w.type) + "/" + Label(s, w.handle));
    }
    return v;
  }

  CCharset charset;
  CPDAT dict;
};

// One input with its expected atoms. An empty atom list selects the separate checks for a lone
// lead byte.
struct AtomCase {
  const char* text;
  int granularity;
  std::vector<std::string> atoms;  // of the first piece
};

TEST_F(PreProcessTest, AtomRulesOfEveryClass) {
  // The type is mostly the class of the first character (第3 keeps 17, 三十五 keeps 9), but 3a takes
  // the letter class 8 and ^^abc^^ takes 99. The context decides whether a number becomes a time:
  // 31日 is one atom of kind t while 45日 splits into 45 and 日, and 1998年 is a time until 级 follows,
  // which leaves 1998, 年 and 级. A blank between 5时 and 59分 is enough to lose the hour, so 59 is a
  // plain number again.
  const AtomCase cases[] = {
      {"中国人", 0, {"中/14/own", "国/14/own", "人/14/own"}},
      {"'a' 'b'", 0, {"'/1/LS", "a/8/x", "'/1/RS", " /28/E", "'/1/LS", "b/8/x", "'/1/RS"}},
      {"\"中\"", 0, {"\"/1/LD", "中/14/own", "\"/1/RD"}},
      {"^^abc^^def", 0, {"^^abc^^/99/caret", "def/8/x"}},
      {"^^abc", 0, {"^/1/caret", "^/1/caret", "abc/8/x"}},
      {"——中—", 0, {"——/4/WP", "中/14/own", "—/4/own"}},
      {"12.5+3", 0, {"12.5+3/5/m"}},
      {"=3", 0, {"=/5/own", "3/5/own"}},
      {"MP3", 0, {"MP3/8/x"}},
      {"MP3", 1, {"MP/8/x", "3/5/own"}},
      {"3a", 0, {"3a/8/x"}},
      {"3O", 0, {"3O/5/m"}},
      {"３３9", 0, {"３３9/7/m"}},
      {"①中", 0, {"①/6/own", "中/14/own"}},
      {"三万岁", 0, {"三/9/own", "万/11/own", "岁/12/own"}},
      {"三十五个", 0, {"三十五/9/m", "个/14/own"}},
      {"五十多个", 0, {"五十/9/m", "多/15/own", "个/14/own"}},
      {"一.二", 0, {"一.二/9/t"}},
      {"几十个", 0, {"几十/13/m", "个/14/own"}},
      {"几个", 0, {"几/13/own", "个/14/own"}},
      {"五时", 0, {"五时/9/t"}},
      {"3月份", 0, {"3月份/5/t"}},
      {"3月半", 0, {"3/5/own", "月/18/own", "半/26/own"}},
      {"3点半", 0, {"3/5/own", "点/25/own", "半/26/own"}},
      {"31日", 0, {"31日/5/t"}},
      {"45日", 0, {"45/5/m", "日/21/own"}},
      {"３１日", 0, {"３１日/7/t"}},
      // Minutes are a time only after an hour; alone they count points or amounts (42分 of a score).
      {"59分", 0, {"59/5/m", "分/22/own"}},
      {"5时59分", 0, {"5时/5/t", "59分/5/t"}},
      {"8点30分", 0, {"8点/5/t", "30分/5/t"}},
      {"5时 59分", 0, {"5时/5/t", " /28/E", "59/5/m", "分/22/own"}},
      {"1998年", 0, {"1998年/5/t"}},
      {"一九九八年", 0, {"一九九八年/9/t"}},
      {"1998年级", 0, {"1998/5/m", "年/23/own", "级/24/own"}},
      {"第3个", 0, {"第3/17/m", "个/14/own"}},
      {"中 国\n人", 0, {"中/14/own", " /28/E", "国/14/own", "\n/28/E"}},
      {"\xB0", 0, {}},
  };
  // One object serves all cases, so state left over from one line would show up as a wrong atom in
  // a later one.
  CPreProcess pre(&charset, &dict);
  for (const AtomCase& c : cases) {
    g_nGranularity = c.granularity;
    // "\xB0" is no valid UTF-8 and converts to an empty string; in that case the raw byte itself
    // is fed in.
    const std::string sLine = G(c.text).empty() && c.text[0] ? std::string(c.text) : G(c.text);
    pre.FullSegment(sLine.c_str(), 0);
    if (c.atoms.empty()) {
      // A lone lead byte at the end is one atom without class or handle.
      ASSERT_EQ(3, pre.m_nAtomSize) << c.text;
      EXPECT_EQ(255, pre.m_pAtom[1].type);
      EXPECT_EQ(-1, pre.m_pAtom[1].handle);
      continue;
    }
    // Just the first piece is segmented: for "中 国\n人" the list ends with the line feed and 人 is
    // missing.
    EXPECT_EQ(c.atoms, Atoms(pre, sLine)) << c.text;
  }
}

TEST_F(PreProcessTest, MarkersFrameThePieceAndPiecesEnd) {
  CPreProcess pre(&charset, &dict);
  // A class-2 character ends the piece only after more than five atoms, markers included.
  std::string s = G("中国人民我。们");
  // Five characters and the start marker make six atoms before the 。, so the piece ends behind it,
  // at byte 12 of 14. The shorter line below has five atoms at that point and runs on to its end.
  const char* p = pre.FullSegment(s.c_str(), 0);
  EXPECT_EQ(s.size() - 2, static_cast<size_t>(p - s.c_str()));
  EXPECT_EQ(ATOM_SENT_BEGIN, pre.m_pAtom[0].type);
  EXPECT_EQ(gSent_StartID, pre.m_pAtom[0].handle);
  EXPECT_EQ(ATOM_SENT_END, pre.m_pAtom[pre.m_nAtomSize - 1].type);
  EXPECT_EQ(static_cast<int>(s.size()) - 2, pre.m_pAtom[pre.m_nAtomSize - 1].start);
  s = G("中国人民。们");
  p = pre.FullSegment(s.c_str(), 0);
  EXPECT_EQ(s.size(), static_cast<size_t>(p - s.c_str()));
  // A blank does not end the piece, a line feed does; the next piece starts where it says.
  s = G("中 国\n'人'");
  // The line feed is byte 5 (中 is 0-1, the blank 2, 国 3-4), so the next piece starts at 6, and its
  // start marker must carry that offset.
  p = pre.FullSegment(s.c_str(), 0);
  const int nNext = static_cast<int>(p - s.c_str());
  EXPECT_EQ(s.find('\n') + 1, static_cast<size_t>(nNext));
  pre.FullSegment(s.c_str(), nNext);
  EXPECT_EQ(nNext, pre.m_pAtom[0].start);
  EXPECT_EQ((std::vector<std::string>{"'/1/LS", "人/14/own", "'/1/RS"}), Atoms(pre, s));
  // Quote state restarts with every piece.
  s = G("'中\n'国");
  // The first piece opens a quote and never closes it. Were the state carried over, the quote
  // before 国 would come out as a right one (RS).
  p = pre.FullSegment(s.c_str(), 0);
  pre.FullSegment(s.c_str(), static_cast<int>(p - s.c_str()));
  EXPECT_EQ(gQuatation_LS_ID, pre.m_pAtom[1].handle);
}

TEST_F(PreProcessTest, FinalPeriodOfAnEnglishWord) {
  CPDAT english;
  // Handle 0 is a valid hit, so a check that takes 0 for "not found" would fail on "be.".
  lextest::BuildDict(english, {"be", "etc"});  // "be" has handle 0
  CPreProcess pre(&charset, &dict);
  std::string s = "etc.";
  pre.FullSegment(s.c_str(), 0);
  EXPECT_EQ((std::vector<std::string>{"etc./8/x"}), Atoms(pre, s));
  g_pEnglishDict = &english;
  for (const char* text : {"etc.", "be."}) {
    s = text;
    pre.FullSegment(s.c_str(), 0);
    // Four atoms are the start marker, the word, the period and the end marker. The period is
    // split off once the word without it is in the English dictionary; with no such dictionary
    // set, it stayed part of the word.
    ASSERT_EQ(4, pre.m_nAtomSize) << text;
    EXPECT_EQ(static_cast<int>(s.size()) - 1, pre.m_pAtom[1].end) << text;
  }
}

TEST_F(PreProcessTest, WordGraphCellsAndCandidates) {
  CPreProcess pre(&charset, &dict);
  const std::string s = G("中国人民");
  pre.FullSegment(s.c_str(), 0);
  // A word starting at byte i sits in cell i + 1: eight bytes and two markers give ten cells.
  ASSERT_EQ(10, pre.m_nGraphLength);
  const std::vector<int> counts(pre.m_pWordCounter, pre.m_pWordCounter + pre.m_nGraphLength);
  // Cell 1 holds 中, 中国 and 中国人, cell 3 holds 国, cell 5 holds 人 and 人民, cell 7 holds 民. Cells 2, 4,
  // 6 and 8 are trail bytes, where no word can start.
  EXPECT_EQ((std::vector<int>{1, 3, 0, 1, 0, 2, 0, 1, 0, 1}), counts);
  EXPECT_EQ(dict.Find(G("中").c_str()), pre.m_pWordGraph[1][0].handle);
  EXPECT_EQ(dict.Find(G("中国").c_str()), pre.m_pWordGraph[1][1].handle);
  EXPECT_EQ(dict.Find(G("中国人").c_str()), pre.m_pWordGraph[1][2].handle);
  EXPECT_EQ(6, pre.m_pWordGraph[1][2].end);
  EXPECT_EQ(14, pre.m_pWordGraph[1][2].type);
  EXPECT_EQ(255, pre.m_pWordGraph[1][2].POS_id);
  EXPECT_EQ(nullptr, pre.m_pWordGraph[2]);
  EXPECT_EQ(ATOM_SENT_END, pre.m_pWordGraph[9][0].type);
  // Each word must lead to a filled cell, or a path through the graph would break off. 中国 ends at
  // 4 and is followed by cell 5, which holds 人. The last cell is left out because nothing follows
  // the end marker.
  for (int c = 0; c + 1 < pre.m_nGraphLength; c++) {
    for (int k = 0; k < pre.m_pWordCounter[c]; k++) {
      EXPECT_GT(pre.m_pWordCounter[pre.m_pWordGraph[c][k].end + 1], 0) << c;
    }
  }
  // A word ending inside an atom (中三 inside 三十) or past the piece (我。们) is no candidate.
  for (const char* text : {"中三十", "中国人民我。们"}) {
    const std::string t = G(text);
    pre.FullSegment(t.c_str(), 0);
    for (int c = 0; c < pre.m_nGraphLength; c++) {
      // Starts at 1 because entry 0 of a cell is the atom itself; the longer dictionary words come
      // after it.
      for (int k = 1; k < pre.m_pWordCounter[c]; k++) {
        const word_t& w = pre.m_pWordGraph[c][k];
        EXPECT_NE(dict.Find(G("中三").c_str()), w.handle) << text;
        EXPECT_NE(dict.Find(G("我。们").c_str()), w.handle) << text;
      }
    }
  }
  // An empty piece: markers only and no graph built.
  const std::string blank = " \n";
  // Builds a graph first, so that the unchanged length after the empty piece shows that the old
  // graph was left alone. Offset 2 is the end of the blank line.
  pre.FullSegment(s.c_str(), 0);
  const int nOldLength = pre.m_nGraphLength;
  pre.FullSegment(blank.c_str(), 2);
  EXPECT_EQ(2, pre.m_nAtomSize);
  EXPECT_EQ(nOldLength, pre.m_nGraphLength);
}

TEST_F(PreProcessTest, PriorityWordsOfTheUserAndFieldDictionaries) {
  CTrie user;
  user.AddTrie(G("人民我 n").c_str());
  CPDAT field;
  lextest::BuildDict(field, {G("国人民我们")});
  CPreProcess pre(&charset, &dict);
  const std::string s = G("中国人民我们");
  // The priority words need both the dictionary pointer and the flag. 人民我 becomes a single atom of
  // type 101, and its handle is -1 because the core dictionary does not have it.
  g_pUserDict = &user;
  g_bUserDictPrior = true;
  pre.FullSegment(s.c_str(), 0);
  EXPECT_EQ((std::vector<std::string>{"中/14/own", "国/14/own", "人民我/101/-1", "们/14/own"}), Atoms(pre, s));
  // The longer of the two dictionaries' words wins.
  g_pFieldDict = &field;
  // 国人民我们 starts one character before 人民我 and covers all of it, so just 中 is left over.
  pre.FullSegment(s.c_str(), 0);
  EXPECT_EQ((std::vector<std::string>{"中/14/own", "国人民我们/101/-1"}), Atoms(pre, s));
  // TearDown does not reset these three, and user and field are locals, so the pointers must be
  // cleared before the test returns. The last call then shows six single characters again.
  g_pFieldDict = nullptr;
  g_pUserDict = nullptr;
  g_bUserDictPrior = false;
  pre.FullSegment(s.c_str(), 0);
  EXPECT_EQ(6u, Atoms(pre, s).size());
}

TEST_F(PreProcessTest, CharVectorOfTheFirstPiece) {
  CPreProcess pre(&charset, &dict);
  std::vector<std::string> v;
  const std::string s = G("中国，1 ①\n人民");
  // The blank is skipped and the line feed ends the vector, so 人民 is missing.
  EXPECT_EQ(5u, pre.GetCharVector(s.c_str(), v, false));
  EXPECT_EQ((std::vector<std::string>{G("中"), G("国"), G("，"), "1", G("①")}), v);
  // With the third argument true the comma, the digit and ① are dropped as well. The vector is
  // refilled, not appended to.
  EXPECT_EQ(2u, pre.GetCharVector(s.c_str(), v, true));
  EXPECT_EQ((std::vector<std::string>{G("中"), G("国")}), v);
}

}  // namespace
