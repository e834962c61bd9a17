// The rule classifier as a client sees it: loaded with dlopen, started on hand-made rule files in
// GBK and UTF-8, every call made on news text, the last-error text, and a refused file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LibHarness.h"
#include "QVClassifier.h"
#include "TestUtil.h"

namespace {

using testutil::G;

struct ClassifierApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, classifier_init);
  LIBTEST_FN(Exec, classifier_exec);
  decltype(&classifier_exec1) Exec1 = Find<decltype(&classifier_exec1)>("_Z16classifier_exec1R6_stDoci");
  LIBTEST_FN(Detail, classifier_detail);
  LIBTEST_FN(SetSimThresh, classifier_setsimthresh);
  LIBTEST_FN(Exit, classifier_exit);
  LIBTEST_FN(GetLastErrorMsg, classifier_GetLastErrorMsg);
};

class QVClassifierLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("QVClassifier"));
  }
  libtest::Client<ClassifierApi> api_;
};

TEST_F(QVClassifierLibrary, ClassifiesNewsInGbkAndUtf8) {
  struct Case {
    const char* sRules;
    bool bUtf8;
    const char* sExpected;  // UTF-8; classes in byte order of the rule file's encoding
  };
  // Classes of equal certainty by the strength of their evidence, whatever the encoding: 经济 has
  // more keyword hits than 农业's four.
  for (const Case& c : {Case{"rules/news.utf8.rules", true, "经济 1.0000\t农业 1.0000\t"},
                        Case{"rules/news.gbk.rules", false, "经济 1.0000\t农业 1.0000\t"}}) {
    auto enc = [&](const std::string& s) { return c.bUtf8 ? s : G(s); };
    EXPECT_STREQ(api_->Exec("x", "y", 1), "") << "nothing before a start";
    ASSERT_TRUE(api_->Init(testutil::Fixture(c.sRules).c_str(), nullptr, nullptr)) << api_->GetLastErrorMsg();
    const std::string title = enc("政府工作报告");
    const std::string content = enc(libtest::NewsUtf8());
    EXPECT_EQ(api_->Exec(title.c_str(), content.c_str(), 1), enc(c.sExpected)) << c.sRules;
    EXPECT_EQ(api_->Detail(enc("农业").c_str()),
              enc("RULE0:\nSUBRULE1: 粮食 1\t农民 1\t农业 1\t农村 1\t\n"));
    EXPECT_STREQ(api_->Exec(nullptr, nullptr, 0), "");

    // A whole document, and the NEAR rule of the file: 水利 at most 10 bytes before 工程.
    _stDoc doc{enc("水利"), enc("推进水利工程和足球比赛，比赛冠军"), "", "", ""};
    // 体育 with three hits (比赛 twice, 冠军) before 水利 with two.
    EXPECT_EQ(api_->Exec1(doc, 0), enc("体育\t水利\t"));
    doc.sContent = enc("水利建设，加快五年内的各项工程");
    EXPECT_STREQ(api_->Exec1(doc, 0), "");
    api_->SetSimThresh(0.9f);
    api_->Exit();
    EXPECT_STREQ(api_->Exec(title.c_str(), content.c_str(), 1), "");
  }
}

TEST_F(QVClassifierLibrary, RefusedFileKeepsRulesAndNamesTheFaultInUtf8) {
  EXPECT_STREQ(api_->GetLastErrorMsg(), "");
  ASSERT_TRUE(api_->Init(testutil::Fixture("rules/news.utf8.rules").c_str(), "", nullptr));
  // A GBK rule file whose rule 0 has a class but no effect value.
  const std::string broken = "<certainty>0.8</certainty>\n<rules><rulenum>1</rulenum></rules>\n<rule id=\"0\">\n" +
                             G("<classid>体育</classid>") + "\n</rule>\n";
  ASSERT_TRUE(testutil::WriteFile("broken.rules", broken));
  EXPECT_FALSE(api_->Init("broken.rules", nullptr, nullptr));
  EXPECT_EQ(std::string(api_->GetLastErrorMsg()),
            "Rule file refused: broken.rules: line 3: Rule[rule id=\"0\".effectvalue]EffectValue值未书写.");
  EXPECT_STREQ(api_->Exec("", "经济增长", 0), "经济\t");
  EXPECT_FALSE(api_->Init("missing.rules", nullptr, nullptr));
  EXPECT_STREQ(api_->GetLastErrorMsg(), "Cannot open  file missing.rules");
  api_->Exit();
}

}  // namespace
