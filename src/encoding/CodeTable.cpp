/*
 * Expands the generated rows into flat arrays indexed directly by code or character, 0 meaning no
 * mapping. Each table is a function-local static, so its first caller pays for the build. The BIG5
 * encoder inverts the finished BIG5 decoder; the GBK encoder rereads the rows.
 */
#include "encoding/CodeTable.h"

#include <vector>

namespace {

std::vector<uint16_t> DecodeFromRows(const char16_t (*rows)[kCodeTableTrailCount + 1]) {
  std::vector<uint16_t> table(0x10000, 0);
  for (int r = 0; r < kCodeTableLeadCount; ++r) {
    for (int t = 0; t < kCodeTableTrailCount; ++t) {
      const char16_t u = rows[r][t];
      // Row 33, position 163 lands at 0xA2E3.
      if (u != 0xFFFF) table[(0x81 + r) << 8 | (0x40 + t)] = u;
    }
  }
  return table;
}

}  // namespace

const uint16_t* GBKDecodeTable() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t = DecodeFromRows(kCodeTableGBKRows);
    t[kGBKEuro] = 0x20AC;
    return t;
  }();
  return table.data();
}

const uint16_t* Big5DecodeTable() {
  static const std::vector<uint16_t> table = DecodeFromRows(kCodeTableBig5Rows);
  return table.data();
}

const uint16_t* CodeTable() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(0x10000, 0);
    for (unsigned u = 0; u < 0x80; ++u) t[u] = static_cast<uint16_t>(u);
    // GBK's mapping is one to one, so the inverse is unambiguous.
    for (int r = 0; r < kCodeTableLeadCount; ++r) {
      for (int c = 0; c < kCodeTableTrailCount; ++c) {
        const char16_t u = kCodeTableGBKRows[r][c];
        if (u != 0xFFFF) t[u] = static_cast<uint16_t>((0x81 + r) << 8 | (0x40 + c));
      }
    }
    // Follows the row loop so that it overrides any row entry for the euro, matching
    // GBKDecodeTable.
    t[0x20AC] = kGBKEuro;
    return t;
  }();
  return table.data();
}

const uint16_t* Big5EncodeTable() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(0x10000, 0);
    for (unsigned u = 0; u < 0x80; ++u) t[u] = static_cast<uint16_t>(u);
    const uint16_t* decode = Big5DecodeTable();
    // Counting down lets the lowest duplicate write last and win; A2CC, below A451, would
    // therefore win if not skipped.
    for (unsigned code = 0xFFFF; code >= 0x8140; --code) {
      if (decode[code] != 0 && code != 0xA2CC && code != 0xA2CE) t[decode[code]] = static_cast<uint16_t>(code);
    }
    return t;
  }();
  return table.data();
}
