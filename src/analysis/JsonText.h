// JSON results of the core: jsoncpp's stream writer at its default layout (tab indentation,
// members sorted by name, doubles with 17 significant digits, no final line break). Strings keep
// every byte from 0x20 up as it stands, so GBK text passes unchanged; only the quote, the
// backslash and control bytes are escaped (\b \t \n \f \r, the others as \u00XX, so that the
// text is always valid JSON).
#pragma once

#include <string>

#include <json/value.h>

std::string WriteJson(const Json::Value& value);
// The same for a value whose strings hold double-byte text (GBK, or BIG5 for its callers), so
// that the answer, read in that encoding, is JSON: a trail byte 0x5C ('\\') belongs to its
// character and is not escaped (an escaped one would swallow the next byte once the text is
// decoded), and a byte of 0x80 and up that starts no whole character becomes '?'.
std::string WriteJsonDoubleByte(const Json::Value& value);
// The same for GBK text that may be converted to the caller's encoding afterwards: a lead byte
// whose pair with a trail 0x5C is no GBK character becomes '?' and the backslash stays escaped
// (a conversion would decode the pair as a bad byte and a bare backslash).
std::string WriteJsonGbk(const Json::Value& value);
// The task code's name for the same writer.
inline std::string WriteJson2Str(const Json::Value& value) { return WriteJson(value); }
