// The organisation stage of the road: role runs of organisation and place names become one word,
// over small role tables made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Globals.h"
#include "lexicon/ContextStat.h"
#include "lexicon/POS.h"
#include "lexicon/TagIds.h"
#include "segmenter/LineRoad.h"

namespace {

// Word handles of the tables: the markers, then words with their roles.
enum Word { BOS = 0, EOS, CHINA, PEOPLE, BANK, HONGKONG, REGION, TODAY, SAYS, GOVERNMENT, kWords, UNSEEN = kWords,
            NEWBANK, NEWDAY, kAllWords };

struct Tables {
  CPOS roles;
  CContextStat ctx;
};

void BuildTables(Tables& t) {
  const struct {
    int handle, role, freq;
  } records[] = {
      {BOS, ORG_ROLE_BOS, 10},       {EOS, ORG_ROLE_EOS, 10},          {CHINA, ORG_ROLE_FIRST, 20},
      {CHINA, ORG_ROLE_OTHER, 20},   {PEOPLE, ORG_ROLE_MIDDLE, 10},    {PEOPLE, ORG_ROLE_OTHER, 10},
      {BANK, ORG_ROLE_LAST, 30},     {BANK, ORG_ROLE_OTHER, 5},        {HONGKONG, PLACE_ROLE_FIRST, 10},
      {HONGKONG, ORG_ROLE_OTHER, 10}, {REGION, PLACE_ROLE_LAST, 10},   {TODAY, ORG_ROLE_OTHER, 50},
      {SAYS, ORG_ROLE_OTHER, 50},    {GOVERNMENT, ORG_ROLE_LAST, 5}, {GOVERNMENT, ORG_ROLE_OTHER, 40},
  };
  std::vector<POS_elem> v;
  for (const auto& r : records) {
    POS_elem e;
    e.handle = r.handle;
    e.POS_id = static_cast<unsigned char>(r.role);
    e.freq = r.freq;
    v.push_back(e);
  }
  t.roles.Import(v, kWords);
  t.ctx.SetSymbol(static_cast<unsigned char>(ORG_ROLE_OTHER + 1));
  const int pairs[][3] = {
      {ORG_ROLE_BOS, ORG_ROLE_OTHER, 50},    {ORG_ROLE_BOS, ORG_ROLE_FIRST, 10},
      {ORG_ROLE_BOS, PLACE_ROLE_FIRST, 5},   {ORG_ROLE_OTHER, ORG_ROLE_OTHER, 100},
      {ORG_ROLE_OTHER, ORG_ROLE_FIRST, 10},  {ORG_ROLE_OTHER, ORG_ROLE_EOS, 30},
      {ORG_ROLE_FIRST, ORG_ROLE_MIDDLE, 10}, {ORG_ROLE_FIRST, ORG_ROLE_LAST, 10},
      {ORG_ROLE_MIDDLE, ORG_ROLE_LAST, 10},  {ORG_ROLE_LAST, ORG_ROLE_OTHER, 20},
      {PLACE_ROLE_FIRST, PLACE_ROLE_LAST, 5}, {PLACE_ROLE_LAST, ORG_ROLE_OTHER, 5},
  };
  for (const auto& p : pairs) t.ctx.Add(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]), p[2]);
}

// A path of the given words, each two bytes long, the markers empty.
std::vector<word_t> Path(const std::vector<int>& vecHandles) {
  std::vector<word_t> v;
  int pos = 0;
  for (const int h : vecHandles) {
    word_t w;
    w.handle = h;
    w.type = h == BOS ? ATOM_SENT_BEGIN : h == EOS ? ATOM_SENT_END : 14;
    w.start = pos;
    pos += h == BOS || h == EOS ? 0 : 2;
    w.end = pos;
    v.push_back(w);
  }
  return v;
}

class OrgJoinerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saveNt = gUnknown_nt_ID;
    saveNs = gUnknown_ns_ID;
    gUnknown_nt_ID = 100;
    gUnknown_ns_ID = 101;
    BuildTables(t);
  }
  void TearDown() override {
    gUnknown_nt_ID = saveNt;
    gUnknown_ns_ID = saveNs;
  }
  Tables t;
  int saveNt = -1, saveNs = -1;
};

