/*
 * Collects what a scan finds and carries it to and from a line of JSON. Findings gather on an
 * illegal and a legal side, where a repeated class adds to its count and a repeated key, rule or
 * detail is dropped. Writing goes either through a Json::Value tree or straight into a string by
 * JsonLine; the two must agree on members and on the score, which both recompute first. Reading
 * goes through a tree into a blanked record, so a missing or mistyped member ends up empty or
 * zero.
 */
#include "ScanResult.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "base/Globals.h"
#include "base/Log.h"

namespace {

const char kReadError[] = "Read Record Infor Error!";

bool ParseJson(const std::string& sText, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string sErrors;
  try {
    return reader->parse(sText.data(), sText.data() + sText.size(), &root, &sErrors);
  } catch (const std::exception&) {
    // jsoncpp throws on some input, such as nesting beyond its stack limit; callers see that as an
    // ordinary parse failure.
    return false;
  }
}

// A GBK JSON line written for GBK readers keeps a trail byte 0x5C unescaped; for a byte reader it
// becomes an escape. This puts the escape back: every two-byte character whose trail is 0x5C gets
// "\\\\" as its trail.
std::string EscapeGbkTrails(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += s[i];
    // A lead byte takes the next byte with it, so a trail is not mistaken for a lead: D5 5C
    // becomes D5 5C 5C. A lead at the very end is copied alone.
    if (c >= 0x81 && c != 0xFF && i + 1 < s.size()) {
      ++i;
      if (s[i] == '\\') {
        out += "\\\\";
      } else {
        out += s[i];
      }
    }
  }
  return out;
}

// The const lookup adds nothing to root and gives null for a missing member. Root must be an
// object or null, which the ReadJson methods check first.
std::string MemberString(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isString() ? v.asString() : std::string();
}

double MemberDouble(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isNumeric() ? v.asDouble() : 0.0;
}

// A whole-valued real such as 3.0 counts as an int here; 3.5 or a number outside int's range reads
// as 0.
int MemberInt(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isInt() ? v.asInt() : 0;
}

void ReadStrings(const Json::Value& v, std::vector<std::string>& out) {
  out.clear();
  if (!v.isArray()) return;
  for (const Json::Value& item : v) {
    // Items that are not strings are skipped, so later ones move up a place.
    if (item.isString()) out.push_back(item.asString());
  }
}

void WriteStrings(const std::vector<std::string>& vec, Json::Value& out) {
  out = Json::Value(Json::arrayValue);
  for (const std::string& s : vec) out.append(s);
}

// The writer of the JSON line, byte for byte as jsoncpp's compact writer with raw UTF-8 writes it
// (members by name, doubles with 17 significant digits). With bDoubleByte the strings are written
// for readers of a double-byte text: a trail byte 0x5C stays as it is, and a byte from 0x80 up that
// starts no whole character becomes '?'.
class JsonLine {
 public:
  JsonLine(std::string& out, bool bDoubleByte) : m_out(out), m_bDoubleByte(bDoubleByte) {}
  // Names go out unescaped, so only plain literals may be passed. The flag makes the value that
  // follows write no comma.
  void Key(const char* sName) {
    Separator();
    m_out += '"';
    m_out += sName;
    m_out += "\":";
    m_bAfterKey = true;
  }
  void Open(char c) {
    Separator();
    m_out += c;
    m_bFirst = true;
  }
  void Close(char c) {
    m_out += c;
    // The closed container is now a value of its parent, so whatever follows it needs a comma.
    // This is why no stack of nesting levels is kept.
    m_bFirst = false;
  }
  void Int(long long n) {
    Separator();
    // The longest value, with its sign, takes 20 characters; to_chars writes no terminator, hence
    // the append up to r.ptr.
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, n);
    m_out.append(buf, r.ptr);
  }
  void Null() {
    Separator();
    m_out += "null";
  }
  void Double(double d) {
    Separator();
    if (std::isnan(d)) {
      m_out += "null";
    } else if (std::isinf(d)) {
      m_out += d < 0 ? "-1e+9999" : "1e+9999";
    } else {
      // As printf's "%.17g".
      char buf[40];
      const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
      m_out.append(buf, r.ptr);
      // A whole number gets ".0" so that it still reads as a real: 3 becomes 3.0, while 1e+20
      // already shows its kind.
      if (std::find_if(buf, r.ptr, [](char c) { return c == '.' || c == 'e'; }) == r.ptr) m_out += ".0";
    }
  }
  void String(const std::string& s) {
    Separator();
    m_out += '"';
    // Runs of bytes written as they stand go out in one piece.
    const char* p = s.data();
    const size_t n = s.size();
    // Start of the bytes not yet copied. Each replacement first flushes up to i, then moves run
    // past the replaced byte; the append after the loop writes the rest.
    size_t run = 0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(p[i]);
      if (c >= 0x80 && m_bDoubleByte) {
        const unsigned char t = i + 1 < n ? static_cast<unsigned char>(p[i + 1]) : 0;
        // A missing trail counts as 0 and fails the test too. Only the lead is replaced and i
        // stays on it, so in C4 22 the quote is still seen and escaped next; otherwise it would
        // end the string early.
        if (c == 0x80 || c == 0xFF || t < 0x40 || t == 0x7F || t == 0xFF) {
          m_out.append(p + run, i - run);
          m_out += '?';
          run = i + 1;
        } else {
          // Skips the trail, so a 0x5C there is not escaped and a high trail byte is not taken for
          // a new lead.
          ++i;
        }
        continue;
      }
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      m_out.append(p + run, i - run);
      run = i + 1;
      switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          m_out += buf;
        }
      }
    }
    m_out.append(p + run, n - run);
    m_out += '"';
  }
  void Strings(const std::vector<std::string>& vec) {
    Open('[');
    for (const std::string& s : vec) String(s);
    Close(']');
  }
  // Members must stay in byte order of their names, as jsoncpp keeps an object's members sorted.
  // Empty lists are left out, as in _tScanResultBasic::WriteJson; a change to one needs the same
  // change in the other.
  void Side(const _tScanResultBasic& side) {
    Open('{');
    if (!side.vecClass.empty()) {
      Key("classes");
      Open('[');
      for (const _stTermFreq& entry : side.vecClass) {
        Open('{');
        Key("freq");
        Int(entry.freq);
        Key("word");
        String(entry.word);
        Close('}');
      }
      Close(']');
    }
    Key("hit_count");
    Int(side.hit_count);
    if (!side.vecKey.empty()) {
      Key("keys");
      Strings(side.vecKey);
    }
    Key("scan_val");
    Double(side.scan_val);
    Close('}');
  }

 private:
  // Runs before each key and value. Open, Key, Int, Key, Int gives {"a":1,"b":2}: no comma after
  // the brace or a colon, one before the second key.
  void Separator() {
    if (m_bAfterKey) {
      m_bAfterKey = false;
      return;
    }
    if (!m_bFirst) m_out += ',';
    m_bFirst = false;
  }
  std::string& m_out;
  bool m_bDoubleByte;
  bool m_bFirst = true;
  bool m_bAfterKey = false;
};

}  // namespace

