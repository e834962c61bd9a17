// Accuracy of the encoding detector on the held-out corpus days (28 to 31 January), side by side
// with uchardet on the very same samples: for each of GBK, BIG5, UTF-8 and UCS-2, samples of
// whole characters of at most 16, 64 and 256 bytes, starting at random characters.
//
//   CodeTransAccuracy [MODEL] [CORPUS.zip] [SAMPLES_PER_CELL] [WORDNET_DIR]
//   (defaults: build/Data/CodeTrans.model, ../shared/data/pfr1998/199801.zip, 2000,
//   /usr/share/wordnet)
//
// A second table measures the same on the held-out days with ASCII mixed in (English glosses,
// markup; see tools/codetrans_corpus.h). A sample without high bytes counts as right for GBK, BIG5
// and UTF-8 alike, since those read it alike.
//
// uchardet counts as right when it names the encoding or a code set that reads the sample the
// same way: GB18030/GBK/GB2312 for GBK, BIG5/BIG5-HKSCS/CP950 for BIG5, UTF-8 (or ASCII for a
// sample without high bytes) for UTF-8, UTF-16LE/UTF-16/UCS-2LE for UCS-2.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/codetrans_corpus.h"
#include "base/Globals.h"
#include "encoding/EncodingDetector.h"

#ifdef HAVE_UCHARDET
#include <uchardet.h>
#endif

using namespace codetrans_corpus;

namespace {

bool HasHighByte(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

bool NameFits(const char* name, int k, const std::string& sample) {
  auto is = [&](const char* n) { return strcasecmp(name, n) == 0; };
  switch (k) {
    case kGBK:
      return is("GB18030") || is("GBK") || is("GB2312") || is("CP936") || (!HasHighByte(sample) && is("ASCII"));
    case kBig5:
      return is("BIG5") || is("BIG5-HKSCS") || is("CP950") || (!HasHighByte(sample) && is("ASCII"));
    case kUTF8:
      return is("UTF-8") || (!HasHighByte(sample) && is("ASCII"));
    default:
      return is("UTF-16LE") || is("UTF-16") || is("UCS-2LE") || is("UCS-2");
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_bLog = false;  // no log files from the unpacking and conversion programs run here
  const std::string model = argc > 1 ? argv[1] : std::string(PROJECT_BUILD_DIR) + "/Data/CodeTrans.model";
  const std::string zip = argc > 2 ? argv[2] : std::string(SHARED_DATA_DIR) + "/pfr1998/199801.zip";
  const int count = argc > 3 ? atoi(argv[3]) : 2000;
  const std::string wordnet = argc > 4 ? argv[4] : "/usr/share/wordnet";
  const int loaded = CodeTrans_Initialize(model.c_str());
  if (loaded != 0) {
    fprintf(stderr, "cannot load %s (%d)\n", model.c_str(), loaded);
    return 1;
  }
  Texts texts;
  if (!LoadTexts(zip, texts, wordnet)) return 1;
#ifdef HAVE_UCHARDET
  uchardet_t ud = uchardet_new();
#endif
  for (int table = 0; table < 2; ++table) {
    const std::vector<std::string>* held = table == 0 ? texts.test : texts.mixedTest;
    if (held[0].empty()) continue;
    printf("%s (%d samples per cell): CodeTrans_CodeDetect / uchardet\n",
           table == 0 ? "Detection accuracy on held-out samples" : "The same with ASCII mixed in", count);
    printf("%-6s", "bytes");
    for (int k = 0; k < kClassCount; ++k) printf(" | %-17s", ClassName(k));
    printf("\n");
    for (size_t len : {16, 64, 256}) {
      printf("%-6zu", len);
      for (int k = 0; k < kClassCount; ++k) {
        const std::vector<std::string> samples = Samples(Join(held[k], k), k, len, count, 1000 + 10 * k + len);
        int ours = 0, theirs = 0;
        for (const std::string& s : samples) {
          ours += AnswerFits(CodeTrans_CodeDetect(s.data(), s.size()), k, s);
#ifdef HAVE_UCHARDET
          uchardet_reset(ud);
          uchardet_handle_data(ud, s.data(), s.size());
          uchardet_data_end(ud);
          theirs += NameFits(uchardet_get_charset(ud), k, s);
#endif
        }
        const double n = samples.empty() ? 1 : static_cast<double>(samples.size());
#ifdef HAVE_UCHARDET
        printf(" | %6.1f%% / %6.1f%%", 100.0 * ours / n, 100.0 * theirs / n);
#else
        printf(" | %6.1f%% /   n.a.", 100.0 * ours / n);
#endif
      }
      printf("\n");
    }
  }
#ifdef HAVE_UCHARDET
  uchardet_delete(ud);
#else
  printf("(built without uchardet: install libuchardet-dev for the comparison)\n");
#endif
  CodeTrans_Destroy();
  return 0;
}
