// Text for XML 1.0 documents.
#pragma once

#include <string>
#include <string_view>

// Whether XML 1.0 forbids the byte in a document: the control bytes below 0x20 other than tab, line
// feed and carriage return. No document may hold them, not even escaped or inside CDATA. (Bytes of
// GBK, BIG5 and UTF-8 characters are never below 0x20, so testing byte by byte cuts no character.)
bool IsXmlForbiddenByte(unsigned char c);

// The text as XML character data: "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;"; each
// forbidden control byte written as a blank (words stay apart and the text keeps its length);
// every other byte as it stands.
std::string XmlEscape(std::string_view sText);
