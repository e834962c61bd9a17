// How long a returned string stays valid, library by library, as the headers and the README say:
// pooled strings (Kelmar) outlive later calls; an instance's buffer (Ordane) and a library-wide
// string (QVSummary, QVSentimentAnalysis) are overwritten by the next such call, so the earlier
// pointer then shows the new answer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Kelmar.h"
#include "LibHarness.h"
#include "Ordane.h"
#include "QVSentimentAnalysis.h"
#include "QVSummary.h"
#include "TestUtil.h"

namespace {

struct KelmarApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, Kelmar_Init);
  LIBTEST_FN(Exit, Kelmar_Exit);
  LIBTEST_FN(GetKeyWords, Kelmar_GetKeyWords);
};
struct OrdaneApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, OD_Init);
  LIBTEST_FN(Exit, OD_Exit);
  LIBTEST_FN(NewInstance, OD_NewInstance);
  LIBTEST_FN(AddTrain, OD_AddTrain);
  LIBTEST_FN(Train, OD_Train);
  LIBTEST_FN(LoadTrainResult, OD_LoadTrainResult);
  LIBTEST_FN(Classify, OD_Classify);
  LIBTEST_FN(ClassifyEx, OD_ClassifyEx);
  LIBTEST_FN(GetLastErrorMsg, OD_GetLastErrorMsg);
};
struct SummaryApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, AB_Init);
  LIBTEST_FN(Exit, AB_Exit);
  LIBTEST_FN(SingleDoc, AB_SingleDoc);
};
struct EmotionApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Inits, QVAM_Inits);
  LIBTEST_FN(Exits, QVAM_Exits);
  LIBTEST_FN(GetParagraphSentE, QVAM_GetParagraphSentE);
};

const char kSports[] = "球队赢得了足球比赛的冠军，教练和球员都很高兴，观众为球队欢呼。";
const char kMoney[] = "银行股票价格下跌，投资者担心市场，企业减少投资。";

TEST(StringLifetime, PooledStringsOutliveLaterCalls) {
  libtest::Client<KelmarApi> kelmar;
  ASSERT_TRUE(kelmar.Open("Kelmar"));
  ASSERT_EQ(kelmar->Init(libtest::StartDir().c_str(), 1, nullptr), 1);
  const char* first = kelmar->GetKeyWords(kSports, 5, 0);
  ASSERT_NE(first, nullptr);
  const std::string copy = first;
  ASSERT_FALSE(copy.empty());
  for (int k = 0; k < 50; ++k) kelmar->GetKeyWords(kMoney, 5, 0);
  EXPECT_EQ(std::string(first), copy);
  kelmar->Exit();
}

TEST(StringLifetime, AnOrdaneInstanceOverwritesItsAnswerAtItsNextCall) {
  libtest::Client<OrdaneApi> ordane;
  ASSERT_TRUE(ordane.Open("Ordane"));
  ASSERT_EQ(ordane->Init(libtest::StartDir().c_str(), 1, 1000, nullptr), 1) << ordane->GetLastErrorMsg();
  const int other = ordane->NewInstance(1000);
  ASSERT_GT(other, 0);
  std::ifstream training(testutil::Fixture("../../examples/ordane_train.txt"));
  int added = 0;
  for (std::string line; std::getline(training, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    for (int h : {0, other}) added += ordane->AddTrain(line.substr(0, tab).c_str(), line.substr(tab + 1).c_str(), h);
  }
  ASSERT_GT(added, 10);
  for (int h : {0, other}) {
    ASSERT_EQ(ordane->Train(h), 1) << ordane->GetLastErrorMsg();
    ASSERT_EQ(ordane->LoadTrainResult(h), 1) << ordane->GetLastErrorMsg();
  }
  const char* sports = ordane->Classify(kSports, 0);
  ASSERT_NE(sports, nullptr);
  const std::string sportsClass = sports;
  // Calls on another instance, and the extended answer of the same one, leave it alone.
  ordane->Classify(kMoney, other);
  ordane->ClassifyEx(kMoney, 0);
  EXPECT_EQ(std::string(sports), sportsClass);
  // The next classification on the same instance answers in the same buffer: the earlier pointer
  // is the new answer (compared as pointers, so the test never reads a string that could be gone).
  const char* money = ordane->Classify(kMoney, 0);
  ASSERT_NE(std::string(money), sportsClass) << "the two texts must fall in different classes";
  EXPECT_EQ(static_cast<const void*>(money), static_cast<const void*>(sports));
  ordane->Exit();
}

TEST(StringLifetime, LibraryWideStringsAreOverwrittenByTheNextCall) {
  libtest::Client<SummaryApi> summary;
  ASSERT_TRUE(summary.Open("QVSummary"));
  ASSERT_EQ(summary->Init(libtest::StartDir().c_str(), 1, nullptr), 1);
  const std::string longText = std::string(kSports) + kMoney + kSports + kMoney;
  const char* first = summary->SingleDoc(longText.c_str(), 0, 60, 0);
  const std::string firstCopy = first;
  const char* second = summary->SingleDoc(kMoney, 0, 60, 0);
  ASSERT_NE(firstCopy, std::string(second));
  EXPECT_EQ(static_cast<const void*>(first), static_cast<const void*>(second));
  summary->Exit();

  libtest::Client<EmotionApi> emotion;
  ASSERT_TRUE(emotion.Open("QVSentimentAnalysis"));
  ASSERT_EQ(emotion->Inits(libtest::StartDir().c_str(), 1, nullptr), 1);
  const char* counts = emotion->GetParagraphSentE(kSports);
  ASSERT_NE(std::string(counts), "");
  const char* empty = emotion->GetParagraphSentE("");  // an empty paragraph answers ""
  EXPECT_EQ(std::string(empty), "");
  EXPECT_EQ(static_cast<const void*>(empty), static_cast<const void*>(counts));
  emotion->Exits();
}

}  // namespace
