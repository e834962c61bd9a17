// A stand-in for the core's segmentation in the classifier tests: a text of blank-separated
// "word/tag" tokens gives one record per token, with the word's offset and length in the text and
// the tag as its part of speech. English base forms come from a small table.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "lexicon/ResultTypes.h"
#include "VSM.h"

namespace fakeseg {

inline const result_t* Segment(const char* sText, int* pCount, bool /*bUserDict*/) {
  thread_local std::vector<result_t> records;
  records.clear();
  const std::string text = sText != nullptr ? sText : "";
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) {
      const size_t slash = text.rfind('/', end - 1);
      result_t r{};
      r.start = static_cast<int32_t>(i);
      const bool tagged = slash != std::string::npos && slash >= i;
      r.length = static_cast<int32_t>((tagged ? slash : end) - i);
      if (tagged) std::strncpy(r.sPOS, text.substr(slash + 1, end - slash - 1).c_str(), sizeof r.sPOS - 1);
      records.push_back(r);
    }
    i = end;
  }
  *pCount = static_cast<int>(records.size());
  return records.data();
}

inline const char* BaseForm(const char* sWord) {
  thread_local std::string base;
  static const char* const table[][2] = {{"went", "go"}, {"Went", "go"}, {"mice", "mouse"}};
  for (const auto& entry : table) {
    if (std::strcmp(sWord, entry[0]) == 0) return base.assign(entry[1]).c_str();
  }
  return nullptr;
}

inline void Use(CVSM& vsm) { vsm.SetTextSource(&Segment, &BaseForm); }

}  // namespace fakeseg
