// The code translator over the tables of build/Data (tools/codetable_data), checked against iconv
// for every character of each code set and for random mixed texts.
#include "encoding/TableTranslator.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/IconvConvert.h"
#include "encoding/CodeTable.h"
#include "CodeTranTestUtil.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "TestUtil.h"

using testutil::G;

using codetran_test::FirstDiff;
using codetran_test::kSame;

using codetran_test::Conv;

namespace {

std::string DataDir() { return std::string(PROJECT_BUILD_DIR) + "/Data"; }

// Every two-byte code iconv maps in the code set (code order).
std::vector<std::string> Codes(const char* sCodeSet) {
  // GB18030 also has four-byte codes, which this list leaves out; a pair that iconv rejects, such
  // as one with trail byte 0x7F, is skipped by its failed conversion.
  std::vector<std::string> codes;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      std::string u;
      if (ConvertCodeSet(code, sCodeSet, "UTF-8", u)) codes.push_back(code);
    }
  }
  return codes;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

// The error-log lines of the current directory holding the text.
int ErrorLinesWith(const std::string& text) {
  int count = 0;
  DIR* dir = opendir(".");
  // A directory that cannot be opened ends the loop at once, so the count is 0.
  while (dirent* e = dir ? readdir(dir) : nullptr) {
    const std::string name = e->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".err") != 0) continue;
    const std::string body = testutil::Slurp(name);
    // Hits are counted, not lines: a text found twice on one line adds 2.
    for (size_t at = body.find(text); at != std::string::npos; at = body.find(text, at + 1)) ++count;
  }
  if (dir) closedir(dir);
  return count;
}

class CodeTran : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so absent tables show up as one clear
  // message instead of many mismatches.
  void SetUp() override {
    ASSERT_FALSE(testutil::Slurp(DataDir() + "/GBK2UTF.map").empty()) << "no code tables in " << DataDir();
  }
};

}  // namespace

TEST_F(CodeTran, LoadsOnlyKnownEncodingsWithAllSixTables) {
  // The values just outside the accepted range 1 to 5, and a negative one.
  for (int encoding : {6, 0, -1}) {
    CCodeTran tran(DataDir().c_str(), encoding);
    EXPECT_EQ(tran.GetStatus(), 0) << encoding;
  }
  for (int encoding = 1; encoding <= 5; ++encoding) {
    CCodeTran tran(DataDir().c_str(), encoding);
    EXPECT_EQ(tran.GetStatus(), 1) << encoding;
    EXPECT_EQ(tran.GetEncodeType(), encoding);
  }
  // A data directory missing one table: one error line naming it.
  for (const char* name : {"GBK.pdat", "GBK.wordlist", "BIG5.pdat", "BIG5.wordlist", "BIG2GBK.map"}) {
    // Encoding 2 needs six tables; five are copied to the current directory and GBK2BIG.map is
    // held back.
    ASSERT_TRUE(testutil::WriteFile(name, testutil::Slurp(DataDir() + "/" + name)));
  }
  CCodeTran tran(".", 2);
  EXPECT_EQ(tran.GetStatus(), 0);
  // The two counts work together: one message in total, and that one names the missing map, so
  // none of the five copied tables was reported. They cover every .err file of the current
  // directory, so an older log with such a message would upset them.
  EXPECT_EQ(ErrorLinesWith(" cannot load!"), 1);
  EXPECT_EQ(ErrorLinesWith("./GBK2BIG.map cannot load!"), 1);
  // The old content shows that a translator without tables still clears the caller's string.
  std::string out = "stale";
  EXPECT_STREQ(tran.CodeToGBK("abc", out), "");
}

TEST_F(CodeTran, EmptyTextsAndByteOrderMarks) {
  std::string out = "stale";
  for (int encoding = 1; encoding <= 5; ++encoding) {
    CCodeTran tran(DataDir().c_str(), encoding);
    // Null and empty input both give an empty string and must not leave the previous result in
    // place.
    EXPECT_STREQ(tran.CodeToGBK(nullptr, out), "");
    EXPECT_STREQ(tran.GBKToCode("", out), "");
    // The same character in the code that each encoding reads: BIG5 for 2, GBK for 3 and UTF-8 for
    // the others.
    const std::string plain = encoding == 2 ? Conv("中", "UTF-8", "CP950") : encoding == 3 ? G("中") : "中";
    std::string withMark, without;
    tran.CodeToGBK(("\xEF\xBB\xBF" + plain).c_str(), withMark);
    tran.CodeToGBK(plain.c_str(), without);
    // The mark is dropped where the code side is UTF-8. For 2 and 3 its three bytes are taken as
    // text, so there the two results must differ.
    EXPECT_EQ(withMark == without, encoding == 1 || encoding == 4 || encoding == 5) << encoding;
  }
}

