// The data directory that the build generates from data/: every table the core loads at start is
// there and loads, and the designed tag ids and character classes hold in the generated files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/TagIds.h"
#include "text/TextNormalize.h"
#include "TestUtil.h"
#include "lexicon/Unigram.h"

using testutil::G;

namespace {
// The path lies under the build directory, so these tests need the generated data to exist before
// they run.
std::string DataFile(const std::string& name) { return std::string(PROJECT_BUILD_DIR) + "/Data/" + name; }
}  // namespace

TEST(DataDirectory, EveryStartUpTableLoads) {
  CCharset charset;
  EXPECT_TRUE(charset.Load(DataFile("charset.type").c_str()));
  CPDAT core(0), english(0), ne(0);
  // Only the core dictionary is asserted, because its item count is used below. The other loads
  // are merely expected, so one run can report several bad tables.
  ASSERT_TRUE(core.Load(DataFile("CoreDict.pdat").c_str()));
  EXPECT_TRUE(english.Load(DataFile("English/English.pdat").c_str()));
  EXPECT_TRUE(ne.Load(DataFile("English/ne.pdat").c_str()));
  CUnigram unigram, englishUnigram;
  EXPECT_TRUE(unigram.Load(DataFile("CoreDict.unig").c_str()));
  EXPECT_GT(unigram.GetItemCount(), 0);
  // Unigram counts are looked up by dictionary handle, so the table must reach at least as far as
  // there are words.
  EXPECT_GE(unigram.GetBound(), static_cast<int>(core.GetItemCount()));
  EXPECT_TRUE(englishUnigram.Load(DataFile("English/English.ung").c_str()));
  CBigram bigram(true, 0);
  EXPECT_TRUE(bigram.Load(DataFile("BiWord.big").c_str()));
  for (const char* pos : {"CoreDict.pos", "nr.role", "English/English.pos", "English/ne.pos"}) {
    CPOS table;
    EXPECT_TRUE(table.Load(DataFile(pos).c_str())) << pos;
  }
  for (const char* ctx : {"TAVRO.ctx", "nr.ctx"}) {
    CContextStat table;
    // The false asks for the counts without tag names; Load accepts either file layout this way.
    EXPECT_TRUE(table.Load(DataFile(ctx).c_str(), false)) << ctx;
  }
  CFSA fsa;
  EXPECT_TRUE(fsa.Load(DataFile("nr.fsa").c_str()));
  for (const char* map : {"TAVRO.map", "TAVRO_First.map", "PKU.map", "PKU_First.map"}) {
    CPOSmap table;
    EXPECT_TRUE(table.Load(DataFile(map).c_str())) << map;
    // Ids start at 0 and TAG_SENTENCE_END is the last one, so the expected size is that id plus
    // one. All four maps must cover the same ids, since a tag id is used as the index into
    // whichever map is chosen.
    EXPECT_EQ(TAG_SENTENCE_END + 1, table.GetItemCount()) << map;
  }
  // The configured tag set is the slot-0 map.
  std::ifstream config(DataFile("Configure.xml"));
  std::stringstream text;
  text << config.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("<TagSet>TAVRO.map</TagSet>"));
}

