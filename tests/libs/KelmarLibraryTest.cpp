// The keyword library as a client sees it: loaded with dlopen, started on the build's data,
// every export called on real news text in GBK, UTF-8 and with detection, stopped.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "Kelmar.h"
#include "LibHarness.h"
#include "TestUtil.h"

namespace {

using libtest::EncodingCase;

// The library's exports, resolved by name.
struct KelmarApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, Kelmar_Init);
  LIBTEST_FN(Exit, Kelmar_Exit);
  LIBTEST_FN(GetLastErrorMsg, Kelmar_GetLastErrorMsg);
  LIBTEST_FN(GetKeyWords, Kelmar_GetKeyWords);
  LIBTEST_FN(GetFileKeyWords, Kelmar_GetFileKeyWords);
  LIBTEST_FN(ImportKeyBlackList, Kelmar_ImportKeyBlackList);
  LIBTEST_FN(ImportUserDict, Kelmar_ImportUserDict);
  LIBTEST_FN(AddUserWord, Kelmar_AddUserWord);
  LIBTEST_FN(CleanUserWord, Kelmar_CleanUserWord);
  LIBTEST_FN(SaveTheUsrDic, Kelmar_SaveTheUsrDic);
  LIBTEST_FN(DelUsrWord, Kelmar_DelUsrWord);
  // The five batch calls form a sequence: start, add documents from memory or files, complete,
  // then fetch the result.
  LIBTEST_FN(BatchStart, Kelmar_Batch_Start);
  LIBTEST_FN(BatchAddFile, Kelmar_Batch_AddFile);
  LIBTEST_FN(BatchAddMem, Kelmar_Batch_AddMem);
  LIBTEST_FN(BatchComplete, Kelmar_Batch_Complete);
  LIBTEST_FN(BatchGetResult, Kelmar_Batch_GetResult);
};

// Tells whether the reader accepts the text; the parsed value is thrown away. An empty string does
// not parse, so a call that answers nothing cannot pass for valid JSON.
bool ParsesAsJson(const std::string& s) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  return reader->parse(s.data(), s.data() + s.size(), &value, &errors);
}

class KelmarLibrary : public ::testing::TestWithParam<EncodingCase> {};

