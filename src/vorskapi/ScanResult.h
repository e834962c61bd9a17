// The scan record that every keyword scan fills: an illegal side (classes of weight 0 or more) and
// a legal side (negative weights), the rule texts and the contexts of the hits. Its one-line JSON
// form is both the answer of the detailed scans and the line format of the ".vk" result files.
//
// JSON (jsoncpp's compact form: one line, members in ascending byte order, a line feed at the end):
//   {"Details":[...],"Rules":[...]|null,"filename":"","illegal":{side},"legal":{side},
//    "line_id":0,"org_file":"","score":0.0}
// A side is {"classes":[{"freq":n,"word":"..."}],"hit_count":n,"keys":[...],"scan_val":x};
// "Details", "classes" and "keys" are left out when empty. Texts are GBK and written raw.
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "TextList.h"
#include "dict/PDAT.h"

// One side of a record.
struct _tScanResultBasic {
  double scan_val = 0;
  int hit_count = 0;
  std::vector<_stTermFreq> vecClass;  // in order of first hit, each with its count
  CTextList vecKey;                   // in order of first hit, no repeats

  // Adds nFreq to the class's entry and answers false; appends {sClass, nFreq} (true) when new.
  bool AddClass(const std::string& sClass, int nFreq);
  // Appends the keyword when not listed yet (true); else false.
  bool AddKey(const std::string& sKey);
  void reset();
  // "A/2#B/1#C/3": every entry as word, "/", count; entries joined by "#". An entry with an empty
  // word adds nothing. Answers out's text.
  const char* GetClassStr(std::string& out) const;
  void ReadJson(const Json::Value& root);
};

struct _tScanResult {
  std::string org_file;       // outermost file the text came from
  std::string filename;       // file or embedded item the text came from
  std::string relevant_path;  // kept empty
  int line_id = 0;            // line number of the per-line scan (non-empty lines from 1), else 0
  double score = 0;           // illegal scan_val + 2 x legal scan_val, set when written
  _tScanResultBasic illegal;
  _tScanResultBasic legal;
  CTextList vecRule;                   // rule texts, in order of first hit, no repeats
  CTextList vecDetail;                 // contexts, in order of first hit, no repeats

  _tScanResult() = default;
  _tScanResult(const _tScanResult& other) = default;
  _tScanResult(_tScanResult&& other) noexcept = default;
  // Copies every field but relevant_path.
  _tScanResult& operator=(const _tScanResult& other);
  _tScanResult& operator=(_tScanResult&& other) noexcept = default;

  // False for an empty text or one already listed; else appends it (true).
  bool AddRule(const std::string& sRule);
  // Ignores an empty text; turns CR, LF and TAB into blanks in the caller's string and appends it
  // when not listed yet.
  void AddDetail(std::string& sDetail);
  // Adds another record's hits: counts and values summed, classes, keys, rules and contexts
  // appended where new.
  void Merge(const _tScanResult& other);
  // line_id and score 0, rules, details and both sides emptied; the file names stay.
  void reset();
  // Highest score first; equal scores: the greater illegal scan value first.
  bool operator<(const _tScanResult& other) const;

  // Sets score and writes the JSON line into out (the layout above, byte for byte what jsoncpp's
  // compact writer gives); answers its text. With bDoubleByte the line is JSON for readers of GBK
  // text: a trail byte 0x5C is not escaped, and a byte that starts no whole character becomes '?'.
  const char* WriteJson(std::string& out, bool bDoubleByte = false);
  // Fills a fresh record from a JSON text. Text that is no valid JSON leaves the record empty,
  // sets the last-error text "Read Record Infor Error!" and logs it with the text's length (not
  // the text: it may hold document contents). False then.
  bool ReadJson(const char* sJson);
  void ReadJson(const Json::Value& root);
};