// ---- _tScanResultBasic ----

bool _tScanResultBasic::AddClass(const std::string& sClass, int nFreq) {
  // True means the entry was appended and is last in vecClass; CVorsk::ScanGbk relies on that to
  // remember its place.
  for (_stTermFreq& entry : vecClass) {
    if (entry.word == sClass) {
      entry.freq += nFreq;
      return false;
    }
  }
  _stTermFreq entry;
  entry.word = sClass;
  entry.freq = nFreq;
  vecClass.push_back(entry);
  return true;
}

bool _tScanResultBasic::AddKey(const std::string& sKey) {
  if (std::find(vecKey.begin(), vecKey.end(), sKey) != vecKey.end()) return false;
  vecKey.push_back(sKey);
  return true;
}

void _tScanResultBasic::reset() {
  scan_val = 0;
  hit_count = 0;
  vecClass.clear();
  vecKey.clear();
}

const char* _tScanResultBasic::GetClassStr(std::string& out) const {
  out.clear();
  for (const _stTermFreq& entry : vecClass) {
    // Unnamed classes are skipped, and testing out rather than a position avoids a leading '#'.
    // Two classes give "a/2#b/1". The returned pointer belongs to out and lasts until out changes.
    if (entry.word.empty()) continue;
    if (!out.empty()) out += '#';
    out += entry.word;
    out += '/';
    out += std::to_string(entry.freq);
  }
  return out.c_str();
}

void _tScanResultBasic::WriteJson(Json::Value& root) const {
  root = Json::Value(Json::objectValue);
  root["scan_val"] = scan_val;
  root["hit_count"] = hit_count;
  if (!vecClass.empty()) {
    Json::Value& classes = root["classes"];
    classes = Json::Value(Json::arrayValue);
    for (const _stTermFreq& entry : vecClass) {
      Json::Value item(Json::objectValue);
      item["word"] = entry.word;
      item["freq"] = entry.freq;
      classes.append(item);
    }
  }
  if (!vecKey.empty()) WriteStrings(vecKey, root["keys"]);
}

void _tScanResultBasic::ReadJson(const Json::Value& root) {
  reset();
  // A side missing from the text arrives as null and stays empty.
  if (!root.isObject()) return;
  scan_val = MemberDouble(root, "scan_val");
  hit_count = MemberInt(root, "hit_count");
  const Json::Value& classes = root["classes"];
  if (classes.isArray()) {
    for (const Json::Value& item : classes) {
      if (!item.isObject()) continue;
      _stTermFreq entry;
      entry.word = MemberString(item, "word");
      entry.freq = MemberInt(item, "freq");
      // Entries are taken as listed, without merging equal names as AddClass does.
      vecClass.push_back(entry);
    }
  }
  ReadStrings(root["keys"], vecKey);
}

// ---- _tScanResult ----