TEST_F(CodeTran, UnconvertibleRunsAndCallerMarks) {
  CCodeTran utf8(DataDir().c_str(), 5);
  std::string out;
  // Each lost character leaves one blank and neighbours share one pair of marks: two Hangul give
  // "^^", two blanks, "^^". In the next case the 'a' between them splits the run in two.
  EXPECT_EQ(std::string(utf8.CodeToGBK("a한국b", out)), "a^^  ^^b");  // Hangul: not in GBK
  EXPECT_EQ(std::string(utf8.CodeToGBK("한a국", out)), "^^ ^^a^^ ^^");
  // The caller's own marks are text like any other: the inside is converted too.
  EXPECT_EQ(std::string(utf8.CodeToGBK("^^中^^", out)), "^^" + G("中") + "^^");
  // The core's atom of blanks goes back as the blanks alone.
  EXPECT_EQ(std::string(utf8.GBKToCode(("x^^  ^^" + G("文")).c_str(), out)), "x  文");
  CCodeTran big5(DataDir().c_str(), 2);
  // In this direction a lost character leaves a bare blank, without the marks.
  EXPECT_EQ(std::string(big5.GBKToCode(G("a们们b").c_str(), out)), "a  b");  // simplified: not in BIG5
}

TEST_F(CodeTran, TextKeepsItsLinesAndBlanks) {
  // Leading and double blanks, a tab, an empty line and both kinds of line end: whatever a
  // conversion might trim or normalize.
  const std::string utf8 = "  中文\r\n\r\n\tabc  文字\n\n";
  for (int encoding : {1, 4, 5}) {
    CCodeTran tran(DataDir().c_str(), encoding);
    std::string gbk, back;
    tran.CodeToGBK(utf8.c_str(), gbk);
    EXPECT_EQ(gbk, G(utf8)) << encoding;
    tran.GBKToCode(gbk.c_str(), back);
    EXPECT_EQ(back, utf8) << encoding;
  }
}

// A text of over a megabyte (converted in room of its own) converts, both ways, as its parts do.
TEST_F(CodeTran, LongTextsConvertAsTheirParts) {
  // The part begins with a letter and ends with a blank, so no unconvertible run touches a seam.
  // Runs that met there would merge, and the whole would no longer equal its converted parts
  // joined.
  const std::string part = "a한국b 中文\r\n\t文字 ";
  const std::string gbkPart = "x^^  ^^" + G("中文") + " \n";
  // Both texts grow to at least 3 << 19 = 1572864 bytes.
  std::string utf8, gbk;
  while (utf8.size() < (size_t{3} << 19)) utf8 += part;
  while (gbk.size() < (size_t{3} << 19)) gbk += gbkPart;
  CCodeTran tran(DataDir().c_str(), 5);
  std::string partOut, gbkPartOut, out;
  tran.CodeToGBK(part.c_str(), partOut);
  tran.GBKToCode(gbkPart.c_str(), gbkPartOut);
  std::string expected, expectedBack;
  // The text consists of whole copies of the part, so the division is exact and gives the number
  // of copies.
  for (size_t k = 0; k < utf8.size() / part.size(); ++k) expected += partOut;
  for (size_t k = 0; k < gbk.size() / gbkPart.size(); ++k) expectedBack += gbkPartOut;
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts of over a megabyte on
  // failure.
  EXPECT_TRUE(std::string(tran.CodeToGBK(utf8.c_str(), out)) == expected);
  EXPECT_TRUE(std::string(tran.GBKToCode(gbk.c_str(), out)) == expectedBack);
}

TEST_F(CodeTran, FilesGetAByteOrderMarkAndALineEnd) {
  CCodeTran tran(DataDir().c_str(), 1);
  // The input has no line end after its last line, which makes the one added by the conversion
  // visible.
  ASSERT_TRUE(testutil::WriteFile("in.gbk", G("中文\n第二行")));
  ASSERT_TRUE(tran.GBKToCodeFile("in.gbk", "out.utf8"));
  EXPECT_EQ(testutil::Slurp("out.utf8"), "\xEF\xBB\xBF中文\n第二行\n");
  ASSERT_TRUE(tran.CodeToGBKFile("out.utf8", "back.gbk"));
  // On the way back the mark is removed, but a line end is added again: out.utf8 already ended
  // with one, so back.gbk ends with two.
  EXPECT_EQ(testutil::Slurp("back.gbk"), G("中文\n第二行\n\n"));
  ASSERT_TRUE(testutil::WriteFile("empty", ""));
  // An empty source, a missing source and a destination that cannot be created must each be
  // reported as failure.
  EXPECT_FALSE(tran.CodeToGBKFile("empty", "x"));
  EXPECT_FALSE(tran.CodeToGBKFile("missing", "x"));
  EXPECT_FALSE(tran.GBKToCodeFile("in.gbk", "no/such/dir/out"));
  CCodeTran big5(DataDir().c_str(), 2);
  ASSERT_TRUE(big5.GBKToCodeFile("in.gbk", "out.big5"));
  // BIG5 output gets the line end but no byte order mark.
  EXPECT_EQ(testutil::Slurp("out.big5"), Conv("中文\n第二行\n", "UTF-8", "CP950"));
}