TEST(DataDirectory, ClassEntriesAndTheirTags) {
  CPDAT core(0);
  ASSERT_TRUE(core.Load(DataFile("CoreDict.pdat").c_str()));
  CPOS pos;
  ASSERT_TRUE(pos.Load(DataFile("CoreDict.pos").c_str()));
  // Each ## entry stands for a whole class of words, such as 未##人 for persons, or for a sentence
  // boundary. The source text is UTF-8 and goes through G to match the GBK keys of the dictionary.
  const std::map<std::string, int> kEntries = {
      {"始##始", TAG_SENTENCE_BEGIN}, {"末##末", TAG_SENTENCE_END}, {"未##串", TAG_LATIN},
      {"未##人", TAG_PERSON},         {"未##地", TAG_PLACE},        {"未##团", TAG_ORGANIZATION},
      {"未##时", TAG_TIME},           {"未##数", TAG_NUMERAL},      {"未##专", TAG_PROPER}};
  for (const auto& entry : kEntries) {
    int handle = core.Find(G(entry.first).c_str());
    // A word that is not found has a negative handle, so the test stops here before using it in
    // the tag table.
    ASSERT_GE(handle, 0) << entry.first;
    int n = 0;
    pos.GetPOS(handle, &n);
    // Each of these entries must carry exactly one tag record, which leaves the one-argument
    // GetPOS below a single tag to return.
    EXPECT_EQ(1, n) << entry.first;
    EXPECT_EQ(entry.second, pos.GetPOS(handle)) << entry.first;
  }
  for (const char* optional : {"“", "”", "‘", "’", "———", "一"}) EXPECT_GE(core.Find(G(optional).c_str()), 0) << optional;
  // The dictionary forms the atom stage gives ASCII marks are entries.
  for (const char* mark = ".,;:?!%(){+}[]/="; *mark; mark++) {
    // Room for one two-byte GBK character and its terminating zero. The array is cleared for each
    // mark, so nothing is left over from the one before.
    char form[3] = {0, 0, 0};
    ASSERT_TRUE(Delimiter2DictFormat(*mark, form)) << *mark;
    EXPECT_GE(core.Find(form), 0) << *mark;
  }
  // Every GB2312 hanzi is an entry of its own.
  for (int code : {0xB0A1, 0xD7F9, 0xD8A1, 0xF7FE}) EXPECT_GE(core.Find(code), 0) << std::hex << code;
  // Punctuation is split into the subtypes by character.
  struct Punct {
    const char* text;
    int tag;
  };
  for (const Punct& p : {Punct{"，", TAG_PUNCT_COMMA}, Punct{"。", TAG_PUNCT_FULL_STOP}, Punct{"”", TAG_PUNCT_CLOSE},
                         Punct{"％", TAG_PUNCT_PERCENT}, Punct{"：", TAG_PUNCT_COLON}, Punct{"——", TAG_PUNCT_DASH}}) {
    // A missing word and a wrong tag both show up here: the handle from Find goes straight into
    // the tag lookup, and the message names the character.
    EXPECT_EQ(p.tag, pos.GetPOS(core.Find(G(p.text).c_str()))) << p.text;
  }
}

TEST(DataDirectory, CharacterClassesFollowTheDesign) {
  CCharset charset;
  ASSERT_TRUE(charset.Load(DataFile("charset.type").c_str()));
  struct Case {
    const char* text;
    int cls;
  };
  // Look-alike characters may differ on purpose: the half-width 7 is in class 5 and the full-width
  // ０ in class 7, while the two forms of the dot share class 3. Hanzi used in numbers and dates
  // have classes of their own, with 日 and 号 together in 21. The last ones, 的, 镕 and ア, fall into
  // 14, the class of ordinary characters.
  for (const Case& c : {Case{"，", 1}, Case{"\"", 1}, Case{"^", 1}, Case{"。", 2}, Case{"？", 2}, Case{"!", 2},
                        Case{".", 3}, Case{"@", 3}, Case{"．", 3}, Case{"—", 4}, Case{"─", 4}, Case{"7", 5},
                        Case{"+", 5}, Case{"=", 5}, Case{"①", 6}, Case{"Ⅻ", 6}, Case{"０", 7}, Case{"a", 8},
                        Case{"Ｚ", 8}, Case{"α", 8}, Case{"一", 9}, Case{"〇", 9}, Case{"两", 9}, Case{"十", 10},
                        Case{"千", 10}, Case{"万", 11}, Case{"亿", 11}, Case{"岁", 12}, Case{"几", 13},
                        Case{"余", 15}, Case{"时", 16}, Case{"第", 17}, Case{"月", 18}, Case{"份", 19},
                        Case{"初", 20}, Case{"日", 21}, Case{"号", 21}, Case{"分", 22}, Case{"年", 23},
                        Case{"代", 24}, Case{"点", 25}, Case{"　", 28}, Case{" ", 28}, Case{"的", 14},
                        Case{"镕", 14}, Case{"ア", 14}}) {
    // ASCII bytes are the same in GBK, so only other text is converted. The cast is needed because
    // plain char may be signed: the first byte of a UTF-8 hanzi would then be negative, pass the
    // test for being below 0x80, and reach the lookup unconverted.
    std::string gbk = static_cast<unsigned char>(c.text[0]) < 0x80 ? std::string(c.text) : G(c.text);
    EXPECT_EQ(c.cls, charset.GetType(gbk.c_str())) << c.text;
  }
}