_tScanResult& _tScanResult::operator=(const _tScanResult& other) {
  if (this == &other) return *this;
  // Members are copied one by one, so a field added to the record must be added here too. The
  // blanking in ReadJson also goes through this operator.
  org_file = other.org_file;
  filename = other.filename;
  line_id = other.line_id;
  score = other.score;
  illegal = other.illegal;
  legal = other.legal;
  vecRule = other.vecRule;
  vecDetail = other.vecDetail;
  return *this;
}

bool _tScanResult::AddRule(const std::string& sRule) {
  if (sRule.empty() || std::find(vecRule.begin(), vecRule.end(), sRule) != vecRule.end()) return false;
  vecRule.push_back(sRule);
  return true;
}

void _tScanResult::AddDetail(std::string& sDetail) {
  if (sDetail.empty()) return;
  // Works on the caller's string, and before the search, so "a\tb" and "a b" count as the same
  // detail.
  for (char& c : sDetail) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  if (std::find(vecDetail.begin(), vecDetail.end(), sDetail) == vecDetail.end()) vecDetail.push_back(sDetail);
}

// org_file and filename are kept, unlike in ReadJson, which blanks the whole record.
void _tScanResult::reset() {
  line_id = 0;
  score = 0;
  vecRule.clear();
  vecDetail.clear();
  illegal.reset();
  legal.reset();
}

// Sorts the highest score first, ties by the larger illegal value. The score is only as fresh as
// the last WriteJson or ReadJson.
bool _tScanResult::operator<(const _tScanResult& other) const {
  if (score != other.score) return score > other.score;
  return illegal.scan_val > other.illegal.scan_val;
}

void _tScanResult::WriteJson(Json::Value& root) {
  // CVorsk::ScanGbk puts negative weights on the legal side, so legal findings lower the score at
  // double strength: illegal 10 and legal -3 give 4.
  score = illegal.scan_val + 2 * legal.scan_val;
  root = Json::Value(Json::objectValue);
  legal.WriteJson(root["legal"]);
  illegal.WriteJson(root["illegal"]);
  if (vecRule.empty()) {
    // Rules is written even when empty, as null, whereas Details is left out; ReadStrings turns
    // both back into an empty list.
    root["Rules"] = Json::Value(Json::nullValue);
  } else {
    WriteStrings(vecRule, root["Rules"]);
  }
  if (!vecDetail.empty()) WriteStrings(vecDetail, root["Details"]);
  root["org_file"] = org_file;
  root["filename"] = filename;
  root["line_id"] = line_id;
  root["score"] = score;
}

const char* _tScanResult::WriteJson(std::string& out, bool bDoubleByte) {
  score = illegal.scan_val + 2 * legal.scan_val;
  out.clear();
  JsonLine json(out, bDoubleByte);
  json.Open('{');
  // Names follow byte order, capitals first, to match the sorted tree form; a new member must go
  // in at its sorted place.
  if (!vecDetail.empty()) {
    json.Key("Details");
    json.Strings(vecDetail);
  }
  json.Key("Rules");
  if (vecRule.empty()) {
    json.Null();
  } else {
    json.Strings(vecRule);
  }
  json.Key("filename");
  json.String(filename);
  json.Key("illegal");
  json.Side(illegal);
  json.Key("legal");
  json.Side(legal);
  json.Key("line_id");
  json.Int(line_id);
  json.Key("org_file");
  json.String(org_file);
  json.Key("score");
  json.Double(score);
  json.Close('}');
  out += '\n';
  return out.c_str();
}

bool _tScanResult::ReadJson(const char* sJson) {
  *this = _tScanResult();
  // Null becomes an empty text, which yields no object and so takes the error path with the record
  // left blank.
  const std::string sText = sJson != nullptr ? sJson : "";
  Json::Value root;
  // A GBK line written for GBK readers is retried with its trail bytes 0x5C escaped.
  if ((!ParseJson(sText, root) || !root.isObject()) && (!ParseJson(EscapeGbkTrails(sText), root) || !root.isObject())) {
    SetLastErrorMessage(kReadError);
    // The log gets the size of the text, not its content.
    WriteError(std::string(kReadError) + " (" + std::to_string(sText.size()) + " bytes)");
    return false;
  }
  ReadJson(root);
  return true;
}

void _tScanResult::ReadJson(const Json::Value& root) {
  *this = _tScanResult();
  if (!root.isObject()) return;
  legal.ReadJson(root["legal"]);
  illegal.ReadJson(root["illegal"]);
  ReadStrings(root["Rules"], vecRule);
  ReadStrings(root["Details"], vecDetail);
  org_file = MemberString(root, "org_file");
  filename = MemberString(root, "filename");
  line_id = MemberInt(root, "line_id");
  // Taken as written, not recomputed from the sides; the next WriteJson replaces it.
  score = MemberDouble(root, "score");
}

std::string ScanResultJsonLine(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  // An empty indentation keeps the record on one line. JsonLine imitates these settings, so
  // changing the precision or the UTF-8 output here would make the two forms differ.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  builder["precision"] = 17;
  return Json::writeString(builder, root) + "\n";
}
