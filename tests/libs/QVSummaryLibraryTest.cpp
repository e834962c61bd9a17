// The summary library as a client sees it: loaded with dlopen, the length rules of a summary
// request, the file form, and the calls in GBK, UTF-8 and with detection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LibHarness.h"
#include "QVSummary.h"
#include "TestUtil.h"

namespace {

using libtest::EncodingCase;

// SingleDocE writes into the caller's buffer, while SingleDoc and FileProcess return a pointer to
// a buffer the library owns.
struct SummaryApi : libtest::FunctionTable {
  using FunctionTable::FunctionTable;
  LIBTEST_FN(Init, AB_Init);
  LIBTEST_FN(Exit, AB_Exit);
  LIBTEST_FN(GetLastErrorMsg, AB_GetLastErrorMsg);
  LIBTEST_FN(SingleDocE, AB_SingleDocE);
  LIBTEST_FN(SingleDoc, AB_SingleDoc);
  LIBTEST_FN(FileProcess, AB_FileProcess);
};

// The first bytes of a GBK text, at most n, ending on a character boundary.
std::string GbkPrefix(const std::string& s, size_t n) {
  size_t i = 0;
  while (i < s.size()) {
    // A byte from 0x81 up leads a two-byte character. The cast matters because plain char may be
    // signed, and such bytes would then compare as negative.
    const size_t step = static_cast<unsigned char>(s[i]) >= 0x81 ? 2 : 1;
    // Stops before a character that would pass n: with two-byte characters and n = 5, i goes 2, 4
    // and stays there, giving 4 bytes.
    if (i + step > n) break;
    i += step;
  }
  return s.substr(0, i);
}

// GBK news of at least n bytes, cut to at most n.
std::string GbkNews(size_t n) {
  const std::string one = testutil::G(libtest::NewsUtf8());
  std::string s;
  while (s.size() < n) s += one;
  // The result can be one byte short of n when a two-byte character straddles the limit, so
  // callers that need the exact length take size().
  return GbkPrefix(s, n);
}

// SetUp opens the library but does not initialise it, so each test picks its own encoding, and one
// test can run with no Init at all.
class QVSummaryLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(api_.Open("QVSummary"));
  }
  // AB_SingleDocE into a buffer of exactly the documented capacity (ASan sees any overrun).
  std::string Summary(const std::string& text, float fRate, int nLen, int bHtml) {
    // The fill holds no zero byte, so the memchr below finds a terminator only if the library
    // wrote one within the capacity.
    std::vector<char> out(AB_SUMMARY_CAPACITY, '\x7f');
    const char* r = api_->SingleDocE(out.data(), text.c_str(), fRate, nLen, bHtml);
    EXPECT_EQ(r, out.data());
    EXPECT_NE(std::memchr(out.data(), '\0', out.size()), nullptr);
    return std::string(out.data());
  }
  libtest::Client<SummaryApi> api_;
};

// kWhole is the text unchanged, kSummary a result shorter than both the text and 1000 bytes,
// kEmpty an empty string.
enum class Outcome { kWhole, kSummary, kEmpty };

struct LengthRule {
  const char* sName;
  size_t nTextBytes;
  float fRate;
  int nLen;  // kLenIsText: the text's own length
  Outcome outcome;
};
// Marks a row and is never passed to the library. It must differ from the negative lengths that
// rows do pass, -5 and -1.
constexpr int kLenIsText = -100000;

TEST_F(QVSummaryLibrary, LengthRules) {
  ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), 0, nullptr), 1) << api_->GetLastErrorMsg();
  // The smaller limit decides: 200 bytes at rate 0.5 give 100, which beats 300, so the text is
  // summarised. A text equal to its limit is summarised too; only a shorter one comes back whole.
  // Rate 1e10 gives 2e12, beyond the range of int, and 1e-6 gives 0.0002, which leaves no length
  // at all.
  const std::vector<LengthRule> rules = {
      {"rate alone: 500 x 0.1 = 50", 500, 0.1f, 0, Outcome::kSummary},
      {"length over 1000 is capped", 1200, 0.0f, 2000, Outcome::kSummary},
      {"smaller rate length wins", 200, 0.5f, 300, Outcome::kSummary},
      {"no rate: the length stays", 200, 0.0f, 300, Outcome::kWhole},
      {"text as long as the limit is summarised", 400, 0.0f, kLenIsText, Outcome::kSummary},
      {"neither rate nor length", 200, 0.0f, 0, Outcome::kEmpty},
      {"negative length, no rate", 200, 0.0f, -5, Outcome::kEmpty},
      {"negative length uses the rate", 200, 0.5f, -1, Outcome::kSummary},
      {"negative length on a long text", 5000, 0.5f, -1, Outcome::kSummary},
      {"huge rate is capped, not undefined", 200, 1e10f, 0, Outcome::kWhole},
      {"tiny rate alone is invalid", 200, 1e-6f, 0, Outcome::kEmpty},
  };
  for (const LengthRule& rule : rules) {
    SCOPED_TRACE(rule.sName);
    const std::string text = GbkNews(rule.nTextBytes);
    // The real size is used because the cut in GbkNews may leave 399 bytes instead of 400, and
    // this row needs exact equality.
    const int nLen = rule.nLen == kLenIsText ? static_cast<int>(text.size()) : rule.nLen;
    const std::string result = Summary(text, rule.fRate, nLen, 0);
    EXPECT_TRUE(libtest::IsValidGbk(result));
    switch (rule.outcome) {
      case Outcome::kWhole: EXPECT_EQ(result, text); break;
      case Outcome::kEmpty: EXPECT_EQ(result, ""); break;
      case Outcome::kSummary:
        // Strictly less, so a text returned unchanged fails here, as does a result that reaches
        // the 1000 cap.
        EXPECT_LT(result.size(), std::min<size_t>(text.size(), 1000));
        break;
    }
  }
  api_->Exit();
}

