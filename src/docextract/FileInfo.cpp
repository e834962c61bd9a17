/*
 * Converts the file records to and from JSON and resets them for reuse. The string forms of
 * WriteJson build an object through the Json::Value form and pass it to WriteCompactJson; the
 * derived record adds its own members to the base ones and calls itself for its children. Reading
 * covers the base record only, where ParseJsonText checks the text before any member is taken.
 */
#include "FileInfo.h"

#include <memory>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

std::string WriteCompactJson(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::string sText = Json::writeString(builder, root);
  sText += '\n';
  return sText;
}

bool ParseJsonText(const std::string& sText, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string sErrors;
  // JsonCpp reports nesting that is too deep by throwing, not by returning false, so both ways of
  // failing are caught here.
  try {
    if (!reader->parse(sText.data(), sText.data() + sText.size(), &value, &sErrors)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Parsing goes into a local value, so root changes only on success.
  root.swap(value);
  return true;
}

void _tFileBasicInfo::reset() {
  filename.clear();
  timestamp = 0;
  size = 0;
}

void _tFileBasicInfo::WriteJson(Json::Value& root) const {
  root["filename"] = filename;
  root["timestamp"] = Json::Int64(timestamp);
  root["size"] = Json::UInt64(size);
}

const char* _tFileBasicInfo::WriteJson(std::string& strJson) const {
  Json::Value root(Json::objectValue);
  WriteJson(root);
  strJson = WriteCompactJson(root);
  return strJson.c_str();
}

void _tFileBasicInfo::ReadJson(const char* sJson) {
  if (sJson == nullptr) return;
  Json::Value root;
  if (!ParseJsonText(sJson, root) || !root.isObject()) return;
  ReadJson(root);
}

void _tFileBasicInfo::ReadJson(const Json::Value& root) {
  // Looking up a name in a value that is neither object nor null would throw. In an object a
  // missing name gives null, which fails the type tests below and keeps the old value.
  if (!root.isObject()) return;
  // A member of another type (a progress file edited by hand, say) is left as it was: the JSON
  // library would throw on the conversion.
  const Json::Value& vName = root["filename"];
  if (vName.isString()) filename = vName.asString();
  const Json::Value& vTime = root["timestamp"];
  if (vTime.isInt64()) timestamp = vTime.asInt64();
  const Json::Value& vSize = root["size"];
  if (vSize.isUInt64()) size = vSize.asUInt64();
}

void _tFileInfo::reset() {
  _tFileBasicInfo::reset();
  org_file.clear();
  display_name.clear();
  not_read.clear();
  name.clear();
  format = -1;
  author.clear();
  child_count = 0;
  text.clear();
  vecChild.clear();
}

void _tFileInfo::WriteJson(Json::Value& root) const {
  _tFileBasicInfo::WriteJson(root);
  root["name"] = name;
  root["format"] = format;
  root["author"] = author;
  root["child_count"] = child_count;
  root["text"] = text;
  root["org_file"] = org_file;
  root["display_name"] = display_name.empty() ? filename : display_name;
  if (!not_read.empty()) root["not_read"] = not_read;
  // child_count decides, not the size of vecChild: children stored without raising the count are
  // not written.
  if (child_count > 0) {
    Json::Value children(Json::arrayValue);
    for (const _tFileInfo& child : vecChild) {
      Json::Value item(Json::objectValue);
      child.WriteJson(item);
      children.append(std::move(item));
    }
    root["children"] = std::move(children);
  } else {
    root["children"] = Json::Value(Json::nullValue);
  }
}

const char* _tFileInfo::WriteJson(std::string& strJson) const {
  Json::Value root(Json::objectValue);
  WriteJson(root);
  strJson = WriteCompactJson(root);
  return strJson.c_str();
}
