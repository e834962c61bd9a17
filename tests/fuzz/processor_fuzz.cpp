// Arbitrary bytes through a processor in every output mode: nothing may crash or touch memory out
// of bounds, and every record must lie inside the text it refers to. Tables: PROCESSOR_DATA, else
// the build's data directory.
//
// Input: byte 0 picks the mode (bit 0 tagged, bit 1 user dictionary, bit 2 finer sub-words, bits
// 3-4 the encoding: GBK, UTF-8 through its code translator, detected), the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzProcessor.h"
#include "base/Globals.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"
#include "processor/MainSystem.h"

using fuzzutil::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CMainSystem* ms = fuzzutil::Processor();
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* line = text.c_str();  // up to the first NUL, as callers pass it
  const int encodings[4] = {0, 1, -1, 0};
  fuzzutil::SetEncoding(encodings[(mode >> 3) & 3]);
  g_bFinerSegCombined = (mode & 4) != 0;
  const bool bTagged = (mode & 1) != 0;
  const bool bUser = (mode & 2) != 0;

  Check(ms->Process(line, bTagged ? 1 : 0, bUser) != nullptr);

  std::string sTrans;
  const int n = ms->ProcessA(line, sTrans, bTagged, bUser, true);
  int count = -1;
  const result_t* r = ms->GetResult(&count);
  Check(count >= 0 && (count == 0 || r != nullptr));
  Check(n <= count);
  for (int k = 0; k < count; ++k) {
    Check(r[k].start >= 0 && r[k].length >= 0);
    Check(static_cast<size_t>(r[k].start) + static_cast<size_t>(r[k].length) <= sTrans.size());
    Check(r[k].sPOS[39] == 0 || std::char_traits<char>::length(r[k].sPOS) < 40);
  }
  // Offsets mapped back onto the caller's text stay inside it.
  ms->ProcessA(line, sTrans, bTagged, bUser, false);
  const size_t origLen = std::char_traits<char>::length(line);
  const size_t bound = g_nEncodeType == 1 ? origLen : sTrans.size();
  r = ms->GetResult(&count);
  for (int k = 0; k < count; ++k) {
    Check(r[k].start >= 0 && r[k].length >= 0);
    Check(static_cast<size_t>(r[k].start) + static_cast<size_t>(r[k].length) <= bound);
  }
  return 0;
}
