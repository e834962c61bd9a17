// The mail reader of the file text extractor on arbitrary input: the bytes are an .eml file whose
// attachments are parsed in their turn.
#include "ExtractorFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzextract::Initialize("mail_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzextract::ParseBytes(data, size, "eml");
  return 0;
}
