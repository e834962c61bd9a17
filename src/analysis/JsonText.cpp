#include "analysis/JsonText.h"

#include <json/writer.h>

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}
