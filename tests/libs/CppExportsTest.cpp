// The functions behind the calls that the similarity and emotion-count libraries export for
// clients, loaded with dlopen and called through the pointers dlsym gives, as a client that
// resolves them at run time does. The C++ ones are found by their C++ names only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "../../src/analysis/KeyWordRecords.h"
#include "LibHarness.h"
#include "Parisol.h"
#include "QVSentimentAnalysis.h"
#include "TestUtil.h"

namespace {

using libtest::CSharedLib;

std::unique_ptr<CSharedLib> Open(const char* sName) {
  std::unique_ptr<CSharedLib> lib;
  EXPECT_TRUE(libtest::Load(sName, lib));
  return lib;
}

TEST(CppExports, CmpHandleOrdersKeywordRecordsById) {
  auto lib = Open("Parisol");
  ASSERT_TRUE(lib && lib->Loaded());
  EXPECT_EQ(lib->Symbol("cmp_handle"), nullptr) << "C++ linkage: no C name";
  auto cmp = lib->Fn<bool (*)(const _tWordAV&, const _tWordAV&)>("_Z10cmp_handleRK8_tWordAVS1_");
  ASSERT_NE(cmp, nullptr);
  _tWordAV a, b;
  a.pos_id = 3;
  b.pos_id = 7;
  a.weight = 100;  // the weight plays no part
  EXPECT_TRUE(cmp(a, b));
  EXPECT_FALSE(cmp(b, a));
  EXPECT_FALSE(cmp(a, a));
}

// The emotion tables: stKey is built and compared through the exported constructors and ordering
// (the Itanium C++ ABI passes the object as the first argument); the maps are filled and counted
// by the library's QVAM_InitMap and StatSMap.
class EmotionTables : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = Open("QVSentimentAnalysis");
    ASSERT_TRUE(lib_ && lib_->Loaded());
    init_ = lib_->Fn<InitMapFn>("_Z12QVAM_InitMapRSt3mapI5stKeyiSt4lessIS0_ESaISt4pairIKS0_iEEERS_IiiS1_IiESaIS3_IKiiEEE");
    stat_ = lib_->Fn<StatFn>("_Z8StatSMapRSt3mapI5stKeyiSt4lessIS0_ESaISt4pairIKS0_iEEEPKc");
    ASSERT_NE(init_, nullptr);
    ASSERT_NE(stat_, nullptr);
    for (const char* name : {"QVAM_InitMap", "StatSMap"}) EXPECT_EQ(lib_->Symbol(name), nullptr) << name;
  }
  // Count per tag after StatSMap over a tagged text.
  std::map<std::string, int> Counts(const char* sTagged) {
    SentimentMap tags;
    CompuMap categories;
    init_(tags, categories);
    stat_(tags, sTagged);
    std::map<std::string, int> counts;
    for (const auto& entry : tags) counts[entry.first.Key] = entry.first.nCount;
    return counts;
  }
  using InitMapFn = void (*)(SentimentMap&, CompuMap&);
  using StatFn = void (*)(SentimentMap&, const char*);
  std::unique_ptr<CSharedLib> lib_;
  InitMapFn init_ = nullptr;
  StatFn stat_ = nullptr;
};

TEST_F(EmotionTables, InitMapFillsBothTables) {
  SentimentMap tags;
  CompuMap categories;
  init_(tags, categories);
  ASSERT_EQ(tags.size(), 21u);
  ASSERT_EQ(categories.size(), 7u);
  const std::map<std::string, int> expected = {
      {"PA", 0}, {"PE", 0}, {"PD", 1}, {"PH", 1}, {"PG", 1}, {"PB", 1}, {"PK", 1}, {"NA", 2}, {"NB", 3}, {"NJ", 3}, {"NH", 3},
      {"PF", 3}, {"NI", 4}, {"NC", 4}, {"NG", 4}, {"NE", 5}, {"ND", 5}, {"NN", 5}, {"NK", 5}, {"NL", 5}, {"PC", 6}};
  std::string previous;
  for (const auto& entry : tags) {
    EXPECT_LT(previous, entry.first.Key) << "ordered by the tag, in byte order";
    previous = entry.first.Key;
    EXPECT_EQ(entry.first.nCount, 0);
    EXPECT_EQ(expected.at(entry.first.Key), entry.second) << entry.first.Key;
  }
  int c = 0;
  for (const auto& entry : categories) {
    EXPECT_EQ(entry.first, c++);
    EXPECT_EQ(entry.second, 0);
  }
  // A second fill leaves the entries as they are.
  tags.begin()->first.nCount = 5;
  init_(tags, categories);
  EXPECT_EQ(tags.size(), 21u);
  EXPECT_EQ(tags.begin()->first.nCount, 5);
}

