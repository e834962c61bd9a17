/*
 * Pins down how values are scraped out of XML and JSON text by plain searching, without a parser.
 * The finders deliver the value through an output argument and, in the string forms, return a
 * pointer to the closing tag or quote, from which a caller can go on searching. A null return does
 * not always mean an empty value: when the closing mark is missing, the rest of the text is still
 * delivered.
 */
#include "text/ItemScrape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Every case goes through both the buffer form and the string form, which must agree on the value
// but not on the result. For "<Log>on and on" the buffer form answers true while the string form
// answers null, as there is no closing tag to point to. An opening tag with attributes does not
// match, and nesting is not tracked: the first closing tag ends the value, so "<a><a>x</a></a>"
// yields "<a>x".
TEST(XmlItem, Table) {
  struct Case {
    const char* text;
    const char* name;
    bool found;        // buffer form
    const char* value;
    bool closed;       // string form answers the closing tag
  } cases[] = {
      {"<Log>off</Log>", "Log", true, "off", true},
      {"<Log> off </Log>", "Log", true, " off ", true},
      {"<Log type=\"x\">off</Log>", "Log", false, "", false},
      {"<log>off</log>", "Log", false, "", false},
      {"<Log>on and on", "Log", true, "on and on", false},
      {"<a><a>x</a></a>", "a", true, "<a>x", true},
      {"<Data>&lt;1&gt;</Data>", "Data", true, "&lt;1&gt;", true},
      {"<x>1</x><x>2</x>", "x", true, "1", true},
      {"", "x", false, "", false},
  };
  for (auto& c : cases) {
    char buf[64];
    // The old content shows that a miss clears the output instead of leaving the previous value in
    // place.
    std::strcpy(buf, "stale");
    EXPECT_EQ(GetXMLItemValue(c.text, c.name, buf, sizeof(buf)), c.found) << c.text;
    EXPECT_STREQ(buf, c.value) << c.text;
    std::string value = "stale";
    const char* close = GetXMLItemValue(c.text, c.name, value);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(close != nullptr, c.closed) << c.text;
    if (close != nullptr) {
      EXPECT_EQ(std::strncmp(close, "</", 2), 0);
    }
  }
}

// Capacity includes the terminating NUL: seven characters fill the 8-byte buffer, while eight are
// refused outright and leave an empty string, not a truncated value.
TEST(XmlItem, BufferFormKeepsToItsCapacity) {
  char buf[8];
  std::memset(buf, '#', sizeof(buf));
  EXPECT_TRUE(GetXMLItemValue("<k>1234567</k>", "k", buf, sizeof(buf)));
  EXPECT_STREQ(buf, "1234567");
  char small[8];
  char guard[4] = {'G', 'G', 'G', 0};
  EXPECT_FALSE(GetXMLItemValue("<k>12345678</k>", "k", small, sizeof(small)));
  EXPECT_STREQ(small, "");
  EXPECT_STREQ(guard, "GGG");
  EXPECT_FALSE(GetXMLItemValue("<k>1</k>", "k", small, 0));
}

// The longest name that can be found has 252 bytes, which makes its closing tag 255 characters
// long. One byte more and the search answers null even though the element is there.
TEST(XmlItem, LongNamesAreNeverFound) {
  const std::string name(253, 'n');
  const std::string text = "<" + name + ">v</" + name + ">";
  std::string value;
  EXPECT_EQ(GetXMLItemValue(text.c_str(), name.c_str(), value), nullptr);
  const std::string fits(252, 'n');
  const std::string text2 = "<" + fits + ">v</" + fits + ">";
  EXPECT_NE(GetXMLItemValue(text2.c_str(), fits.c_str(), value), nullptr);
  EXPECT_EQ(value, "v");
}

// A value that is no number and a missing element both give 0, so callers cannot tell either from
// a stored zero.
TEST(XmlItem, Ints) {
  EXPECT_EQ(GetXMLItemInt("<n>42</n>", "n"), 42);
  EXPECT_EQ(GetXMLItemInt("<n>x</n>", "n"), 0);
  EXPECT_EQ(GetXMLItemInt("<m>1</m>", "n"), 0);
}

TEST(XmlProperty, Table) {
  const char* text = "<w:p w:val=\"left\" id=\"7\"/><w:r w:val=\"bold\"/>";
  std::string v;
  const char* end = GetXMLPropertyValue(text, "w:val", v, nullptr);
  EXPECT_EQ(v, "left");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(*end, '"');
  end = GetXMLPropertyValue(end, "w:val", v, nullptr);  // the caller goes on from the closing quote
  EXPECT_EQ(v, "bold");
  // text + 5 is where w:val begins, so id lies beyond the bound and is not reported, and the value
  // is cleared. A null bound, as in the other calls, sets no such limit.
  EXPECT_EQ(GetXMLPropertyValue(text, "id", v, text + 5), nullptr);  // begins after sLineEnd
  EXPECT_EQ(v, "");
  EXPECT_EQ(GetXMLPropertyValue("a = \"x\"", "a", v, nullptr), nullptr);  // no blanks around '='
  EXPECT_EQ(GetXMLPropertyValue("a=\"open", "a", v, nullptr), nullptr);
  EXPECT_EQ(v, "open");
}

// The value is whatever stands between the next two quotes after the key and its colon. With "a":5
// that is the following key, b. Backslash escapes are not interpreted, so e\"q ends at the escaped
// quote and keeps the backslash.
TEST(JsonItem, Table) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
    bool closed;
  } cases[] = {
      {"{\"a\":\"x\"}", "a", "x", true},
      {"{\"a\":5,\"b\":\"c\"}", "a", "b", true},  // not a string: the next quoted text
      {"{\"a\": \"spaced\"}", "a", "spaced", true},
      {"{\"a\" : \"x\"}", "a", "", false},  // the key must be followed by ':' directly
      {"{\"a\":\"open", "a", "open", false},
      {"{\"a\":\"e\\\"q\"}", "a", "e\\", true},
      {"{}", "a", "", false},
  };
  for (auto& c : cases) {
    std::string v = "stale";
    const char* close = GetJsonItemValue(c.text, c.key, v);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(close != nullptr, c.closed) << c.text;
  }
  // Null text returns before the output is touched, unlike a key that is not found, which clears
  // it.
  std::string untouched = "keep";
  EXPECT_EQ(GetJsonItemValue(nullptr, "a", untouched), nullptr);
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(GetJsonItemInt("{\"n\":\"12\"}", "n"), 12);
  // The integer form reads quoted numbers only; a bare 12 has no quoted text after it and gives 0.
  EXPECT_EQ(GetJsonItemInt("{\"n\":12}", "n"), 0);
}
