// The edge between the caller's encoding and GBK, seen from the processor (ProcessA, Process) and
// from the core's calls (CallerToGbk, GbkToCaller): both convert for encoding -1 (detection) and
// through a code translator, and take every other encoding's text as GBK as it stands.
#include <gtest/gtest.h>

#include <string>

#include "ProcessorTestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "lexicon/LexiconTables.h"
#include "processor/MainSystem.h"
#include "TestUtil.h"

using testutil::G;

namespace {

struct EdgeCase {
  int encode;
  bool translator;  // a UTF-8 code translator (encoding 1's tables) is set
  bool converts;
};

// The words of a text result, without the blanks between them.
std::string Unspaced(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

class CallerEdge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(CodeTrans_Initialize(PROJECT_BUILD_DIR "/Data/CodeTrans.model"), 0);
  }
  static void TearDownTestSuite() { CodeTrans_Destroy(); }
  void SetUp() override {
    proctest::DefaultSettings();
    ASSERT_TRUE(proctest::LoadFixtureTables());
  }
  void TearDown() override {
    g_pCodeTranslator = nullptr;
    proctest::DefaultSettings();
  }
};

TEST_F(CallerEdge, EncodingsAtBothEntryPoints) {
  CCodeTran utf8(PROJECT_BUILD_DIR "/Data", 1);
  ASSERT_EQ(utf8.GetStatus(), 1) << "no code tables in the build's data directory";
  const std::string u = "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA\xE6\xB0\x91 abc";  // 中国人民 abc
  const std::string gbk = G(u);
  const EdgeCase cases[] = {
      {-1, false, true}, {0, false, false}, {1, true, true},
      // Without a translator: the core starts none for 5 (and for codes outside -1 to 4), and a
      // start with 1 to 4 fails without one; tools that set the encoding alone get GBK as it stands.
      {1, false, false}, {2, false, false}, {3, false, false}, {4, false, false}, {5, false, false},
      {6, false, false},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE("encoding " + std::to_string(c.encode) + (c.translator ? " with a translator" : ""));
    g_nEncodeType = c.encode;
    g_pCodeTranslator = c.translator ? &utf8 : nullptr;
    const std::string sIn = c.converts ? gbk : u;  // the GBK the core works in
    // The core's calls.
    EXPECT_EQ(CallerToGbk(u.c_str()), sIn);
    EXPECT_EQ(GbkToCaller(gbk), c.converts ? u : gbk);
    // The processor: the GBK text of ProcessA, and the text result back in the caller's encoding.
    CMainSystem ms;
    std::string sTrans;
    ms.ProcessA(u.c_str(), sTrans, false);
    EXPECT_EQ(sTrans, sIn);
    EXPECT_EQ(Unspaced(ms.Process(u.c_str(), 0)), Unspaced(u));
  }
}

}  // namespace