TEST_F(CodeTran, EveryCharacterEqualsIconvAndRoundTrips) {
  // GBK <-> UTF-8 (encoding 5) and GBKA <-> UTF-8 (encodings 1 and 4).
  const struct {
    int encoding;
    const char* set;
  } utf8Sides[] = {{5, "CP936"}, {1, "GB18030"}, {4, "GB18030"}};
  for (const auto& side : utf8Sides) {
    CCodeTran tran(DataDir().c_str(), side.encoding);
    // All codes go through as one unbroken string, so a single slip in pairing lead and trail
    // bytes would shift everything after it.
    const std::string text = Join(Codes(side.set));
    std::string utf8, back;
    tran.GBKToCode(text.c_str(), utf8);
    EXPECT_EQ(FirstDiff(utf8, Conv(text, side.set, "UTF-8")), kSame) << side.encoding;
    tran.CodeToGBK(utf8.c_str(), back);
    EXPECT_EQ(FirstDiff(back, text), kSame) << side.encoding;
  }
  // GBK <-> GBKA (encoding 3): the shared codes are the same bytes.
  {
    CCodeTran tran(DataDir().c_str(), 3);
    // Restricted to the codes of CP936, for which both conversions must leave the bytes unchanged.
    const std::string gbk = Join(Codes("CP936"));
    std::string gbka, back;
    tran.GBKToCode(gbk.c_str(), gbka);
    EXPECT_EQ(FirstDiff(gbka, gbk), kSame);
    tran.CodeToGBK(gbka.c_str(), back);
    EXPECT_EQ(FirstDiff(back, gbk), kSame);
  }
  // BIG5 -> GBK (encoding 2): the same characters, traditional ones included; the few BIG5 lacks
  // in GBK become blank runs. Every GBK character that BIG5 has goes there and back exactly.
  {
    CCodeTran tran(DataDir().c_str(), 2);
    std::string expected, shared;
    const std::vector<std::string> codes = Codes("CP950");
    for (const std::string& code : codes) {
      const std::string u = Conv(code, "CP950", "UTF-8");
      std::string g;
      // iconv writes the euro as the single byte 0x80 in CP936, while the tables use the pair A2
      // E3. The comma expression stores that pair in g and counts the character as present.
      const bool inGBK = u == "€" ? (g = "\xA2\xE3", true) : ConvertCodeSet(u, "UTF-8", "CP936", g);
      expected += inGBK ? g : "^^ ^^";
      if (inGBK && u != "€") shared += g;  // iconv has no two-byte euro to compare with
    }
    // Adjacent blank runs merge: "^^ ^^^^ ^^" is "^^  ^^".
    for (size_t at; (at = expected.find("^^^^")) != std::string::npos;) expected.erase(at, 4);
    std::string gbk;
    tran.CodeToGBK(Join(codes).c_str(), gbk);
    EXPECT_EQ(FirstDiff(gbk, expected), kSame);
    std::string big5, back;
    tran.GBKToCode(shared.c_str(), big5);
    // Compared as characters, not as BIG5 bytes: some characters have two BIG5 codes, and either
    // would be a correct answer.
    EXPECT_EQ(FirstDiff(Conv(big5, "CP950", "UTF-8"), Conv(shared, "CP936", "UTF-8")), kSame);
    tran.CodeToGBK(big5.c_str(), back);
    EXPECT_EQ(FirstDiff(back, shared), kSame);
  }
}

