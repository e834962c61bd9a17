#include "analysis/JsonText.h"

#include <json/writer.h>

#include "encoding/CodeTable.h"

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

namespace {

// The double-byte writer; `isChar` says whether a lead byte and its trail 0x5C make a character
// that survives a conversion of the answer (when not, the lead byte becomes '?' and the backslash
// stays escaped, so the converted answer does not read it as an escape).
template <class IsChar>
std::string DoubleByteJson(const Json::Value& value, IsChar isChar) {
  // The writer copies bytes from 0x80 up unchanged and changes only ASCII bytes (escapes start
  // with '\\'), so a lead byte is followed by its trail as it stands, or by "\\\\" for a trail 0x5C.
  const std::string json = WriteJson(value);
  std::string out;
  out.reserve(json.size());
  auto isTrail = [](unsigned char c) { return c >= 0x40 && c != 0x7F && c != 0xFF; };
  for (size_t i = 0; i < json.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(json[i]);
    if (c < 0x80) {
      out += json[i];
      continue;
    }
    const unsigned char t = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
    if (c == 0x80 || c == 0xFF || !isTrail(t)) {
      out += '?';  // a lone byte: its character was cut or never was
    } else if (t != '\\') {
      out += json[i];
      out += json[i + 1];
      ++i;
    } else if (i + 2 < json.size() && json[i + 2] == '\\') {
      if (isChar(c)) {
        out += json[i];
        out += '\\';
      } else {
        out += "?\\\\";
      }
      i += 2;  // the trail and the escape the writer put before it
    } else {
      out += '?';  // the lead byte stood before an escaped control byte or quote
    }
  }
  return out;
}

}  // namespace

std::string WriteJsonDoubleByte(const Json::Value& value) {
  return DoubleByteJson(value, [](unsigned char) { return true; });
}

std::string WriteJsonGbk(const Json::Value& value) {
  const uint16_t* decode = GBKDecodeTable();
  return DoubleByteJson(value, [decode](unsigned char lead) { return decode[lead << 8 | 0x5C] != 0; });
}
