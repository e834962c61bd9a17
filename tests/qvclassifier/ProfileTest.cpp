// Profile files: reading keys by section, writing them back in place, and the string helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Profile.h"
#include "TestUtil.h"

namespace {

// Checks Profile by running its calls on ini files written to the working directory and comparing
// the return code, the caller's buffer or the file's bytes. Reads and writes are table-driven: a
// row of kReads or kWrites becomes one test, and the remaining tests cover number conversion, cut
// buffers, failed writes and the static helpers. The text below is the input of the read table. It
// mixes CRLF and LF line ends, puts one key before any section and repeats x in two sections, so
// changing a line can shift the results kReads expects.
const char* const kProfile =
    "; a comment = 1\r\n"
    "top = 0\r\n"
    "[A]\r\n"
    "x = 1\r\n"
    "colon: 2\r\n"
    "c:d = 3\r\n"
    "empty =\r\n"
    "# hash = 9\r\n"
    "[ B C ]\r\n"
    "x = 10\r\n"
    "k = 11\r\n"
    "[D]\n"
    "s =  two words  \n";

// One lookup in kProfile; sName becomes the last part of the test's name.
struct ReadCase {
  const char* sName;
  const char* sSection;  // null: the whole file
  const char* sKey;
  const char* sExpected;  // "<default>" when the default comes back
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValueOrGivesTheDefault) {
  const ReadCase& c = GetParam();
  ASSERT_TRUE(testutil::WriteFile("read.ini", kProfile));
  Profile profile("read.ini");
  char dest[64];
  const int n = profile.fn_iReadString(c.sSection, c.sKey, "<default>", dest, sizeof dest);
  EXPECT_STREQ(dest, c.sExpected);
  // The return value is the length without the terminator, and it covers a returned default too:
  // "<default>" gives 9.
  EXPECT_EQ(n, static_cast<int>(std::strlen(c.sExpected)));
}

// Blanks are dropped from the header in the file but not from the section asked for: "[ B C ]" is
// found as "BC", while asking for "B C" finds nothing.
const ReadCase kReads[] = {
    {"KeyInSection", "A", "x", "1"},
    {"SameKeyOtherSection", "BC", "x", "10"},
    {"NullSectionFindsFirstInFile", nullptr, "x", "1"},
    {"KeyBeforeAnySectionOnlyWithNullSection", nullptr, "top", "0"},
    {"KeyBeforeAnySectionNotInA", "A", "top", "<default>"},
    {"ColonSeparator", "A", "colon", "2"},
    {"ColonBeforeEqualsBelongsToKey", "A", "c:d", "3"},
    {"EmptyValueGivesDefault", "A", "empty", "<default>"},
    {"CommentIsNoKey", "A", "#hash", "<default>"},
    {"KeyOfOtherSection", "A", "k", "<default>"},
    {"BlanksRemovedFromHeader", "BC", "k", "11"},
    {"SectionWithBlankNeverMatches", "B C", "k", "<default>"},
    {"ValueTrimmedLfLines", "D", "s", "two words"},
    {"MissingSection", "Z", "x", "<default>"},
    {"CaseMatters", "a", "x", "<default>"},
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Keys, ProfileRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(ProfileReadNumbers, IntFloatCutAndDefaults) {
  ASSERT_TRUE(testutil::WriteFile("n.ini", "[N]\ni = 42x\nf = 2.5\nlong = abcdefgh\n"));
  Profile profile("n.ini");
  EXPECT_EQ(profile.fn_iReadInt("N", "i", -1), 42);
  EXPECT_EQ(profile.fn_iReadInt("N", "missing", -1), -1);
  EXPECT_EQ(profile.fn_fReadFloat("N", "f", -1), 2.5f);
  EXPECT_EQ(profile.fn_fReadFloat("N", nullptr, -1), -1.0f);
  // Room for three characters and the terminator, so "abcdefgh" comes back as "abc" with length 3.
  char small[4];
  EXPECT_EQ(profile.fn_iReadString("N", "long", "d", small, sizeof small), 3);
  EXPECT_STREQ(small, "abc");
  // A null default makes the call return 0 even though the key exists.
  EXPECT_EQ(profile.fn_iReadString("N", "long", nullptr, small, sizeof small), 0);
  EXPECT_EQ(profile.fn_iReadString("N", "long", "d", nullptr, 4), 0);
  EXPECT_EQ(profile.fn_iReadString("N", "long", "d", small, 0), 0);
  Profile none("no-such.ini");
  EXPECT_EQ(none.fn_iReadInt("N", "i", 7), 7);
  // The default is cut to the buffer like a value from the file: "dflt" becomes "dfl".
  EXPECT_EQ(none.fn_iReadString("N", "i", "dflt", small, sizeof small), 3);
  EXPECT_STREQ(small, "dfl");
}

TEST(ProfileReadNumbers, LongLinesAreReadWhole) {
  // The tail of a long line is never read as a line of its own.
  const std::string sLong = "v = " + std::string(3000, 'a') + "[S]x = 1\n";
  ASSERT_TRUE(testutil::WriteFile("long.ini", "[S]\n" + sLong));
  Profile profile("long.ini");
  EXPECT_EQ(profile.fn_iReadInt("S", "x", -1), -1);
  char dest[4000];
  // The value is the 3000 letters plus the 8 characters of "[S]x = 1", blanks inside it included.
  EXPECT_EQ(profile.fn_iReadString("S", "v", "", dest, sizeof dest), 3008);
}

struct WriteCase {
  const char* sName;
  const char* sBefore;  // null: no file
  const char* sSection;
  const char* sKey;
  const char* sAfter;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, PlacesTheKeyLine) {
  const WriteCase& c = GetParam();
  // The working directory may still hold w.ini from an earlier case, and a row with a null sBefore
  // needs the file to be absent.
  std::remove("w.ini");
  if (c.sBefore != nullptr) {
    ASSERT_TRUE(testutil::WriteFile("w.ini", c.sBefore));
  }
  Profile profile("w.ini");
  ASSERT_EQ(profile.fn_iWriteString(c.sSection, c.sKey, "v"), 1);
  EXPECT_EQ(testutil::Slurp("w.ini"), c.sAfter);
}

// Only lines that the write creates or replaces end in CRLF; the others keep their bytes. An
// unterminated last line is closed with CRLF first, so "x=1" does not run into the new key.
const WriteCase kWrites[] = {
    {"ReplaceInSection", "[A]\nx=1\ny : 2\n[B]\nx=3\n", "B", "x", "[A]\nx=1\ny : 2\n[B]\nx = v\r\n"},
    {"ReplaceColonLine", "[A]\nx=1\ny : 2\n", "A", "y", "[A]\nx=1\ny = v\r\n"},
    {"InsertBeforeNextHeader", "[A]\nx=1\n\n[B]\nk=3\n", "A", "k", "[A]\nx=1\n\nk = v\r\n[B]\nk=3\n"},
    {"AppendToLastSection", "[A]\nx=1\n", "A", "k", "[A]\nx=1\nk = v\r\n"},
    {"AppendNewSection", "[A]\nx=1\n", "B", "k", "[A]\nx=1\n[B]\r\nk = v\r\n"},
    {"CreateMissingFile", nullptr, "A", "k", "[A]\r\nk = v\r\n"},
    {"NullSectionReplacesFirst", "[A]\nk=1\n[B]\nk=2\n", nullptr, "k", "[A]\nk = v\r\n[B]\nk=2\n"},
    {"NullSectionAppends", "[A]\nx=1\n", nullptr, "k", "[A]\nx=1\nk = v\r\n"},
    {"UnterminatedLastLine", "[A]\nx=1", "A", "k", "[A]\nx=1\r\nk = v\r\n"},
    {"CommentKeptUntouched", "[A]\n;k=1\n  # k = 2  \nk=3\n", "A", "k", "[A]\n;k=1\n  # k = 2  \nk = v\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Keys, ProfileWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(ProfileWriteForms, IntFloatAndRoundTrip) {
  std::remove("rt.ini");
  Profile profile("rt.ini");
  ASSERT_EQ(profile.fn_iWriteInt("S", "i", -12), 1);
  ASSERT_EQ(profile.fn_iWriteFloat("S", "f", 2.5f), 1);
  const std::string sLong(5000, 'z');
  ASSERT_EQ(profile.fn_iWriteString("T", "long", sLong.c_str()), 1);
  // The second write to S joins the existing section, and T gets a header of its own. The float is
  // written with six decimals.
  EXPECT_EQ(testutil::Slurp("rt.ini"), "[S]\r\ni = -12\r\nf = 2.500000\r\n[T]\r\nlong = " + sLong + "\r\n");
  EXPECT_EQ(profile.fn_iReadInt("S", "i", 0), -12);
  EXPECT_EQ(profile.fn_fReadFloat("S", "f", 0), 2.5f);
  std::string dest(6000, '\0');
  EXPECT_EQ(profile.fn_iReadString("T", "long", "", dest.data(), 6000), 5000);
  EXPECT_EQ(profile.fn_iWriteInt("S", nullptr, 1), 0);
}

TEST(ProfileWriteForms, FailedWriteKeepsTheOldFile) {
  // A child whose file-size limit stops the write of the new content.
  ASSERT_TRUE(testutil::WriteFile("big.ini", "[A]\nx=1\n"));
  // The size limit is set in a child process because it would otherwise hold for the later tests
  // too.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ kills the process at the limit; ignored, it lets the write fail with an
    // error that Profile can report.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes are far fewer than the 1000-character value needs.
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    Profile profile("big.ini");
    // _exit ends the child without running the parent's exit handlers or flushing copied stdio
    // buffers. Status 0 means that the write returned 0, the expected failure.
    _exit(profile.fn_iWriteString("A", "x", std::string(1000, 'z').c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as written";
  EXPECT_EQ(testutil::Slurp("big.ini"), "[A]\nx=1\n");
  // A name starting with "big.ini." would be a leftover of the failed write; rfind from position 0
  // tests for just that prefix.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().rfind("big.ini.", 0), std::string::npos) << entry.path();
}

TEST(ProfileNames, LongNameIsRefused) {
  // 300 characters exceed the 255-byte limit that common Linux file systems set on a name.
  const std::string sLong(300, 'n');
  Profile profile(sLong.c_str());
  EXPECT_EQ(profile.fn_iWriteInt("A", "x", 1), 0);
  EXPECT_EQ(profile.fn_iReadInt("A", "x", 5), 5);
  Profile none(nullptr);
  EXPECT_EQ(none.fn_iWriteInt("A", "x", 1), 0);
}

TEST(ProfileHelpers, StringFilters) {
  char s1[] = " \t\r\na b \n";
  Profile::fn_vFilterLRSpace(s1);
  EXPECT_STREQ(s1, "a b");
  char s2[] = " a\tb\r\nc ";
  Profile::fn_vFilterSpace(s2);
  EXPECT_STREQ(s2, "abc");
  char s3[] = "abc";
  Profile::fn_vReverse(s3);
  EXPECT_STREQ(s3, "cba");
  // Null must be accepted without a crash; there is no result to compare.
  Profile::fn_vFilterLRSpace(nullptr);
  Profile::fn_vFilterSpace(nullptr);
  Profile::fn_vReverse(nullptr);
  char f[48];
  EXPECT_EQ(Profile::fn_pFloatToString(-1.5f, f), 1);
  EXPECT_STREQ(f, "-1.500000");
  EXPECT_EQ(Profile::fn_pFloatToString(1, nullptr), 0);
}

TEST(ProfileHelpers, IntToStringAgreesWithToChars) {
  // The longest result is INT_MIN in base 2: a sign, 32 digits and the terminator make exactly 34
  // bytes.
  char buf[34];
  for (int base = 2; base <= 36; ++base) {
    for (int num : {0, 1, -1, 255, -12, 123456789, INT_MAX, INT_MIN}) {
      char ref[40];
      auto r = std::to_chars(ref, ref + sizeof ref, num, base);
      std::string expected(ref, r.ptr);
      // std::to_chars writes lower-case letters, fn_pIntToString upper-case ones.
      for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      ASSERT_EQ(Profile::fn_pIntToString(num, buf, base), 1);
      EXPECT_EQ(std::string(buf), expected) << num << " base " << base;
    }
  }
  // Bases outside 2 to 36 are refused with 0, as is a null buffer.
  EXPECT_EQ(Profile::fn_pIntToString(5, buf, 1), 0);
  EXPECT_EQ(Profile::fn_pIntToString(5, buf, 37), 0);
  EXPECT_EQ(Profile::fn_pIntToString(5, nullptr, 10), 0);
}

}  // namespace
