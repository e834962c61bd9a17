// The archive reader of the file text extractor on arbitrary input: byte 0 picks the extension
// (so that lone gzip and bzip2 streams are tried too), the rest is the archive, whose members are
// parsed in their turn.
#include "ExtractorFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzextract::Initialize("archive_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExt[] = {"zip", "tar", "7z", "gz", "bz2", "rar"};
  fuzzextract::ParseBytes(data + 1, size - 1, kExt[data[0] % 6]);
  return 0;
}
