// libFuzzer target: the rule-file reader and load over arbitrary bytes, and, when a file is
// accepted, a classification of a document made of the same bytes (so that its keywords occur).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Globals.h"
#include "TextParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;  // refused files would otherwise fill the day's error file
  const std::string text(reinterpret_cast<const char*>(data), size);
  CTextParser parser;
  if (!parser.InitFromText(text.data(), text.size(), "fuzz.rules")) return 0;
  const _stDoc doc{text.substr(0, 64), text, "author", "board", "datatype"};
  for (int iType : {0, 1}) parser.fn_bClassify(doc, iType);
  for (const _stRule& rule : parser.GetTables().vstRules) parser.fn_vGetDetail(rule.sClass.c_str());
  return 0;
}
