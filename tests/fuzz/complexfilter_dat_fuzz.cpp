// Loading an arbitrary "ComplexFilter.dat": a file that loads must match and export without
// reading out of bounds; one that does not load must keep the rules held before (none).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ComplexFilter.h"
#include "Globals.h"
#include "WordList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;
  static const std::string prefix = "/tmp/complexfilter_dat_fuzz." + std::to_string(getpid()) + ".";
  FILE* fp = fopen((prefix + "ComplexFilter.dat").c_str(), "wb");
  if (!fp) return 0;
  const bool written = fwrite(data, 1, size, fp) == size;
  if (fclose(fp) != 0 || !written) return 0;
  CComplexFilter rules(prefix.c_str());
  if (!rules.Load()) {
    if (rules.GetRuleCount() != 0) __builtin_trap();
    return 0;
  }
  std::vector<_stTermPosition> hits;
  for (int id = -1; id < rules.GetIDCount() + 2 && id < 64; ++id) {
    _stTermPosition hit;
    hit.nHandle = id;
    hits.push_back(hit);
  }
  CWordList empty;
  std::string sClass, sRule;
  int weight = 0;
  const int count = rules.Filter(hits, &empty, sClass, sRule, weight);
  if (count < 0 || static_cast<size_t>(count) > rules.GetRuleCount() || weight < 0) __builtin_trap();
  rules.Export(&empty, &empty);
  return 0;
}
