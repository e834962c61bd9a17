#include "GbkConvert.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "TraditionalForms.h"
#include "encoding/CodeTable.h"
#include "encoding/UnicodeCoders.h"

namespace {

struct Block {
  unsigned firstLead, lastLead;
  bool lowTrails;       // trails 0x40-0x7E then 0x80-...; otherwise 0xA1-0xFE
  unsigned lastTrail;   // last valid trail byte
  int perRow;
  int base;
};

const Block kBlocks[] = {
    {0x81, 0xA0, true, 0xFE, 190, 0},     {0xA1, 0xA7, false, 0xFE, 94, 6080},
    {0xA8, 0xA9, true, 0xFE, 190, 6738},  {0xAA, 0xAF, true, 0xA0, 96, 7118},
    {0xB0, 0xF7, true, 0xFE, 190, 7694},  {0xF8, 0xFE, true, 0xA0, 96, 21374},
};

}  // namespace

int cd2sub(unsigned code) {
  if (code > 0xFFFF) return -1;
  unsigned lead = code >> 8, trail = code & 0xFF;
  for (const Block& b : kBlocks) {
    if (lead < b.firstLead || lead > b.lastLead) continue;
    int pos;
    if (b.lowTrails) {
      if (trail < 0x40 || trail == 0x7F || trail > b.lastTrail) return -1;
      pos = trail <= 0x7E ? int(trail - 0x40) : int(trail - 0x41);
    } else {
      if (trail < 0xA1 || trail > 0xFE) return -1;
      pos = int(trail - 0xA1);
    }
    return b.base + int(lead - b.firstLead) * b.perRow + pos;
  }
  return -1;
}

namespace {

// The code of a table index (the inverse of cd2sub); 0 outside the table.
unsigned CodeOf(int index) {
  for (const Block& b : kBlocks) {
    const int rows = int(b.lastLead - b.firstLead) + 1;
    if (index < b.base || index >= b.base + rows * b.perRow) continue;
    const int row = (index - b.base) / b.perRow;
    const unsigned pos = unsigned((index - b.base) % b.perRow);
    const unsigned trail = b.lowTrails ? (pos <= 0x3E ? 0x40 + pos : 0x41 + pos) : 0xA1 + pos;
    return (b.firstLead + unsigned(row)) << 8 | trail;
  }
  return 0;
}

// Character -> BIG5 code of its traditional form, or of itself when the traditional form is the
// same or BIG5 lacks it; 0 when BIG5 has neither. Built once (thread-safe), read-only afterwards.
const uint16_t* TraditionalBig5() {
  static const std::vector<uint16_t> table = [] {
    const uint16_t* encode = Big5EncodeTable();
    std::vector<uint16_t> t(encode, encode + 0x10000);
    for (int i = 0; i < kTraditionalPairCount; ++i) {
      t[kTraditionalPairs[2 * i]] = encode[kTraditionalPairs[2 * i + 1]];
    }
    return t;
  }();
  return table.data();
}

// The entry of a code that has a table index. The euro code the code tables add (kGBKEuro) is no
// character here.
GBKHanzi EntryOf(unsigned code) {
  const unsigned u = code == kGBKEuro ? 0 : GBKDecodeTable()[code];
  if (u == 0) return {0, 0};
  unsigned char bytes[6] = {0, 0, 0, 0, 0, 0};
  unicode_to_utf8_one(u, bytes, sizeof bytes);  // at most three bytes in the BMP
  return {TraditionalBig5()[u], uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2]};
}

GBKHanzi EntryOfCode(unsigned code) { return cd2sub(code) < 0 ? GBKHanzi{0, 0} : EntryOf(code); }

}  // namespace

const GBKHanziTable GBKHanzis;

GBKHanzi GBKHanziTable::operator[](int index) const {
  const unsigned code = CodeOf(index);
  return code == 0 ? GBKHanzi{0, 0} : EntryOf(code);
}

int char_gbk2big5(unsigned code, char* output) {
  if (code <= 0x7FFF) return -2;
  const GBKHanzi e = EntryOfCode(code);
  if (e.big5code == 0) return -1;
  output[0] = char(e.big5code >> 8);
  output[1] = char(e.big5code & 0xFF);
  output[2] = '\0';
  return 0;
}

int char_gbk2utf8(unsigned code, char* output) {
  if (code <= 0x7FFF) return -2;
  const GBKHanzi e = EntryOfCode(code);
  if (e.unicode == 0) return -1;
  output[0] = char((e.unicode >> 16) & 0xFF);
  output[1] = char((e.unicode >> 8) & 0xFF);
  output[2] = char(e.unicode & 0xFF);
  output[3] = '\0';
  return 0;
}

namespace {

// Shared walk of the two buffer converters; limit < 0 means no limit.
template <typename CharConv>
int convertBuffer(const char* buffer, int limit, char* output, CharConv conv) {
  if (!buffer) return -1;
  if (output) output[0] = '\0';
  int written = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer);
  while (*p) {
    char piece[4] = {0, 0, 0, 0};
    int step = 1;
    if (*p < 0x80) {
      piece[0] = char(*p);
    } else {
      // The trail may be the terminating NUL, which no entry accepts.
      if (conv((unsigned(p[0]) << 8) | p[1], piece) != 0) return -1;
      step = 2;
    }
    int n = int(strlen(piece));
    if (limit >= 0 && written + n >= limit) return -1;
    if (output) {
      memcpy(output + written, piece, size_t(n));
      output[written + n] = '\0';
    }
    written += n;
    p += step;
  }
  return written;
}

template <typename CharConv>
int convertFile(const char* infile, const char* outfile, const char* notfound, CharConv conv) {
  FILE* in = infile ? fopen(infile, "rb") : nullptr;
  if (!in) return -1;
  FILE* out = outfile ? fopen(outfile, "wb") : nullptr;
  if (!out) {
    fclose(in);
    return -1;
  }
  int c;
  while ((c = fgetc(in)) != EOF) {
    if (c < 0x80) {
      fputc(c, out);
      continue;
    }
    int t = fgetc(in);
    if (t == EOF) t = 0xFF;
    char piece[4];
    if (conv((unsigned(c) << 8) | unsigned(t), piece) == 0)
      fputs(piece, out);
    else if (notfound)
      fputs(notfound, out);
  }
  fclose(in);
  return fclose(out) == 0 ? 0 : -1;
}

}  // namespace

int buffer_gbk2utf8(const char* buffer, int output_len, char* output) {
  return convertBuffer(buffer, output_len, output, char_gbk2utf8);
}

int buffer_gbk2big5(const char* buffer, char* output) {
  return convertBuffer(buffer, -1, output, char_gbk2big5);
}

int file_gbk2utf8(const char* infile, const char* outfile) {
  return convertFile(infile, outfile, nullptr, char_gbk2utf8);
}

int file_gbk2big5(const char* infile, const char* outfile, const char* notfound) {
  return convertFile(infile, outfile, notfound, char_gbk2big5);
}