TEST_F(CodeTran, RandomMixedTextsEqualIconv) {
  CCodeTran tran(DataDir().c_str(), 5);
  const std::vector<std::string> codes = Codes("CP936");
  // The letters, brackets, '^' and '_' lie at 0x40 or above, where trail bytes lie too, so a
  // converter that loses its place would swallow them.
  const std::string ascii = "aZ09 \t\r\n.,;/[]^_";
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 rng(1998);
  for (int round = 0; round < 300; ++round) {
    std::string gbk;
    const int len = static_cast<int>(rng() % 120) + 1;
    for (int i = 0; i < len; ++i) {
      if (rng() % 3 == 0) {
        gbk += ascii[rng() % ascii.size()];
      } else {
        gbk += codes[rng() % codes.size()];
      }
    }
    std::string utf8, back;
    tran.GBKToCode(gbk.c_str(), utf8);
    ASSERT_EQ(utf8, Conv(gbk, "CP936", "UTF-8"));
    tran.CodeToGBK(utf8.c_str(), back);
    ASSERT_EQ(back, gbk);
  }
}

// Compares two routes through CodeTrans that must stay equivalent; a change to one of them has to
// be matched in the other.
TEST_F(CodeTran, DictionaryWalkAgreesWithTheDirectTable) {
  // Tables loaded here are not the translator's own, so CodeTrans walks the dictionary with them;
  // its own tables take the direct character table. Both must agree on any bytes.
  const struct {
    int encoding;
    const char* codeSide;
    const char* gbkSide;
    const char* toGBK;
    const char* toCode;
  } cases[] = {{5, "UTF8", "GBK", "UTF2GBK", "GBK2UTF"}, {2, "BIG5", "GBK", "BIG2GBK", "GBK2BIG"}};
  std::mt19937 rng(7);
  // Whole characters in UTF-8, GBK and BIG5 mixed with cut sequences, stray bytes and blank marks.
  // Joined at random, a cut sequence meets every kind of follower.
  const std::vector<std::string> pieces = {"中", "文", "\xE4\xB8", "\xF0\x9F\x98\x80", "\xFF", "a", " ", "^^",
                                           "^^  ^^", "\r\n", G("中"), G("们"), G("\xE2\x82\xAC"), "\xA4\xA4",
                                           "\x81", "\xC3\xA9", "\xA1" "A"};
  for (const auto& c : cases) {
    CCodeTran tran(DataDir().c_str(), c.encoding);
    CPDAT codeDict(1), gbkDict(1);
    CWordList codeList, gbkList;
    CIDMaps toGBK, toCode;
    const std::string d = DataDir() + "/";
    ASSERT_TRUE(codeDict.Load((d + c.codeSide + ".pdat").c_str()) && gbkDict.Load((d + c.gbkSide + ".pdat").c_str()));
    ASSERT_TRUE(codeList.Load((d + c.codeSide + ".wordlist").c_str()) &&
                gbkList.Load((d + c.gbkSide + ".wordlist").c_str()));
    ASSERT_TRUE(toGBK.Load((d + c.toGBK + ".map").c_str()) && toCode.Load((d + c.toCode + ".map").c_str()));
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const int len = static_cast<int>(rng() % 12) + 1;
      for (int k = 0; k < len; ++k) text += pieces[rng() % pieces.size()];
      std::string direct, walked;
      tran.CodeToGBK(text.c_str(), direct);
      // Toward GBK the walk takes the code side's dictionary, the map to GBK and the GBK word
      // list, with false as last argument; the call below swaps the sides and passes true.
      tran.CodeTrans(text.c_str(), walked, &codeDict, &toGBK, &gbkList, false);
      ASSERT_EQ(direct, walked) << c.encoding << " " << testing::PrintToString(text);
      // The same bytes are now read as GBK, whatever code the pieces came from, so malformed input
      // is compared in this direction as well.
      tran.GBKToCode(text.c_str(), direct);
      tran.CodeTrans(text.c_str(), walked, &gbkDict, &toCode, &codeList, true);
      ASSERT_EQ(direct, walked) << c.encoding << " " << testing::PrintToString(text);
    }
  }
}

TEST(CodeTranConcurrency, ThreadsConvertWithOneTranslator) {
  CCodeTran tran(DataDir().c_str(), 1);
  ASSERT_EQ(tran.GetStatus(), 1) << "no code tables in " << DataDir();
  const std::string utf8 = "多个线程共用一个转换器：한국 mixed text。";
  std::string expected;
  tran.CodeToGBK(utf8.c_str(), expected);
  // Each thread writes just its own element, so no lock is needed. The elements must be separate
  // objects: vector<bool> would pack them into shared bytes and make the writes race.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      std::string gbk, back;
      for (int i = 0; i < 300; ++i) {
        tran.CodeToGBK(utf8.c_str(), gbk);
        tran.GBKToCode(gbk.c_str(), back);
        // Three blanks: one for each of the two Hangul, plus the blank that followed them in the
        // source.
        failures[t] += gbk != expected || back != "多个线程共用一个转换器：   mixed text。";
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}
