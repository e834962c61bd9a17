// The two file records of document text extraction and their one-line JSON form: a file found by a
// directory walk, and the text extracted from one file with the records of its members.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <json/value.h>

// One file found by a walk: its path, status-change time and size.
struct _tFileBasicInfo {
  std::string filename;
  int64_t timestamp = 0;  // status-change time, seconds
  uint64_t size = 0;

  _tFileBasicInfo() = default;
  _tFileBasicInfo(std::string sName, int64_t tTime, uint64_t nSize)
      : filename(std::move(sName)), timestamp(tTime), size(nSize) {}

  // Records are ordered by their change time alone.
  bool operator<(const _tFileBasicInfo& other) const { return timestamp < other.timestamp; }
  void reset();
  // Sets "filename", "timestamp" and "size" in root.
  void WriteJson(Json::Value& root) const;
  // The record as one compact JSON line (members by name, UTF-8 raw, a line feed at the end),
  // written into strJson; returns its text.
  const char* WriteJson(std::string& strJson) const;
  // Takes the three members from a JSON object. Text that is no JSON object, and members of
  // another type, leave the record (or that member) unchanged.
  void ReadJson(const char* sJson);
  void ReadJson(const Json::Value& root);
};

// The text of one file (UTF-8) with the records of the files it holds.
struct _tFileInfo : public _tFileBasicInfo {
  std::string org_file;  // the top-level file this record came from, as the caller named it
  // The name a user knows the file by: for a top-level file its path as given; for an archive
  // member or mail attachment its container's display name, "!/" and the member's name as the
  // container stores it ("in/mail.eml!/evil.zip!/docs/report.docx"). `filename` is where the
  // bytes were read (for members a private work file, gone after the parse).
  std::string display_name;
  // Empty when the file was read; otherwise why not (a damaged or encrypted member, a limit, a
  // converter that failed or ran out of time), and `text` holds nothing of it.
  std::string not_read;
  std::string name;      // base name without folder and last extension
  int format = -1;       // format code of the extension, -1 when unknown
  std::string author;    // always empty
  int child_count = 0;
  std::string text;
  std::vector<_tFileInfo> vecChild;

  void reset();
  // The base members, then "name", "format", "author", "child_count", "text", "org_file",
  // "display_name" (filename when empty), "not_read" (only when not empty) and "children": an array of the children's
  // objects when child_count > 0, null otherwise.
  void WriteJson(Json::Value& root) const;
  const char* WriteJson(std::string& strJson) const;
};

// The compact one-line writer of the records: members in ascending name order, no blanks, UTF-8
// written as it stands (control bytes escaped, so the line is always valid JSON), "\n" appended.
std::string WriteCompactJson(const Json::Value& root);
// Parses a whole text; false (and root untouched) when it is no valid JSON. Never throws.
bool ParseJsonText(const std::string& sText, Json::Value& root);
