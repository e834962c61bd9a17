// The parameter reader: path lookups, bounded to the parent element, blanks, defaults, lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestUtil.h"
#include "XMLParamReader.h"

namespace {

// The argument is usually a temporary string that is gone before the first lookup, so these tests
// depend on the reader not pointing into it afterwards. The length is passed separately, so the
// text needs no terminator.
CXMLParamReader Reader(const std::string& s) { return CXMLParamReader(s.data(), static_cast<int>(s.size())); }

// One row of the lookup table. sValue is compared on failure too, so rows with bFound false give
// the empty string there.
struct LookupCase {
  const char* sName;
  const char* sText;
  const char* sPath;
  bool bFound;
  const char* sValue;
};

class ParamLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ParamLookup, FindsTheValueAlongThePath) {
  const LookupCase& c = GetParam();
  CXMLParamReader reader = Reader(c.sText);
  // The old content makes an untouched output visible: a failed string lookup has to clear it,
  // unlike the number lookups, which keep the caller's default.
  std::string value = "stale";
  EXPECT_EQ(reader.getParamString(c.sPath, value), c.bFound);
  EXPECT_EQ(value, c.sValue);
}

// A segment is matched as the whole text between the angle brackets, so rule id="2" opens the
// element while a bare closing rule tag ends it. In the line-break row each control character
// becomes one blank and the ends are trimmed: b, CR, LF, c gives two blanks between b and c.
const LookupCase kLookups[] = {
    {"TopLevel", "<certainty> 0.8 </certainty>", "certainty", true, "0.8"},
    {"Nested", "<rules><rulenum>3</rulenum></rules>", "rules.rulenum", true, "3"},
    {"AttributeSegmentClosesWithBareWord", "<rule id=\"2\"><classid>a</classid></rule>", "rule id=\"2\".classid", true,
     "a"},
    {"EmptyElementIsFound", "<a><b></b></a>", "a.b", true, ""},
    // A child missing from the first element is missing: it is not taken from the next one.
    {"ChildSoughtOnlyInsideItsParent",
     "<rule id=\"0\"><x>1</x></rule><rule id=\"1\"><y>2</y></rule>", "rule id=\"0\".y", false, ""},
    {"FirstMatchInsideParentWins", "<a><b>1</b><b>2</b></a>", "a.b", true, "1"},
    {"BlankInsideTagMakesItUnfindable", "<classid >x</classid>", "classid", false, ""},
    {"MissingClosingTag", "<a>1", "a", false, ""},
    {"LineBreaksAndTabsBecomeBlanks", "<v>\r\n\ta\tb\r\nc \n</v>", "v", true, "a b  c"},
    {"NoEntityDecoding", "<v>&lt;x&gt;</v>", "v", true, "&lt;x&gt;"},
    {"ClosingTagMustLieInsideParent", "<a><b>1</a></b>", "a.b", false, ""},
};

// The row name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Paths, ParamLookup, ::testing::ValuesIn(kLookups),
                         [](const auto& info) { return std::string(info.param.sName); });

TEST(ParamReader, NumberLookupsKeepTheDefaultOnFailure) {
  CXMLParamReader reader = Reader("<i>42abc</i><f> 2.5 </f><e></e>");
  // The value -7 occurs nowhere in the text, so finding it after the failed lookups proves that
  // the defaults were not written.
  int i = -7;
  float f = -7;
  double d = -7;
  EXPECT_FALSE(reader.getParamInt("missing", i));
  EXPECT_FALSE(reader.getParamFloat("missing", f));
  EXPECT_FALSE(reader.getParamDouble("missing", d));
  EXPECT_EQ(i, -7);
  EXPECT_EQ(f, -7.0f);
  EXPECT_EQ(d, -7.0);
  EXPECT_TRUE(reader.getParamInt("i", i));
  // Conversion stops at the first character that is no digit: "42abc" reads as 42 and still counts
  // as found.
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(reader.getParamFloat("f", f));
  EXPECT_EQ(f, 2.5f);
  EXPECT_TRUE(reader.getParamInt("e", i));  // an empty element reads as 0
  EXPECT_EQ(i, 0);
  // A value beyond the float range reads as infinity.
  CXMLParamReader huge = Reader("<f>1e300</f>");
  EXPECT_TRUE(huge.getParamFloat("f", f));
  EXPECT_TRUE(std::isinf(f));
}

TEST(ParamReader, FailedLookupNamesTheTagAndLongSegmentsFail) {
  CXMLParamReader reader = Reader("<a><b>1</b></a>");
  std::string value;
  EXPECT_FALSE(reader.getParamString("a.c", value));
  // The message names the segment that failed, not the whole path: a was found, c was not.
  EXPECT_STREQ(reader.GetErrMsg(), "Can't find the tag: <c>");
  const std::string sLong(150, 'x');
  CXMLParamReader longTag = Reader("<" + sLong + ">1</" + sLong + ">");
  EXPECT_FALSE(longTag.getParamString(sLong.c_str(), value));
  // Only the fixed 21-character start of the message is compared, so the test does not settle how
  // much of the 150-character name is shown.
  EXPECT_EQ(std::string(longTag.GetErrMsg()).substr(0, 21), "Can't find the tag: <");
  // A segment of exactly 99 bytes is accepted.
  const std::string s99(99, 'y');
  CXMLParamReader tag99 = Reader("<" + s99 + ">1</" + s99 + ">");
  EXPECT_TRUE(tag99.getParamString(s99.c_str(), value));
}

TEST(ParamReader, WithoutTextEveryLookupFails) {
  std::string value;
  // A null pointer must win over the length of 5 that comes with it; in the next case the length
  // of 0 must win over the valid text.
  CXMLParamReader none(nullptr, 5);
  EXPECT_FALSE(none.getParamString("a", value));
  CXMLParamReader empty("<a>1</a>", 0);
  EXPECT_FALSE(empty.getParamString("a", value));
  CXMLParamReader missing("no-such-file.rules");
  EXPECT_FALSE(missing.HasText());
  EXPECT_FALSE(missing.getParamString("a", value));
  CXMLParamReader nullPath = Reader("<a>1</a>");
  EXPECT_FALSE(nullPath.getParamString(nullptr, value));
}

TEST(ParamReader, ReadsAFileUpToANulByte) {
  // The explicit length of 17 is 8 + 1 + 8 bytes. Without it the string would end at the NUL and
  // the file would never contain the b element.
  ASSERT_TRUE(testutil::WriteFile("params.txt", std::string("<a>1</a>\0<b>2</b>", 17)));
  CXMLParamReader reader("params.txt");
  std::string value;
  EXPECT_TRUE(reader.getParamString("a", value));
  EXPECT_FALSE(reader.getParamString("b", value));
}

TEST(ParamReader, ReportsTheLineOfTheLastElementFound) {
  CXMLParamReader reader = Reader("<a>\n<b>\n\n<c>1</c></b>\n</a>");
  std::string value;
  EXPECT_TRUE(reader.getParamString("a.b.c", value));
  EXPECT_EQ(reader.GetLastLine(), 4);
  EXPECT_FALSE(reader.getParamString("a.b.d", value));
  EXPECT_EQ(reader.GetLastLine(), 2);  // b, the innermost element found
  EXPECT_FALSE(reader.getParamString("z", value));
  EXPECT_EQ(reader.GetLastLine(), 0);
}

}  // namespace
