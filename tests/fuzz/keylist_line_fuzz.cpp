// Lines of a keyword list and of a deletion list: every line parses without reading out of
// bounds, keeps its promises (a counted keyword has at least two bytes and is not one GBK
// character; a rule holds "+", "-" or ";"), and rule lines go through the rule parser.
#include <cstdint>
#include <cstring>
#include <string>

#include "ComplexFilter.h"
#include "base/Globals.h"
#include "KeyListLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string line = input.substr(0, input.find('\0'));
  const _tKeyListLine item = ReadKeyListLine(line);
  if (item.keyword.find('\0') != std::string::npos) __builtin_trap();
  if (item.kind == _tKeyListLine::kKeyword &&
      (item.keyword.size() < 2 || (static_cast<unsigned char>(item.keyword[0]) >= 0x80 && item.keyword.size() <= 2))) {
    __builtin_trap();
  }
  if (item.kind == _tKeyListLine::kRule) {
    if (item.keyword.find_first_of("+-;") == std::string::npos) __builtin_trap();
    CComplexFilter rules("");
    if (!rules.ImportLine(item.keyword.c_str(), item.sClass.c_str(), item.weight)) __builtin_trap();
  }
  ReadDeleteListLine(line);
  return 0;
}
