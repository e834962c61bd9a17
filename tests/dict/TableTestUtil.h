// Helpers for the tests of the handle tables (word lists, id maps, user-word trie).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dict/PDAT.h"

namespace tabletest {

inline int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<int32_t>(v);
}

inline void SetInt32At(std::string& bytes, size_t at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}

inline std::string Int32s(const std::vector<int32_t>& values) {
  std::string out(4 * values.size(), '\0');
  for (size_t i = 0; i < values.size(); ++i) SetInt32At(out, 4 * i, values[i]);
  return out;
}

// A compiled dictionary whose handles are the words' positions in the list.
inline std::unique_ptr<CPDAT> MakeDict(const std::vector<std::string>& words) {
  auto dict = std::make_unique<CPDAT>();
  dict->AddWordInit();
  for (const std::string& word : words) dict->AddWord(word.c_str());
  dict->AddWordComplete();
  return dict;
}

}  // namespace tabletest
