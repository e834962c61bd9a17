// Helpers for the lexicon table tests: little-endian byte strings and small dictionaries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dict/PDAT.h"

namespace lextest {

// Little-endian int32 values as bytes.
inline std::string I32(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  return s;
}

// A compiled dictionary whose handles follow the order of the words given.
inline void BuildDict(CPDAT& dict, const std::vector<std::string>& words) {
  for (const std::string& w : words) dict.AddWord(w.c_str(), false);
  dict.AddWordComplete();
}

}  // namespace lextest
