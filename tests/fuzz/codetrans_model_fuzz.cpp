// Loading an arbitrary detection model: the input is the model's cell count and cells (behind two
// fixed tables). A model that loads must never make detection loop, crash or read out of bounds;
// one that does not load must leave nothing loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encoding/EncodingDetector.h"

namespace {

const std::string kTexts[] = {"", "plain ascii", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87",
                              "\x2D\x4E\x87\x65", std::string("\xA4\xA4\xA4\xE5\xFF\x00\x80", 7)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/codetrans_model_fuzz." + std::to_string(getpid());
  std::string bytes(2 * kCodeTransTableSize * 2, '\0');
  bytes.append(reinterpret_cast<const char*>(data), size);
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  if (fclose(fp) != 0 || !written) return 0;
  const int result = CodeTrans_Initialize(path.c_str());
  if (result != 0) {
    if (g_pstTrieTable || g_mapGBKToUnicode || g_mapBig5ToUnicode) __builtin_trap();
    return 0;
  }
  for (const std::string& text : kTexts) {
    const std::vector<char> copy(text.begin(), text.end());  // exactly its bytes: over-reads are caught
    const int r = CodeTrans_CodeDetect(copy.data(), copy.size());
    if (!(r == 0 || r == 1 || r == 2 || r == 3 || r == 8)) __builtin_trap();
  }
  const std::vector<char> own(data, data + size);
  CodeTrans_CodeDetect(own.data(), own.size());
  CodeTrans_Destroy();
  return 0;
}