TEST_F(EmotionTables, StatSMapCountsByTheFirstTwoLettersOfEachTag) {
  struct Case {
    const char* sName;
    const char* sTagged;
    std::map<std::string, int> nonzero;
  };
  const std::vector<Case> cases = {
      {"two PA and a PE", "开心/PA  高兴/PA  安心/PE  ", {{"PA", 2}, {"PE", 1}}},
      {"a longer tag counts by its first two letters", "哭泣/NBx  ", {{"NB", 1}}},
      {"lower-case and one-letter tags do not count", "玩耍/pa  好/a  的/u  ", {}},
      {"the first word counts", "愤怒/NA  的/u  群众/n  ", {{"NA", 1}}},
      {"a slash inside a word starts no tag", "1/2/m  http://a.com/NA/x  ", {}},
      {"null counts nothing", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    for (const auto& entry : Counts(c.sTagged)) {
      const auto it = c.nonzero.find(entry.first);
      EXPECT_EQ(entry.second, it == c.nonzero.end() ? 0 : it->second) << entry.first;
    }
  }
}

TEST_F(EmotionTables, StKeyConstructorsAndOrdering) {
  using DefaultCtor = void (*)(stKey*);
  using StringCtor = void (*)(stKey*, const std::string&);
  using Less = bool (*)(const stKey*, const stKey*);
  auto makeEmpty = lib_->Fn<DefaultCtor>("_ZN5stKeyC1Ev");
  auto makeTag = lib_->Fn<StringCtor>("_ZN5stKeyC1ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
  auto less = lib_->Fn<Less>("_ZNK5stKeyltERKS_");
  ASSERT_NE(makeEmpty, nullptr);
  ASSERT_NE(makeTag, nullptr);
  ASSERT_NE(less, nullptr);
  EXPECT_NE(lib_->Symbol("_ZN5stKeyC2Ev"), nullptr);
  alignas(stKey) unsigned char raw[3][sizeof(stKey)];
  auto* empty = reinterpret_cast<stKey*>(raw[0]);
  auto* na = reinterpret_cast<stKey*>(raw[1]);
  auto* pa = reinterpret_cast<stKey*>(raw[2]);
  std::memset(raw, 0x5a, sizeof raw);
  makeEmpty(empty);
  makeTag(na, "NA");
  makeTag(pa, "PA");
  EXPECT_EQ(empty->Key, "");
  EXPECT_EQ(empty->nCount, 0);
  EXPECT_EQ(na->Key, "NA");
  EXPECT_EQ(na->nCount, 0);
  na->nCount = 9;  // the count is no part of the order
  EXPECT_TRUE(less(na, pa));
  EXPECT_FALSE(less(pa, na));
  EXPECT_FALSE(less(na, na));
  EXPECT_TRUE(less(empty, na));
  for (stKey* k : {empty, na, pa}) k->~stKey();
}

TEST(CppExports, IsFileExistAndChange) {
  auto lib = Open("QVSentimentAnalysis");
  ASSERT_TRUE(lib && lib->Loaded());
  auto isFileExist = lib->Fn<bool (*)(int)>("IsFileExist");
  auto change = lib->Fn<void (*)(char*)>("change");
  ASSERT_NE(isFileExist, nullptr);
  ASSERT_NE(change, nullptr);
  // The test runs in a folder of its own.
  for (int encode : {0, 1, 2, -1}) EXPECT_FALSE(isFileExist(encode)) << encode;
  ASSERT_TRUE(testutil::WriteFile("userdict.txt", "x\n"));
  EXPECT_TRUE(isFileExist(0));
  EXPECT_FALSE(isFileExist(1));
  ASSERT_TRUE(testutil::WriteFile("userdictutf8.txt", "x\n"));
  EXPECT_TRUE(isFileExist(1));
  EXPECT_FALSE(isFileExist(2)) << "encoding 2 gives false whatever files exist";

  char text[] = "pa NBx abc-Zz \xC4\xE3\xBA\xC3 \xE4\xBD\xA0 z";
  change(text);
  EXPECT_STREQ(text, "PA NBX ABC-ZZ \xC4\xE3\xBA\xC3 \xE4\xBD\xA0 Z");
  change(nullptr);  // nothing
}

}  // namespace
