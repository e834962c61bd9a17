// A user-word overlay answers the user-dictionary lookups of its own thread as a trie that holds
// the dictionary's words and the overlay's (added as "word n" when absent) would, and leaves the
// dictionary and other threads alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ProcessorTestUtil.h"
#include "TestUtil.h"
#include "dict/Trie.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/UserDictAccess.h"

using testutil::G;

namespace {

struct Lookup {
  int nLen;
  std::string sPOS;
  bool operator==(const Lookup& o) const { return nLen == o.nLen && sPOS == o.sPOS; }
};

Lookup Look(const std::string& sLine) {
  DictMatch match;
  DictMaxWords(sLine.c_str(), match);
  return Lookup{match.nUserLen, match.sUserPOS};
}

// The lookups of a trie that holds both word sets.
Lookup Union(const std::vector<std::string>& vecShared, const std::vector<std::string>& vecOverlay,
             const std::string& sLine) {
  CTrie trie;
  for (const std::string& s : vecShared) trie.AddTrie(s.c_str(), false);
  for (const std::string& s : vecOverlay) {
    if (trie.Find(s.c_str()) < 0) trie.AddTrie((s + " n").c_str(), false);
  }
  int nHandle = -1;
  char sPOS[40] = "";
  const int n = trie.GetMaxWord(sLine.c_str(), &nHandle, sPOS, sizeof sPOS);
  return Lookup{n > 0 ? n : 0, sPOS};
}

TEST(UserWordOverlay, LookupsAnswerAsTheDictionaryWithTheWordsAdded) {
  const std::vector<std::string> vecShared = {G("大学 vx"), G("北京大学 nt"), "usa ns"};
  // 啊, 馈 and 小 (B0A1, C0A1, D0A1) share the bucket of their first codes.
  const std::vector<std::string> vecOverlay = {G("大学生"), G("大学"), G("北京"), "USA", "Usa", G("学生"), "x\x81",
                                               G("小学生"), G("馈赠"), G("啊呀"), G("小学")};
  const std::vector<std::string> vecLines = {G("大学生们"), G("大学里"),   G("北京大学的"), G("北京人"), "USAF",
                                             "usa",         G("学生会"), G("学"),        "",          "x\x81\x40",
                                             "x\x81",      G("小学生们"), G("小学里"), G("馈赠品"), G("啊呀"),
                                             G("馈"),       G("小")};
  proctest::UserDictScope scope;
  g_pUserDict = new CTrie();
  for (const std::string& s : vecShared) g_pUserDict->AddTrie(s.c_str(), false);
  const int nBound = g_pUserDict->GetLowerBound();
  {
    UserWordOverlay overlay(std::vector<std::string_view>(vecOverlay.begin(), vecOverlay.end()));
    EXPECT_TRUE(FieldOrUserDictExists());
    EXPECT_EQ(LineDictsInUse(), LineDicts::kShared);
    for (const std::string& sLine : vecLines) {
      const Lookup got = Look(sLine);
      const Lookup want = Union(vecShared, vecOverlay, sLine);
      EXPECT_EQ(got.nLen, want.nLen) << sLine;
      EXPECT_EQ(got.sPOS, want.sPOS) << sLine;
      // The quick test never turns away a place where a word starts.
      int nIndex = -1;
      if (overlay.MaxWord(sLine.c_str(), &nIndex) > 0) EXPECT_TRUE(overlay.MayStart(sLine.c_str())) << sLine;
    }
    // The same words given as their codes answer alike, place for place.
    std::vector<unsigned int> vecCodes;
    std::vector<size_t> vecLens;
    for (const std::string& s : vecOverlay) vecLens.push_back(UserWordOverlay::AppendWordCodes(s, vecCodes));
    std::vector<UserWordOverlay::Codes> vecWords;
    size_t nBegin = 0;
    for (const size_t nLen : vecLens) {
      if (nLen > 0) vecWords.push_back(UserWordOverlay::Codes{vecCodes.data() + nBegin, static_cast<unsigned>(nLen)});
      nBegin += nLen;
    }
    {
      const UserWordOverlay* pOuter = UserWordOverlay::Current();
      UserWordOverlay byCodes(vecWords);
      EXPECT_EQ(UserWordOverlay::Current(), &byCodes);
      for (const std::string& sLine : vecLines) {
        int nIndex = -1, nCodesIndex = -1;
        EXPECT_EQ(overlay.MaxWord(sLine.c_str(), &nIndex), byCodes.MaxWord(sLine.c_str(), &nCodesIndex)) << sLine;
        EXPECT_EQ(nIndex, nCodesIndex) << sLine;
      }
      EXPECT_EQ(pOuter, &overlay);
    }
    EXPECT_EQ(UserWordOverlay::Current(), &overlay);
    EXPECT_FALSE(overlay.MayStart("zzz"));
    EXPECT_FALSE(overlay.MayStart(""));
    // Another thread sees the dictionary alone.
    Lookup other{-1, ""};
    std::thread([&] { other = Look(G("大学生们")); }).join();
    EXPECT_EQ(other.nLen, 4);
    EXPECT_EQ(other.sPOS, "vx");
  }
  // The dictionary is as it was, and the overlay is gone with its scope.
  EXPECT_EQ(g_pUserDict->GetLowerBound(), nBound);
  EXPECT_LT(g_pUserDict->Find(G("学生").c_str()), 0);
  EXPECT_EQ(Look(G("大学生们")).nLen, 4);
}

// A word's codes are those of its first blank-separated token, letters in lower case, one code a
// two-byte character (a high byte at the end stands alone); none for an empty word or one the
// user dictionary would not take (1022 bytes or more).
TEST(UserWordOverlay, WordCodesAsTheTrieKeysThem) {
  const std::string sXue = G("学");
  const unsigned int nXue = static_cast<unsigned char>(sXue[0]) * 256u + static_cast<unsigned char>(sXue[1]);
  const std::pair<std::string, std::vector<unsigned int>> cases[] = {
      {"USa", {'u', 's', 'a'}},
      {" \tUSa n", {'u', 's', 'a'}},
      {G("学") + "x", {nXue, 'x'}},
      {"x\x81", {'x', 0x81}},
      {"", {}},
      {"   ", {}},
      {std::string(1021, 'a'), std::vector<unsigned int>(1021, 'a')},
      {std::string(1022, 'a'), {}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned int> vecCodes = {7};  // codes are appended
    const size_t n = UserWordOverlay::AppendWordCodes(c.first, vecCodes);
    EXPECT_EQ(n, c.second.size()) << c.first.size();
    EXPECT_EQ(std::vector<unsigned int>(vecCodes.begin() + 1, vecCodes.end()), c.second) << c.first.size();
  }
}

TEST(UserWordOverlay, StandsInForAMissingDictionary) {
  proctest::UserDictScope scope;  // no user dictionary
  EXPECT_EQ(Look(G("学生会")).nLen, 0);
  EXPECT_EQ(LineDictsInUse(), LineDicts::kNone);
  const std::string sWord = G("学生");
  UserWordOverlay overlay({sWord});
  EXPECT_TRUE(FieldOrUserDictExists());
  EXPECT_EQ(Look(G("学生会")), (Lookup{4, "n"}));
  // The lookup of a line that the overlay alone serves answers as the full lookup, field by field.
  for (const std::string& sLine : {G("学生会"), G("学"), G("大学生"), std::string("x"), std::string("")}) {
    DictMatch full, alone;
    DictMaxWords(sLine.c_str(), full);
    OverlayMaxWords(overlay, sLine.c_str(), alone);
    EXPECT_EQ(full.nFieldLen, alone.nFieldLen) << sLine;
    EXPECT_EQ(full.hField, alone.hField) << sLine;
    EXPECT_EQ(full.bFieldBlank, alone.bFieldBlank) << sLine;
    EXPECT_STREQ(full.sFieldPOS, alone.sFieldPOS) << sLine;
    EXPECT_EQ(full.nUserLen, alone.nUserLen) << sLine;
    EXPECT_EQ(full.hUser, alone.hUser) << sLine;
    EXPECT_STREQ(full.sUserPOS, alone.sUserPOS) << sLine;
  }
  EXPECT_EQ(LineDictsInUse(), LineDicts::kOverlayOnly);
  EXPECT_EQ(g_pUserDict, nullptr);
}

}  // namespace
