/*
 * Checks XmlEscape on a table of texts, then the forbidden-byte test on all 256 byte values.
 * Markup characters become references, control bytes that XML 1.0 forbids become blanks, and GBK
 * and UTF-8 bytes pass through unchanged.
 */
#include "base/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

TEST(XmlEscape, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"empty", "", ""},
      {"plain text", "abc 123", "abc 123"},
      {"markup characters", "a<b&c]]>d", "a&lt;b&amp;c]]&gt;d"},
      {"an existing reference is escaped again", "&amp;", "&amp;amp;"},
      {"quotes stand", "\"x\" 'y'", "\"x\" 'y'"},
      {"tab and line ends stand", "a\tb\r\nc", "a\tb\r\nc"},
      {"forbidden control bytes become blanks", std::string("a\x01" "b\x1f" "c\x0b\x0c", 7) + std::string(1, '\0') + "z",
       "a b c   z"},
      {"DEL stands (XML 1.0 allows it)", "a\x7f" "b", "a\x7f" "b"},
      {"GBK with trail bytes that look like ASCII", "\x81\x5C\x95\x40", "\x81\x5C\x95\x40"},
      {"UTF-8", "\xE4\xB8\xAD<", "\xE4\xB8\xAD&lt;"},
      {"cluster feature", "a<b&c]]>\x01\t\r\nz", "a&lt;b&amp;c]]&gt; \t\r\nz"},
  };
  // Escaping twice changes the text again, as "&amp;" turns into "&amp;amp;", so callers must
  // apply it once.
  for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.text), c.expected) << c.name;
}

TEST(XmlEscape, ForbiddenBytesAreExactlyTheControlsBesidesTabAndLineEnds) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int c = 0; c < 256; ++c) {
    const bool bForbidden = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    EXPECT_EQ(IsXmlForbiddenByte(static_cast<unsigned char>(c)), bForbidden) << c;
  }
}
