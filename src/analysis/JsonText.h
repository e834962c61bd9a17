// JSON results of the core: jsoncpp's stream writer at its default layout (tab indentation,
// members sorted by name, doubles with 17 significant digits, no final line break). Strings keep
// every byte from 0x20 up as it stands, so GBK text passes unchanged; only the quote, the
// backslash and control bytes are escaped (\b \t \n \f \r, the others as \u00XX, so that the
// text is always valid JSON).
#pragma once

#include <string>

#include <json/value.h>

std::string WriteJson(const Json::Value& value);
// The task code's name for the same writer.
inline std::string WriteJson2Str(const Json::Value& value) { return WriteJson(value); }
