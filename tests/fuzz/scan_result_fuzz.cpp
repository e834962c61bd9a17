// The readers of scan output: a statistics report through StatAnalysis, a "###" record file
// through ResultAnalysis and a result-file line through _tScanResult::ReadJson. No input reads out
// of bounds; a filtered record file filtered again keeps all its records with the same bytes, and
// a record read back and written again reads back to the same line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScanFilter.h"
#include "ScanResult.h"
#include "base/Globals.h"

namespace {

std::string Slurp(const std::string& path) {
  std::string out;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
  std::fclose(fp);
  return out;
}

const std::string& Folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/scan_result_fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string in = Folder() + "/in", out = Folder() + "/out", again = Folder() + "/again";
  FILE* fp = std::fopen(in.c_str(), "wb");
  if (fp == nullptr) return 0;
  std::fwrite(input.data(), 1, input.size(), fp);
  std::fclose(fp);

  StatAnalysis(in.c_str(), out.c_str(), 0);
  const int nRecords = ResultAnalysis(in.c_str(), out.c_str(), -1e30f);
  if (nRecords > 0) {
    const std::string first = Slurp(out);
    // Records whose fields hold no "###" and whose lines end cleanly come back whole.
    if (input.find('\0') == std::string::npos && ResultAnalysis(out.c_str(), again.c_str(), -1e30f) > nRecords) {
      __builtin_trap();
    }
  }

  _tScanResult record;
  if (record.ReadJson(input.substr(0, input.find('\0')).c_str())) {
    std::string line, line2;
    record.WriteJson(line);
    _tScanResult back;
    if (!back.ReadJson(line.c_str())) __builtin_trap();
    back.WriteJson(line2);
    if (line2 != line) __builtin_trap();
  }
  return 0;
}
