/*
 * Finds one value by substring search and copies it out, leaving the text untouched. The XML item
 * readers share a helper that marks where the value begins and ends, and differ in how they report
 * a missing closing tag or a value that is too long. Attribute and JSON readers build a key, find
 * it, and pass the place after it to one quote reader. The integer readers run atoi on the string
 * result.
 */
#include "text/ItemScrape.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The tags were built in 256-byte buffers: a longer name is never found, whatever the text holds.
constexpr size_t kMaxItemName = 252;

struct XmlSpan {
  const char* value = nullptr;  // just after the opening tag; null when it is missing
  const char* close = nullptr;  // the closing tag; null when it is missing
  size_t length = 0;
};

XmlSpan FindXmlItem(const char* sLine, const char* sItemName) {
  XmlSpan span;
  if (sLine == nullptr || sItemName == nullptr) {
    return span;
  }
  const size_t nameLen = std::strlen(sItemName);
  if (nameLen > kMaxItemName) {
    return span;
  }
  // Four extra bytes hold the longer form's "</", ">" and NUL, so snprintf cannot cut a name that
  // passed the check above.
  char open[kMaxItemName + 4];
  char close[kMaxItemName + 4];
  std::snprintf(open, sizeof(open), "<%s>", sItemName);
  std::snprintf(close, sizeof(close), "</%s>", sItemName);
  const char* start = std::strstr(sLine, open);
  if (start == nullptr) {
    return span;
  }
  // The 2 counts '<' and '>': for "<port>80</port>" the value starts 6 bytes after start and its
  // length is 2.
  span.value = start + nameLen + 2;
  span.close = std::strstr(span.value, close);
  span.length = span.close != nullptr ? static_cast<size_t>(span.close - span.value) : std::strlen(span.value);
  return span;
}

}  // namespace

bool GetXMLItemValue(const char* sLine, const char* sItemName, char* sValue, size_t nValueSize) {
  if (sValue == nullptr || nValueSize == 0) {
    return false;
  }
  *sValue = '\0';
  const XmlSpan span = FindXmlItem(sLine, sItemName);
  // Equality fails too, because the NUL needs a byte: a 4-byte value needs a buffer of 5.
  if (span.value == nullptr || span.length >= nValueSize) {
    return false;
  }
  std::memcpy(sValue, span.value, span.length);
  sValue[span.length] = '\0';
  return true;
}

const char* GetXMLItemValue(const char* sLine, const char* sItemName, std::string& sVal) {
  sVal.clear();
  const XmlSpan span = FindXmlItem(sLine, sItemName);
  if (span.value == nullptr) {
    return nullptr;
  }
  sVal.assign(span.value, span.length);
  return span.close;
}

int GetXMLItemInt(const char* sLine, const char* sItemName) {
  std::string value;
  // The returned position is ignored, so a value without a closing tag still counts; a missing
  // item leaves "" and atoi gives 0.
  GetXMLItemValue(sLine, sItemName, value);
  return std::atoi(value.c_str());
}

namespace {

// Reads the quoted text that opens at the first '"' at or after p; the closing quote or null.
const char* QuotedValue(const char* p, std::string& sVal) {
  const char* open = std::strchr(p, '"');
  if (open == nullptr) {
    return nullptr;
  }
  const char* close = std::strchr(open + 1, '"');
  if (close == nullptr) {
    // An unclosed quote yields null, yet sVal holds the rest of the text.
    sVal.assign(open + 1);
    return nullptr;
  }
  sVal.assign(open + 1, close - open - 1);
  return close;
}

}  // namespace

const char* GetXMLPropertyValue(const char* sLine, const char* sItemName, std::string& sVal,
                                const char* sLineEnd) {
  sVal.clear();
  if (sLine == nullptr || sItemName == nullptr) {
    return nullptr;
  }
  const std::string key = std::string(sItemName) + "=\"";
  const char* hit = std::strstr(sLine, key.c_str());
  // Only the start of the match is held to sLineEnd; the value may run past it.
  if (hit == nullptr || (sLineEnd != nullptr && hit > sLineEnd)) {
    return nullptr;
  }
  // Steps back onto the key's own quote, which QuotedValue must find first.
  return QuotedValue(hit + key.size() - 1, sVal);
}

const char* GetJsonItemValue(const char* sLine, const char* sItemName, std::string& sVal) {
  // A null text returns before the clear, so sVal keeps what the caller had in it.
  if (sLine == nullptr) {
    return nullptr;
  }
  sVal.clear();
  if (sItemName == nullptr) {
    return nullptr;
  }
  const std::string key = "\"" + std::string(sItemName) + "\":";
  const char* hit = std::strstr(sLine, key.c_str());
  if (hit == nullptr) {
    return nullptr;
  }
  // The key ends at the colon, so blanks before the opening quote are skipped.
  return QuotedValue(hit + key.size(), sVal);
}

int GetJsonItemInt(const char* sLine, const char* sItemName) {
  std::string value;
  GetJsonItemValue(sLine, sItemName, value);
  return std::atoi(value.c_str());
}
