/*
 * Builds the escaped copy in one pass, byte by byte.
 */
#include "base/XmlEscape.h"

bool IsXmlForbiddenByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

std::string XmlEscape(std::string_view sText) {
  std::string out;
  // Only a lower bound: "&" grows from one byte to five.
  out.reserve(sText.size());
  for (const char c : sText) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += IsXmlForbiddenByte(static_cast<unsigned char>(c)) ? ' ' : c;
    }
  }
  return out;
}