// The steps share one started library and build on each other: a blacklist set in one step still
// applies in the next, so their order matters.
TEST_P(KelmarLibrary, EveryExportOnNewsText) {
  const EncodingCase& c = GetParam();
  libtest::Client<KelmarApi> kelmar;
  ASSERT_TRUE(kelmar.Open("Kelmar"));
  const KelmarApi& api = *kelmar;
  auto enc = [&](const std::string& utf8) { return libtest::InEncoding(utf8, c); };
  auto ans = [&](const std::string& utf8) { return libtest::InAnswerEncoding(utf8, c); };
  auto valid = [&](const std::string& s) { return libtest::IsValidAnswer(s, c); };

  ASSERT_EQ(api.Init(libtest::StartDir().c_str(), c.nEncode, nullptr), 1) << api.GetLastErrorMsg();
  const std::string text = enc(libtest::NewsUtf8());

  // Copied into a string because it is compared with the answer of a later call, the one that
  // reads the same text from a file.
  const std::string keywords = api.GetKeyWords(text.c_str(), 10, 0);
  EXPECT_TRUE(valid(keywords)) << keywords;
  size_t found = 0;
  // Each comparison adds 0 or 1, so found is the number of known news words among the ten
  // keywords. Two are enough, which leaves room for changes in the ranking.
  for (const std::string& w : libtest::NewsWordsUtf8()) found += keywords.find(ans(w)) != std::string::npos;
  EXPECT_GE(found, 2u) << keywords;
  EXPECT_TRUE(ParsesAsJson(api.GetKeyWords(text.c_str(), 10, 1)));

  ASSERT_TRUE(testutil::WriteFile("news.txt", text));
  EXPECT_EQ(std::string(api.GetFileKeyWords("news.txt", 10, 0)), keywords);

  // A blacklisted word is never a keyword.
  ASSERT_TRUE(testutil::WriteFile("black.txt", enc("经济\n报告 n\n")));
  // The result counts words, not tags: 经济 and 报告 make 2, and the tags in the second argument add
  // nothing. The tag after 报告 in the file is no part of the word.
  EXPECT_EQ(api.ImportKeyBlackList("black.txt", "m#t#"), 2u);
  // Fifty keywords are asked for instead of ten, so a blacklisted word that had only dropped in
  // rank would still show up.
  const std::string filtered = api.GetKeyWords(text.c_str(), 50, 0);
  EXPECT_EQ(filtered.find(ans("经济")), std::string::npos) << filtered;
  EXPECT_EQ(filtered.find(ans("报告")), std::string::npos) << filtered;
  // A tag in the tag blacklist is never a keyword's tag, in the header's natural form "n#vn#".
  ASSERT_NE(filtered.find("/n/"), std::string::npos) << filtered;
  // A null file means no words, hence 0, while the tag list still takes effect.
  EXPECT_EQ(api.ImportKeyBlackList(nullptr, "n#vn#"), 0u);
  const std::string noNouns = api.GetKeyWords(text.c_str(), 50, 0);
  // Without this check an empty answer would pass the two searches below.
  EXPECT_FALSE(noNouns.empty());
  EXPECT_EQ(noNouns.find("/n/"), std::string::npos) << noNouns;
  EXPECT_EQ(noNouns.find("/vn/"), std::string::npos) << noNouns;
  EXPECT_EQ(api.ImportKeyBlackList(nullptr, ""), 0u);

  // User dictionary: add, again (2), save, delete, clean; a file import.
  EXPECT_EQ(api.AddUserWord(enc("现代服务业 nz").c_str()), 1);
  // Adding a word that is already there answers 2 instead of 1, so a client can tell a new entry
  // from a repeated one.
  EXPECT_EQ(api.AddUserWord(enc("现代服务业 nz").c_str()), 2);
  EXPECT_EQ(api.AddUserWord(""), -1);
  EXPECT_EQ(api.SaveTheUsrDic(), 1);
  EXPECT_GE(api.DelUsrWord(enc("现代服务业").c_str()), 0);
  // The first deletion answers 0 or more; once the word is gone the same call answers -1.
  EXPECT_EQ(api.DelUsrWord(enc("现代服务业").c_str()), -1);
  EXPECT_EQ(api.CleanUserWord(), 0);
  ASSERT_TRUE(testutil::WriteFile("user.txt", enc("高新技术产业 n\n积极的财政政策 n\n")));
  EXPECT_EQ(api.ImportUserDict("user.txt", true), 2u);

  // Batch: every keyword of two documents, as text and as JSON.
  EXPECT_EQ(api.BatchStart(), 1);
  // The same news goes in twice, once from memory and once from the file written above, so both
  // ways of adding are used in one batch.
  EXPECT_GT(api.BatchAddMem(text.c_str()), 0u);
  EXPECT_GT(api.BatchAddFile("news.txt"), 0u);
  EXPECT_EQ(api.BatchComplete(), 1);
  const std::string batchText = api.BatchGetResult(false);
  EXPECT_FALSE(batchText.empty());
  EXPECT_TRUE(valid(batchText));
  EXPECT_TRUE(ParsesAsJson(api.BatchGetResult(true)));

  EXPECT_TRUE(api.Exit());
  // The second Exit answers false because nothing is running any more. The keyword call after it
  // gives an empty string and not null.
  EXPECT_FALSE(api.Exit());
  EXPECT_STREQ(api.GetKeyWords(text.c_str(), 10, 0), "");
}

TEST(KelmarLibraryStart, FailsWithTheCoresMessageWithoutData) {
  libtest::Client<KelmarApi> kelmar;
  ASSERT_TRUE(kelmar.Open("Kelmar"));
  const KelmarApi& api = *kelmar;
  // A failed start has to leave a message behind and nothing running, so the Exit below answers
  // false.
  EXPECT_EQ(api.Init("no-such-dir", 0, nullptr), 0);
  EXPECT_STRNE(api.GetLastErrorMsg(), "");
  EXPECT_FALSE(api.Exit());
}

// The case name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, KelmarLibrary, ::testing::ValuesIn(libtest::EncodingCases()),
                         [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
