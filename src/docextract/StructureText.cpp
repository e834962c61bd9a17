/*
 * Converts between plain strings and the text of XML elements. XmlText escapes markup but uses
 * IsReference to leave existing references alone, so applying it twice gives the same result as
 * once. XmlValueBack decodes the five predefined entities in a single pass.
 */
#include "StructureText.h"

#include <cctype>
#include <cstring>

namespace {

// Whether the text from i is the rest of a character or entity reference after its "&"
// ("name;", "#123;", "#x1F;").
static bool IsReferenceBody(const std::string& s, size_t i) {
  if (i < s.size() && s[i] == '#') {
    ++i;
    const bool bHex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (bHex) ++i;
    const size_t nDigits = i;
    while (i < s.size() && (bHex ? isxdigit(static_cast<unsigned char>(s[i])) : isdigit(static_cast<unsigned char>(s[i])))) {
      ++i;
    }
    // At least one digit and the ";" are required, so "&#x;" is no reference.
    return i > nDigits && i < s.size() && s[i] == ';';
  }
  const size_t nName = i;
  while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '-' || s[i] == '.')) ++i;
  return i > nName && isalpha(static_cast<unsigned char>(s[nName])) && i < s.size() && s[i] == ';';
}

bool IsReference(const std::string& s, size_t nPos) {
  return nPos < s.size() && s[nPos] == '&' && IsReferenceBody(s, nPos + 1);
}

}  // namespace

std::string XmlText(const std::string& sText) {
  std::string out;
  out.reserve(sText.size());
  for (size_t i = 0; i < sText.size(); ++i) {
    const char c = sText[i];
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&' && !IsReference(sText, i)) {
      // "AT&T &lt; <b>" becomes "AT&amp;T &lt; &lt;b&gt;": the first "&" has no ";" after its
      // name, while the second begins a reference and is copied below.
      out += "&amp;";
    } else if (IsXmlForbiddenByte(static_cast<unsigned char>(c))) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string XmlValueBack(const std::string& sValue) {
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < sValue.size(); ++i) {
    bool bDone = false;
    if (sValue[i] == '&') {
      for (const auto& e : kEntities) {
        const size_t n = strlen(e.entity);
        if (sValue.compare(i, n, e.entity) == 0) {
          out += e.c;
          // Moves to the entity's last character, and the loop steps past it. Decoded output is
          // not read again, so "&amp;lt;" gives "&lt;" and not "<".
          i += n - 1;
          bDone = true;
          break;
        }
      }
    }
    if (!bDone) out += sValue[i];
  }
  return out;
}