TEST_F(OrgJoinerTest, RoleRunsBecomeOneNameWord) {
  COrgJoiner joiner(&t.roles, &t.ctx, 50);
  struct Case {
    const char* sName;
    std::vector<int> path;
    // Per word of the result: its start, end, type and tag (255: as it was).
    std::vector<std::vector<int>> words;
  };
  const Case cases[] = {
      {"organisation of three words",
       {BOS, TODAY, CHINA, PEOPLE, BANK, SAYS, EOS},
       {{0, 0, ATOM_SENT_BEGIN, 255},
        {0, 2, 14, 255},
        {2, 8, ATOM_ORGANIZATION, TAG_ORGANIZATION},
        {8, 10, 14, 255},
        {10, 10, ATOM_SENT_END, 255}}},
      {"place of two words", {BOS, HONGKONG, REGION, EOS},
       {{0, 0, ATOM_SENT_BEGIN, 255}, {0, 4, ATOM_PLACE, TAG_PLACE}, {4, 4, ATOM_SENT_END, 255}}},
      {"a word without records may start a name", {BOS, TODAY, UNSEEN, BANK, SAYS, EOS},
       {{0, 0, ATOM_SENT_BEGIN, 255},
        {0, 2, 14, 255},
        {2, 6, ATOM_ORGANIZATION, TAG_ORGANIZATION},
        {6, 8, 14, 255},
        {8, 8, ATOM_SENT_END, 255}}},
      {"no word ends a name: unchanged", {BOS, CHINA, PEOPLE, SAYS, EOS},
       {{0, 0, ATOM_SENT_BEGIN, 255}, {0, 2, 14, 255}, {2, 4, 14, 255}, {4, 6, 14, 255}, {6, 6, ATOM_SENT_END, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    std::vector<word_t> v = Path(c.path);
    int n = static_cast<int>(v.size());
    const int nJoined = joiner.Join(v.data(), n);
    ASSERT_EQ(static_cast<size_t>(n), c.words.size());
    int nNames = 0;
    for (int i = 0; i < n; ++i) {
      const std::vector<int>& e = c.words[static_cast<size_t>(i)];
      EXPECT_EQ(v[static_cast<size_t>(i)].start, e[0]) << i;
      EXPECT_EQ(v[static_cast<size_t>(i)].end, e[1]) << i;
      EXPECT_EQ(v[static_cast<size_t>(i)].type, e[2]) << i;
      EXPECT_EQ(v[static_cast<size_t>(i)].POS_id, e[3]) << i;
      if (e[2] == ATOM_ORGANIZATION) {
        EXPECT_EQ(v[static_cast<size_t>(i)].handle, gUnknown_nt_ID);
      }
      if (e[2] == ATOM_PLACE) {
        EXPECT_EQ(v[static_cast<size_t>(i)].handle, gUnknown_ns_ID);
      }
      nNames += e[2] == ATOM_ORGANIZATION || e[2] == ATOM_PLACE;
    }
    EXPECT_EQ(nJoined, nNames);
  }
}

// Tagged words: a place before an organisation joins it (美国 国务院), a run of places joins whole;
// other neighbours stay apart.
TEST_F(OrgJoinerTest, PlacesBeforeAnOrganisationJoinIt) {
  constexpr int kOther = 10;  // any other tag
  struct Case {
    const char* sName;
    std::vector<int> tags;                  // per word between the markers, each two bytes long
    std::vector<std::vector<int>> words;    // the result between the markers: start, end, tag
  };
  const Case cases[] = {
      {"place, organisation", {TAG_PLACE, TAG_ORGANIZATION, kOther}, {{0, 4, TAG_ORGANIZATION}, {4, 6, kOther}}},
      {"two places, organisation", {kOther, TAG_PLACE, TAG_PLACE, TAG_ORGANIZATION},
       {{0, 2, kOther}, {2, 8, TAG_ORGANIZATION}}},
      {"organisation, place", {TAG_ORGANIZATION, TAG_PLACE}, {{0, 2, TAG_ORGANIZATION}, {2, 4, TAG_PLACE}}},
      {"a word between", {TAG_PLACE, kOther, TAG_ORGANIZATION},
       {{0, 2, TAG_PLACE}, {2, 4, kOther}, {4, 6, TAG_ORGANIZATION}}},
      {"places alone", {TAG_PLACE, TAG_PLACE}, {{0, 2, TAG_PLACE}, {2, 4, TAG_PLACE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    std::vector<int> vecHandles = {BOS};
    for (size_t i = 0; i < c.tags.size(); ++i) vecHandles.push_back(TODAY);
    vecHandles.push_back(EOS);
    std::vector<word_t> v = Path(vecHandles);
    for (size_t i = 0; i < c.tags.size(); ++i) v[i + 1].POS_id = static_cast<unsigned char>(c.tags[i]);
    int n = static_cast<int>(v.size());
    const int nJoined = JoinPlacesBeforeOrganizations(v.data(), n);
    ASSERT_EQ(static_cast<size_t>(n), c.words.size() + 2);
    EXPECT_EQ(v.front().type, ATOM_SENT_BEGIN);
    EXPECT_EQ(v[static_cast<size_t>(n - 1)].type, ATOM_SENT_END);
    EXPECT_EQ(nJoined, static_cast<int>(c.tags.size() - c.words.size()));
    for (size_t i = 0; i < c.words.size(); ++i) {
      const word_t& w = v[i + 1];
      EXPECT_EQ(w.start, c.words[i][0]) << i;
      EXPECT_EQ(w.end, c.words[i][1]) << i;
      EXPECT_EQ(w.POS_id, c.words[i][2]) << i;
      if (w.end - w.start > 2) {
        EXPECT_EQ(w.type, ATOM_ORGANIZATION) << i;
        EXPECT_EQ(w.handle, gUnknown_nt_ID) << i;
      }
    }
  }
}

// Tagged words through JoinTagged: the words between the markers (handles and tags, each two
// bytes long) against the expected result between the markers (start, end, tag); joined names
// have the name types and handles.
void ExpectJoinedTagged(const COrgJoiner& joiner, const std::vector<int>& vecWords, const std::vector<int>& vecTags,
                        const std::vector<std::vector<int>>& vecExpected) {
  std::vector<int> vecHandles = {BOS};
  vecHandles.insert(vecHandles.end(), vecWords.begin(), vecWords.end());
  vecHandles.push_back(EOS);
  std::vector<word_t> v = Path(vecHandles);
  for (size_t i = 0; i < vecTags.size(); ++i) v[i + 1].POS_id = static_cast<unsigned char>(vecTags[i]);
  int n = static_cast<int>(v.size());
  joiner.JoinTagged(v.data(), n);
  ASSERT_EQ(static_cast<size_t>(n), vecExpected.size() + 2);
  for (size_t i = 0; i < vecExpected.size(); ++i) {
    const word_t& w = v[i + 1];
    EXPECT_EQ(w.start, vecExpected[i][0]) << i;
    EXPECT_EQ(w.end, vecExpected[i][1]) << i;
    EXPECT_EQ(w.POS_id, vecExpected[i][2]) << i;
    if (w.POS_id == TAG_ORGANIZATION) {
      EXPECT_EQ(w.type, ATOM_ORGANIZATION) << i;
      EXPECT_EQ(w.handle, gUnknown_nt_ID) << i;
    }
    if (w.POS_id == TAG_PLACE && w.end - w.start > 2) {
      EXPECT_EQ(w.type, ATOM_PLACE) << i;
      EXPECT_EQ(w.handle, gUnknown_ns_ID) << i;
    }
  }
}

// Tagged words: a place and a word that ends organisation names in a tenth of its records or more
// (银行 here: 30 of its 35 records; 政府: 5 of 45), directly or after up to three nouns, become one organisation; a place and a word that ends
// place names (行政区 here) one place.
TEST_F(OrgJoinerTest, PlaceAndNameEndJoin) {
  COrgJoiner joiner(&t.roles, &t.ctx, 50);
  constexpr int kNoun = 0, kVerb = 2;
  struct Case {
    const char* sName;
    std::vector<int> handles, tags;  // the words between the markers, each two bytes long
    std::vector<std::vector<int>> words;  // the result between the markers: start, end, tag
  };
  const Case cases[] = {
      {"place, head", {HONGKONG, BANK, SAYS}, {TAG_PLACE, kNoun, kVerb}, {{0, 4, TAG_ORGANIZATION}, {4, 6, kVerb}}},
      {"place, noun, head", {HONGKONG, PEOPLE, BANK}, {TAG_PLACE, kNoun, kNoun}, {{0, 6, TAG_ORGANIZATION}}},
      {"place, three nouns, head", {HONGKONG, PEOPLE, TODAY, PEOPLE, BANK}, {TAG_PLACE, kNoun, kNoun, kNoun, kNoun},
       {{0, 10, TAG_ORGANIZATION}}},
      {"place, four nouns, head", {HONGKONG, PEOPLE, TODAY, PEOPLE, TODAY, BANK},
       {TAG_PLACE, kNoun, kNoun, kNoun, kNoun, kNoun},
       {{0, 2, TAG_PLACE}, {2, 4, kNoun}, {4, 6, kNoun}, {6, 8, kNoun}, {8, 10, kNoun}, {10, 12, kNoun}}},
      {"place, a word ending an eighth of its names", {HONGKONG, GOVERNMENT}, {TAG_PLACE, kNoun},
       {{0, 4, TAG_ORGANIZATION}}},
      {"place, verb, head", {HONGKONG, SAYS, BANK}, {TAG_PLACE, kVerb, kNoun},
       {{0, 2, TAG_PLACE}, {2, 4, kVerb}, {4, 6, kNoun}}},
      {"no place", {TODAY, BANK}, {kNoun, kNoun}, {{0, 2, kNoun}, {2, 4, kNoun}}},
      {"place, word that ends places", {HONGKONG, REGION}, {TAG_PLACE, kNoun}, {{0, 4, TAG_PLACE}}},
      {"no place before the word that ends places", {TODAY, REGION}, {kNoun, kNoun}, {{0, 2, kNoun}, {2, 4, kNoun}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    ExpectJoinedTagged(joiner, c.handles, c.tags, c.words);
  }
}

// Tagged words with the last characters of the words: a word without role records whose last
// character ends the organisation names of the words ending in it (行 of 银行 here, 30 of 85
// records) ends an organisation after a place, like a word whose own records say so; a word whose
// last character ends none, or one the role records show often, does not.
TEST_F(OrgJoinerTest, RarelySeenWordEndsAnOrganisationByItsLastCharacter) {
  constexpr int kBank = 7, kDay = 8;  // last-character ids
  std::vector<int> vecLastChars(kAllWords, -1);
  vecLastChars[BANK] = kBank;
  vecLastChars[SAYS] = kBank;
  vecLastChars[NEWBANK] = kBank;
  vecLastChars[TODAY] = kDay;
  vecLastChars[NEWDAY] = kDay;
  const COrgJoiner joiner(&t.roles, &t.ctx, 50, &vecLastChars);
  const COrgJoiner without(&t.roles, &t.ctx, 50);
  constexpr int kNoun = 0;
  struct Case {
    const char* sName;
    const COrgJoiner* joiner;
    std::vector<int> handles, tags;       // the words between the markers, each two bytes long
    std::vector<std::vector<int>> words;  // the result between the markers: start, end, tag
  };
  const Case cases[] = {
      {"unseen word, organisation-ending character", &joiner, {HONGKONG, NEWBANK}, {TAG_PLACE, kNoun},
       {{0, 4, TAG_ORGANIZATION}}},
      {"the same after a noun", &joiner, {HONGKONG, PEOPLE, NEWBANK}, {TAG_PLACE, kNoun, kNoun},
       {{0, 6, TAG_ORGANIZATION}}},
      {"tagged a place itself", &joiner, {HONGKONG, NEWBANK}, {TAG_PLACE, TAG_PLACE},
       {{0, 2, TAG_PLACE}, {2, 4, TAG_PLACE}}},
      {"no place before it", &joiner, {TODAY, NEWBANK}, {kNoun, kNoun}, {{0, 2, kNoun}, {2, 4, kNoun}}},
      {"a character that ends no organisation", &joiner, {HONGKONG, NEWDAY}, {TAG_PLACE, kNoun},
       {{0, 2, TAG_PLACE}, {2, 4, kNoun}}},
      {"a word seen often", &joiner, {HONGKONG, SAYS}, {TAG_PLACE, kNoun}, {{0, 2, TAG_PLACE}, {2, 4, kNoun}}},
      {"without the last characters", &without, {HONGKONG, NEWBANK}, {TAG_PLACE, kNoun},
       {{0, 2, TAG_PLACE}, {2, 4, kNoun}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    ExpectJoinedTagged(*c.joiner, c.handles, c.tags, c.words);
  }
}

}  // namespace
