// Detection and conversion of arbitrary bytes: nothing may crash, read or write out of bounds, or
// break the converters' promises (capacity, lengths, UTF-8 -> GBK -> UTF-8 round trips of exact
// conversions). The model is the trained one (CODETRANS_MODEL, else build/Data/CodeTrans.model),
// or a small hand-made automaton when neither is there. The code translators of the five encodings
// are loaded from the model's folder when its tables are there.
//
// Input: byte 0 picks the type code, byte 1 the capacity (0: none), the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "encoding/UnicodeCoders.h"
#include "text/TextFilter.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t Pack(int gbk, int big5, int ucs2, int utf8) {
  return (gbk + 9) + 20 * (big5 + 9) + 400 * (ucs2 + 9) + 8000 * (utf8 + 9);
}

// Every byte a child of the root (cells 1..256), and the bytes after 0xB0 one level deeper.
bool LoadHandMadeModel() {
  std::string bytes(2 * kCodeTransTableSize * 2, '\0');
  std::vector<_stTrieElem_> cells(1 + 256 + 0xBF, _stTrieElem_{0, -1, 0, kCodeTransNoScore});
  cells[0] = {1, -1, 0, kCodeTransNoScore};
  for (int b = 0; b < 256; ++b) cells[1 + b] = {0, 0, 0, Pack(b % 5 - 2, b % 3 - 1, b % 7 - 3, b % 2)};
  cells[1 + 0xB0].m_iBase = 257 - 0x40;
  for (int t = 0x40; t <= 0xFE; ++t) cells[257 - 0x40 + t] = {0, 1 + 0xB0, 1 + t, Pack(3, -2, -9, -2)};
  const int32_t n = static_cast<int32_t>(cells.size());
  bytes.append(reinterpret_cast<const char*>(&n), 4);
  bytes.append(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(_stTrieElem_));
  const char* path = "/tmp/codetrans_fuzz.model";
  FILE* fp = fopen(path, "wb");
  if (!fp) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  return (fclose(fp) == 0) && written && CodeTrans_Initialize(path) == 0;
}


std::vector<std::unique_ptr<CCodeTran>> g_translators;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* env = getenv("CODETRANS_MODEL");
  const std::string model = env ? env : std::string(PROJECT_BUILD_DIR) + "/Data/CodeTrans.model";
  if (CodeTrans_Initialize(model.c_str()) != 0 && !LoadHandMadeModel()) {
    fprintf(stderr, "codetrans_fuzz: no model could be loaded\n");
    abort();
  }
  const std::string dir = model.substr(0, model.find_last_of('/') == std::string::npos ? 0 : model.find_last_of('/'));
  for (int encoding = 1; encoding <= 5; ++encoding) {
    std::unique_ptr<CCodeTran> tran(new CCodeTran(dir.empty() ? "." : dir.c_str(), encoding));
    if (tran->GetStatus() == 1) g_translators.push_back(std::move(tran));
  }
  fprintf(stderr, "codetrans_fuzz: %zu code translators loaded\n", g_translators.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kTypes[] = {kCodeTypeNone, kCodeTypeUTF8, kCodeTypeGBK, kCodeTypeBig5, kCodeTypeUCS2, 5};
  const int type = kTypes[data[0] % 6];
  const size_t capacity = data[1];
  // The text in a heap block of exactly its size, so that any over-read is caught.
  const size_t n = size - 2;
  std::vector<char> text(data + 2, data + size);
  const char* p = n ? text.data() : "";

  const int detected = CodeTrans_CodeDetect(p, n);
  Check(detected == 0 || detected == 1 || detected == 2 || detected == 3 || detected == 8);

  // The C converters, with a destination of exactly capacity + 1 bytes, or of the worst case.
  for (int which = 0; which < 3; ++which) {
    const size_t room = capacity ? capacity : 3 * n + 8;
    std::vector<char> out(room + 1);
    size_t cap = capacity;
    size_t r;
    if (which == 0) {
      r = CodeTrans_ToUnicode(type, p, n, out.data(), cap);
      Check(r <= n);
    } else if (which == 1) {
      r = CodeTrans_ToUtf8(type, p, n, out.data(), cap);
      Check(r == cap);
    } else {
      r = CodeTrans_ToAnsi(type, p, n, out.data(), cap);
      Check(r == cap);
    }
    Check(cap <= room);
  }

  // Whole-text converters and their promises.
  std::string gbk, utf8, back;
  const bool exactGBK = Utf8ToGBK(p, n, gbk);
  Check(gbk.size() <= n);
  Check(!exactGBK || IsValidUtf8(p, n));
  if (exactGBK) {
    Check(CodeToUtf8(kCodeTypeGBK, gbk.data(), gbk.size(), back));
    Check(back == std::string(p, n));
  }
  CodeToUtf8(kCodeTypeGBK, p, n, utf8);
  Check(IsValidUtf8(utf8.data(), utf8.size()));
  CodeToUtf8(kCodeTypeBig5, p, n, utf8);
  Check(IsValidUtf8(utf8.data(), utf8.size()));
  Big5ToGBK(p, n, gbk);
  Ucs2ToUtf8(p, n, utf8);
  Check(IsValidUtf8(utf8.data(), utf8.size()));

  // The unit coders over a NUL-terminated copy.
  std::string z(p, n);
  std::vector<char> units(2 * n + 2);
  const int count = utf8tou(z.c_str(), units.data());
  Check(static_cast<size_t>(count) <= n);
  std::vector<char> gbkOut(2 * static_cast<size_t>(count) + 1);
  utoGbk(units.data(), gbkOut.data(), static_cast<size_t>(count));
  std::vector<char> viaUtf8(n + 1);
  Check(utf8toGbk(z.c_str(), viaUtf8.data()) <= n);
  unsigned short* u16 = nullptr;
  size_t u16size = 0;
  if (utf8_to_unicode(reinterpret_cast<const unsigned char*>(z.c_str()), &u16, &u16size) == 0) {
    unsigned char* u8 = nullptr;
    if (unicode_to_utf8(u16, u16size / 2, &u8) == 0) free(u8);
  }
  free(u16);
  unsigned short unit;
  for (size_t i = 0; i < n;) i += static_cast<size_t>(UTF8Char_ToUnicode(p + i, n - i, unit));

  // The text filters: never longer than the input, within the capacity.
  std::vector<char> html(n + 1);
  size_t htmlLen = capacity < n ? capacity : 0;
  vHtmlToText(p, n, html.data(), htmlLen);
  Check(htmlLen <= n && (capacity == 0 || capacity >= n || htmlLen <= capacity));
  std::vector<char> folded(text.begin(), text.end());
  folded.push_back(0);
  Check(str_normalization(folded.data(), n, data[0] & 1) <= n);

  // The code translators, both ways.
  for (const auto& tran : g_translators) {
    std::string gbk, code;
    tran->CodeToGBK(z.c_str(), gbk);
    tran->GBKToCode(z.c_str(), code);
  }
  return 0;
}
