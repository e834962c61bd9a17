// The new-word library as a client sees it: loaded with dlopen, started on the build's data,
// every export called on real news text in GBK, UTF-8 and with detection, stopped.
#include <gtest/gtest.h>

#include <string>

#include "LibHarness.h"
#include "Lumbro.h"
#include "TestUtil.h"

namespace {

using libtest::EncodingCase;

// The look-ups are member initialisers, so they run after the FunctionTable base holds the library
// and before Client::Open asks Complete().
struct LumbroApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  // The macro looks up the function's name as spelled, so it finds only exports with unmangled
  // names.
  LIBTEST_FN(Init, LMB_Init);
  LIBTEST_FN(Exit, LMB_Exit);
  LIBTEST_FN(GetLastErrorMsg, LMB_GetLastErrorMsg);
  LIBTEST_FN(GetNewWords, LMB_GetNewWords);
  LIBTEST_FN(GetFileNewWords, LMB_GetFileNewWords);
  LIBTEST_FN(BatchStart, LMB_Batch_Start);
  LIBTEST_FN(BatchAddFile, LMB_Batch_AddFile);
  LIBTEST_FN(BatchAddMem, LMB_Batch_AddMem);
  LIBTEST_FN(BatchComplete, LMB_Batch_Complete);
  LIBTEST_FN(BatchGetResult, LMB_Batch_GetResult);
  LIBTEST_FN(Result2UserDict, LMB_Result2UserDict);
};

// The news paragraph and a compound of known words that recurs as a term of its own.
std::string NewTermNewsUtf8() {
  // The added sentences use 粮食收购资金 three times; the test expects this compound among the new
  // words.
  return libtest::NewsUtf8() + "国家将继续安排粮食收购资金。各地要保证粮食收购资金及时到位，粮食收购资金必须专款专用。";
}

class LumbroLibrary : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(LumbroLibrary, EveryExportOnNewsText) {
  const EncodingCase& c = GetParam();
  libtest::Client<LumbroApi> lumbro;
  ASSERT_TRUE(lumbro.Open("Lumbro"));
  const LumbroApi& api = *lumbro;
  auto enc = [&](const std::string& utf8) { return libtest::InEncoding(utf8, c); };
  auto ans = [&](const std::string& utf8) { return libtest::InAnswerEncoding(utf8, c); };
  auto valid = [&](const std::string& s) { return libtest::IsValidAnswer(s, c); };

  // The temporary string from StartDir lives until the end of this statement, so its pointer is
  // valid throughout the Init call.
  ASSERT_EQ(api.Init(libtest::StartDir().c_str(), c.nEncode, nullptr), 1) << api.GetLastErrorMsg();
  const std::string text = enc(NewTermNewsUtf8());
  const std::string newWords = api.GetNewWords(text.c_str(), 10, 0);
  EXPECT_TRUE(valid(newWords)) << newWords;
  EXPECT_NE(newWords.find(ans("粮食收购资金")), std::string::npos) << newWords;
  // The file holds the same encoded bytes as the memory text, so both calls must give identical
  // answers.
  ASSERT_TRUE(testutil::WriteFile("news.txt", text));
  EXPECT_EQ(std::string(api.GetFileNewWords("news.txt", 10, 0)), newWords);

  // The batch runs in a fixed order: start, add the text from memory and from the file, complete,
  // and only then read the result.
  EXPECT_EQ(api.BatchStart(), 1);
  EXPECT_GT(api.BatchAddMem(text.c_str()), 0u);
  EXPECT_GT(api.BatchAddFile("news.txt"), 0u);
  EXPECT_EQ(api.BatchComplete(), 1);
  const std::string batch = api.BatchGetResult(0);
  EXPECT_TRUE(valid(batch)) << batch;
  EXPECT_NE(batch.find(ans("粮食收购资金")), std::string::npos) << batch;
  // Runs after the batch is complete and must report at least one word.
  EXPECT_GE(api.Result2UserDict(), 1u);

  EXPECT_TRUE(api.Exit());
  // Only the first Exit succeeds. After it a query must return an empty string, as a null pointer
  // would fail EXPECT_STREQ.
  EXPECT_FALSE(api.Exit());
  EXPECT_STREQ(api.GetNewWords(text.c_str(), 10, 0), "");
}

// Tests are named by sName because both detection cases share the code -1, and gtest needs
// distinct names.
INSTANTIATE_TEST_SUITE_P(Encodings, LumbroLibrary, ::testing::ValuesIn(libtest::EncodingCases()),
                         [](const auto& info) { return std::string(info.param.sName); });

}  // namespace