// The fixed ids of TagIds.h name what data/tags.tsv says, and the generated maps follow the table.
TEST(DataDirectory, TagTableMatchesTheCode) {
  CPOSmap map, first, pku;
  ASSERT_TRUE(map.Load(DataFile("TAVRO.map").c_str()));
  ASSERT_TRUE(first.Load(DataFile("TAVRO_First.map").c_str()));
  ASSERT_TRUE(pku.Load(DataFile("PKU.map").c_str()));
  const std::map<int, std::string> kNames = {
      {TAG_LINE_BREAK, "bl"}, {TAG_NUMERAL, "m"},   {TAG_DEFAULT, "nw"}, {TAG_PERSON, "nr"},   {TAG_PLACE, "ns"},
      {TAG_ORGANIZATION, "nt"}, {TAG_PROPER, "nz"}, {TAG_TIME, "t"},     {TAG_PUNCT, "w"},     {TAG_LATIN, "nx"},
      {TAG_URL, "url"},       {TAG_EMAIL, "email"}, {TAG_TELEPHONE, "tel"}, {TAG_ID_CARD, "idc"},
      {TAG_PREPOSITION, "p"}, {TAG_CONJUNCTION, "c"}, {TAG_NAME_PARTICLE, "np"}, {TAG_ABBREVIATION, "j"}};
  for (const auto& entry : kNames) {
    EXPECT_STREQ(entry.second.c_str(), map.GetPOS(static_cast<unsigned char>(entry.first))) << entry.first;
  }
  // The two tag sets differ over this range: TAVRO gives the punctuation subtypes names that begin
  // with w, whereas PKU folds them all into plain w.
  for (int id = TAG_PUNCT; id <= TAG_PUNCT_LAST; id++) {
    EXPECT_EQ('w', map.GetPOS(static_cast<unsigned char>(id))[0]) << id;
    EXPECT_STREQ("w", pku.GetPOS(static_cast<unsigned char>(id))) << id;
  }
  // Names whose first letter the code tests: nouns, verbs, adjectives, numerals keep a/n/m/v.
  EXPECT_EQ('n', map.GetPOS(TAG_DEFAULT)[0]);
  EXPECT_EQ('m', map.GetPOS(TAG_NUMERAL)[0]);
  // The plain noun must keep id 0, so reordering the tag table so that another tag comes first
  // breaks this.
  EXPECT_EQ(0, map.GetID("n"));
  EXPECT_EQ(TAG_PERSON_TRANSLIT, map.GetID("NRF"));
  // Every PKU 1998 tag of the corpus has an id; "w" is the default punctuation id.
  for (const char* tag : {"n", "v", "w", "u", "d", "vn", "m", "p", "nr", "a", "r", "ns", "c", "q", "t", "f", "j", "b",
                          "l", "ad", "i", "Ng", "s", "nz", "nt", "an", "y", "Vg", "z", "k", "vd", "Tg", "nx", "Ag",
                          "Dg", "o", "h", "e", "Rg", "Bg", "Mg", "Yg"}) {
    // GetID answers 255 for a name it does not know, which is why that value means failure here.
    EXPECT_NE(255, pku.GetID(tag)) << tag;
  }
  // Many ids carry the name w in the PKU map, so the lookup by name has to settle on the first of
  // them, the general punctuation id.
  EXPECT_EQ(TAG_PUNCT, pku.GetID("w"));
  // The morpheme ids carry one-character morpheme tags.
  for (int id : {TAG_MORPHEME_NOUN, TAG_MORPHEME_ADJ, TAG_MORPHEME_TIME, TAG_MORPHEME_ADVERB, TAG_MORPHEME_OTHER}) {
    // Compares the last letter of the name, as in Ng or Vg of the PKU list. The name must not be
    // empty, or the index of length minus one would wrap around.
    EXPECT_EQ('g', map.GetPOS(static_cast<unsigned char>(id))[std::strlen(map.GetPOS(static_cast<unsigned char>(id))) - 1]) << id;
  }
}