TEST_F(QVSummaryLibrary, MarkupIsRemovedOnlyForFlagOne) {
  ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), 0, nullptr), 1) << api_->GetLastErrorMsg();
  const std::string text = "<p>" + testutil::G("经济发展") + "</p>";
  // At 15 bytes the text is far below the limit of 300 and comes back whole, so any difference is
  // due to the flag alone. Flag 2 leaves the tags in place.
  EXPECT_EQ(Summary(text, 0, 300, 2), text);
  const std::string stripped = Summary(text, 0, 300, 1);
  EXPECT_EQ(stripped.find('<'), std::string::npos);
  // Looks for the words instead of comparing the whole result, which leaves open what stands where
  // the tags were.
  EXPECT_NE(stripped.find(testutil::G("经济发展")), std::string::npos);
  // A long marked-up text is summarised without its markup.
  std::string page;
  // Six blocks of about 600 bytes stay well over the limit of 300 even without their tags, so this
  // takes the summarising path.
  for (int i = 0; i < 6; ++i) page += "<div class=\"x\">" + GbkNews(600) + "</div>";
  const std::string summary = Summary(page, 0, 300, 1);
  EXPECT_EQ(summary.find("<div"), std::string::npos);
  api_->Exit();
}

TEST_F(QVSummaryLibrary, NeedsNoCoreForShortTextsAndAnswersEmptyForLongOnes) {
  // There is no Init in this test. A text under the limit is copied through, while 2000 bytes
  // against 300 would need the core and give an empty answer.
  const std::string shortText = GbkNews(100);
  EXPECT_EQ(Summary(shortText, 0, 300, 0), shortText);
  EXPECT_EQ(Summary(GbkNews(2000), 0, 300, 0), "");
  // A null buffer or a null text gives an empty string, not a null pointer.
  EXPECT_STREQ(api_->SingleDocE(nullptr, shortText.c_str(), 0, 300, 0), "");
  std::vector<char> out(AB_SUMMARY_CAPACITY, 'x');
  EXPECT_STREQ(api_->SingleDocE(out.data(), nullptr, 0.5f, 100, 0), "");
}

TEST_F(QVSummaryLibrary, FileProcessReadsTheFileOrFails) {
  ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), 0, nullptr), 1) << api_->GetLastErrorMsg();
  const std::string text = GbkNews(1500);
  ASSERT_TRUE(testutil::WriteFile("news.txt", text));
  const char* r = api_->FileProcess("news.txt", 0, 300, 0);
  ASSERT_NE(r, nullptr);
  // Summary uses its own buffer, so r still holds the file's result while the two are compared.
  EXPECT_EQ(std::string(r), Summary(text, 0, 300, 0));
  // Both sides are const char*, so this compares addresses, not text. It comes after the content
  // check because SingleDoc writes to the buffer r points to.
  EXPECT_EQ(api_->SingleDoc(text.c_str(), 0, 300, 0), r);  // the one library buffer

  EXPECT_EQ(api_->FileProcess("missing.txt", 0, 300, 0), nullptr);
  EXPECT_NE(std::string(api_->GetLastErrorMsg()).find("Failed read file missing.txt"), std::string::npos);
  ASSERT_TRUE(testutil::WriteFile("empty.txt", ""));
  // Unlike SingleDocE, FileProcess reports failure with a null pointer, and an empty file counts
  // as a failed read.
  EXPECT_EQ(api_->FileProcess("empty.txt", 0, 300, 0), nullptr);
  EXPECT_NE(std::string(api_->GetLastErrorMsg()).find("Failed read file empty.txt"), std::string::npos);
  api_->Exit();
}

class QVSummaryEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(QVSummaryEncodings, SummariesComeBackInTheCallersEncoding) {
  const EncodingCase& c = GetParam();
  libtest::Client<SummaryApi> qvsummary;
  ASSERT_TRUE(qvsummary.Open("QVSummary"));
  const SummaryApi& api = *qvsummary;
  ASSERT_EQ(api.Init(libtest::StartDir().c_str(), c.nEncode, nullptr), 1) << api.GetLastErrorMsg();
  // The news is doubled to put it well over the limit of 400, so a real summary is made.
  const std::string text = libtest::InEncoding(libtest::NewsUtf8() + libtest::NewsUtf8(), c);
  std::vector<char> out(AB_SUMMARY_CAPACITY);
  // The std::string copies the answer, so it can be compared with the file form later.
  const std::string summary = api.SingleDocE(out.data(), text.c_str(), 0, 400, 0);
  EXPECT_FALSE(summary.empty());
  EXPECT_LT(summary.size(), text.size());
  EXPECT_TRUE(libtest::IsValidAnswer(summary, c)) << summary;
  ASSERT_TRUE(testutil::WriteFile("news.txt", text));
  const char* fromFile = api.FileProcess("news.txt", 0, 400, 0);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(std::string(fromFile), summary);
  api.Exit();
}

// The lambda turns sName into the test name suffix, so each sName must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, QVSummaryEncodings, ::testing::ValuesIn(libtest::EncodingCases()),
                         [](const auto& info) { return std::string(info.param.sName); });

}  // namespace

namespace {

// Numeric character references at the edges of Unicode, in short texts (answered whole) and long
// ones (summarised), in every encoding: every answer is valid text in the answer's encoding, and
// detection callers are answered in UTF-8 whatever they sent.
TEST_F(QVSummaryLibrary, CharacterReferencesGiveValidTextInEveryEncoding) {
  // code goes to Init, sIn is the iconv name for the text sent, and sOut the one the answer must
  // decode from.
  struct Encoding {
    int code;
    const char* sIn;
    const char* sOut;
  };
  // Code -1 appears twice, once with UTF-8 input and once with CP936. Both expect UTF-8 back, so
  // only there can sIn and sOut differ.
  const std::vector<Encoding> encodings = {{0, "CP936", "CP936"}, {1, "UTF-8", "UTF-8"}, {2, "BIG5", "BIG5"},
                                           {3, "CP936", "CP936"}, {4, "UTF-8", "UTF-8"}, {-1, "UTF-8", "UTF-8"},
                                           {-1, "CP936", "UTF-8"}};
  // Characters that GBK and BIG5 both have.
  const std::string news = "天下大同。人心不古，山高水深。日月同天，大江西去。";
  for (const Encoding& e : encodings) {
    ASSERT_EQ(api_->Init(libtest::StartDir().c_str(), e.code, nullptr), 1) << api_->GetLastErrorMsg();
    // In order: zero, the first surrogate (0xD800), the last code point (0x10FFFF), the first
    // number past it, one far beyond, and the ordinary character 中.
    for (const char* sRef : {"&#0;", "&#55296;", "&#1114111;", "&#1114112;", "&#99999999;", "&#20013;"}) {
      for (bool bLong : {false, true}) {
        SCOPED_TRACE(std::to_string(e.code) + " " + e.sIn + " " + sRef + (bLong ? " long" : " short"));
        std::string utf8 = std::string("天下") + sRef + "大同";
        if (bLong) {
          utf8 = "";
          while (utf8.size() < 4000) utf8 += news + "<p>天下" + sRef + "大同。</p>";
        }
        // The references are plain ASCII, so they pass through the conversion unchanged and the
        // library has to resolve them itself.
        const std::string in = testutil::Iconv(utf8, "UTF-8", e.sIn);
        ASSERT_FALSE(in.empty());
        char out[AB_SUMMARY_CAPACITY];
        // The limit of 100000 is far above the short text, which therefore comes back whole and
        // can be compared exactly. Flag 1 is set for both lengths.
        const std::string answer = api_->SingleDocE(out, in.c_str(), 0, bLong ? 300 : 100000, 1);
        ASSERT_FALSE(answer.empty());
        // Decoding doubles as the validity check: an empty result for a non-empty answer is taken
        // as bad text.
        const std::string decoded = testutil::Iconv(answer, e.sOut, "UTF-8");
        EXPECT_FALSE(decoded.empty()) << "not valid " << e.sOut;
        if (!bLong) {
          // Bad references become a blank; a good one its character.
          if (std::strcmp(sRef, "&#20013;") == 0) {
            EXPECT_EQ(decoded, "天下中大同");
          } else if (std::strcmp(sRef, "&#1114111;") != 0 || std::strcmp(e.sOut, "UTF-8") != 0) {
            // 0x10FFFF is a valid code point that UTF-8 can carry but CP936 and BIG5 cannot, so a
            // blank is required only for those two. For UTF-8 the exact text is left unchecked.
            EXPECT_EQ(decoded, "天下 大同");
          }
          EXPECT_EQ(decoded.find("&#"), std::string::npos);
        }
      }
    }
    api_->Exit();
  }
}

}  // namespace
