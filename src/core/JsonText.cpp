/*
 * Builds JSON by appending to a string: member names are quoted and escaped here, while member
 * values are pasted in unchanged, so a string value must have gone through AppendJsonString first.
 */
#include "JsonText.h"

#include <cstdio>

void AppendJsonString(std::string& out, const char* s, size_t n) {
  out += '"';
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, because a GBK or UTF-8 byte held in a signed char is negative and would pass the
    // test for control bytes below.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof(buf), "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string JsonObjectArray(const std::vector<JsonMembers>& vecObjects) {
  if (vecObjects.empty()) return "null";
  std::string out = "[\n";
  for (size_t k = 0; k < vecObjects.size(); ++k) {
    out += "\t{\n";
    const JsonMembers& members = vecObjects[k];
    for (size_t m = 0; m < members.size(); ++m) {
      out += "\t\t";
      AppendJsonString(out, members[m].first);
      out += " : ";
      out += members[m].second;
      out += m + 1 < members.size() ? ",\n" : "\n";
    }
    out += k + 1 < vecObjects.size() ? "\t},\n" : "\t}\n";
  }
  out += "]";
  return out;
}
