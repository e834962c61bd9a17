// Prints the text the file text extractor takes from one file, its members' texts after it (each
// record's text followed by a line feed), for bench/doc_recall.sh.
//   doc_text CONVERTER_FOLDER FILE
#include <cstdio>
#include <string>

#include "docextract/FileParser.h"

namespace {
void Print(const _tFileInfo& info) {
  fwrite(info.text.data(), 1, info.text.size(), stdout);
  fputc('\n', stdout);
  for (const _tFileInfo& child : info.vecChild) Print(child);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: doc_text CONVERTER_FOLDER FILE\n");
    return 2;
  }
  CFileParser parser(true, 0);
  parser.SetScrivelPath(std::string(argv[1]) + "/");
  _tFileInfo info;
  const int nResult = parser.Parse(argv[2], info, nullptr);
  Print(info);
  return nResult < 0 ? 1 : 0;
}
