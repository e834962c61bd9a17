// Cutting and scoring arbitrary bytes: the first byte picks the caller's encoding, the rest is the
// text (cut into sentences) and, at the same time, the segmenter's output that gets scored.
// Sentences must be non-empty pieces of the text; conversions must stay inside their buffers.
#include <cstdint>
#include <cstring>
#include <string>

#include "GbkConvert.h"
#include "Sentiment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int encodes[] = {0, 1, 2, -1};
  const int encode = encodes[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Sentiment s("", encode);
  size_t total = 0;
  for (const std::string& sentence : s.CutContentToSentences(text)) {
    if (sentence.empty()) __builtin_trap();
    total += sentence.size();
  }
  if (total > text.size()) __builtin_trap();

  s.SetSegmenter([&text](const std::string&) { return text; });
  s.ProcessSentence("x", data[0] & 0x80);

  const std::string z = text.substr(0, strnlen(text.c_str(), text.size()));
  std::string out(z.size() + 1, '\0');
  int n = buffer_gbk2big5(z.c_str(), &out[0]);
  if (n > static_cast<int>(z.size())) __builtin_trap();
  std::string utf8(z.size() * 3 / 2 + 4, '\0');
  n = buffer_gbk2utf8(z.c_str(), static_cast<int>(utf8.size()), &utf8[0]);
  if (n >= static_cast<int>(utf8.size())) __builtin_trap();
  return 0;
}
