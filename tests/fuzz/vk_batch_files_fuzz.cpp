// The files a directory scan reads back: progress logs and result files parse without reading out of
// bounds or throwing, every record read makes a table row, and descrambling restores a file whose
// units were scrambled one by one (units "{...\n\n", as the per-line scan writes them).
#include <cstdint>
#include <string>
#include <vector>

#include "BatchFiles.h"
#include "ScanResult.h"
#include "VorskGlobals.h"
#include "base/Globals.h"
#include "dict/RKTEncript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bLog = false;
  const std::string text(reinterpret_cast<const char*>(data), size);

  BatchLog batch;
  if (ParseBatchLog(text, batch) && (batch.sInput.empty() || batch.sOutput.empty())) __builtin_trap();
  std::vector<_tScanResult> records;
  ParseResultText(text, size % 2 == 1, records);
  for (const _tScanResult& record : records) {
    if (record.filename.empty() || ResultRow(1, record).back() != '\n') __builtin_trap();
  }

  // Units from the input: its pieces between ';' bytes, line feeds taken out, each opened by '{'.
  std::string plain = size % 3 == 0 ? "\xEF\xBB\xBF" : "";
  std::string scrambled = plain;
  const std::string key = GetDefaultResultFileKey();
  const CRKTEncript scrambler(key);
  std::string piece;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != ';') {
      if (text[i] != '\n') piece += text[i];
      continue;
    }
    std::string unit = "{" + piece + "\n\n";
    plain += unit;
    scrambler.Encrypt(unit);
    scrambled += unit;
    piece.clear();
  }
  if (DescrambleResultText(scrambled, key) != plain) __builtin_trap();
  if (EscapedName("/r/" + text, "/r/").find('/') != std::string::npos) __builtin_trap();
  return 0;
}
