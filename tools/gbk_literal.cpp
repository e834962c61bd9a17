// Prints a UTF-8 text as a C++ string literal of its GBK (CP936) bytes, every byte escaped, with the
// characters beside each line as a comment. The character sets in the sources are written this
// way, so that their bytes do not depend on the encoding of the source file.
//
//   gbk_literal [-n CHARS_PER_LINE] [TEXT...]     (reads lines of standard input without TEXT)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "base/IconvConvert.h"

namespace {

// Length of the UTF-8 character starting with byte c.
size_t Utf8Len(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

bool PrintLiteral(const std::string& utf8, size_t perLine) {
  size_t i = 0;
  bool first = true;
  while (i < utf8.size() || first) {
    std::string chunk;
    for (size_t n = 0; n < perLine && i < utf8.size(); ++n) {
      size_t len = Utf8Len(static_cast<unsigned char>(utf8[i]));
      chunk += utf8.substr(i, len);
      i += len;
    }
    std::string gbk;
    if (!ConvertCodeSet(chunk, "UTF-8", "CP936", gbk)) {
      std::cerr << "gbk_literal: not convertible to GBK: " << chunk << "\n";
      return false;
    }
    std::string line = "    \"";
    char hex[5];
    for (unsigned char b : gbk) {
      snprintf(hex, sizeof hex, "\\x%02X", b);
      line += hex;
    }
    line += i < utf8.size() ? "\"" : "\";";
    std::cout << line << "  // " << chunk << "\n";
    first = false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t perLine = 16;
  int argi = 1;
  if (argi + 1 < argc && strcmp(argv[argi], "-n") == 0) {
    perLine = static_cast<size_t>(std::max(1, atoi(argv[argi + 1])));
    argi += 2;
  }
  bool ok = true;
  if (argi < argc) {
    for (; argi < argc; ++argi) ok = PrintLiteral(argv[argi], perLine) && ok;
  } else {
    for (std::string line; std::getline(std::cin, line);) ok = PrintLiteral(line, perLine) && ok;
  }
  return ok ? 0 : 1;
}
