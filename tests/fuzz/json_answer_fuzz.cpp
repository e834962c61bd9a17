// Arbitrary text through the calls that answer in JSON (keywords, new words, and both batch
// results) in every caller encoding: every answer must be JSON once read in its encoding. Tables:
// PROCESSOR_DATA (which must hold CodeTrans.model and the code tables too), else the build's data directory.
//
// Input: byte 0 picks the caller's encoding (GBK, UTF-8 and BIG5 through their code translators,
// detected), the rest is the text.
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "encoding/EncodingDetector.h"
#include "FuzzProcessor.h"

namespace {

using fuzzutil::Check;

// The processor, with the detection model of encoding -1 from the same data directory.
CMainSystem* Processor() {
  static CMainSystem* p = [] {
    CMainSystem* ms = fuzzutil::Processor();
    if (CodeTrans_Initialize((fuzzutil::DataDir() + "/CodeTrans.model").c_str()) != 0) std::abort();
    return ms;
  }();
  return p;
}

// A double-byte answer (GBK, BIG5) with each two-byte character, lead byte 0x81 and up, replaced
// by one ASCII letter: what a reader that decodes the text first hands to its JSON parser.
std::string Structure(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x81 && c != 0xFF && i + 1 < s.size()) {
      out += 'X';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void CheckJson(const char* sAnswer, bool bDoubleByte) {
  Check(sAnswer != nullptr);
  if (*sAnswer == 0) return;  // no text, no list
  const std::string s = bDoubleByte ? Structure(sAnswer) : std::string(sAnswer);
  static std::unique_ptr<Json::CharReader> reader = [] {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["strictRoot"] = false;  // a list without entries is "null"
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
  }();
  Json::Value v;
  std::string errors;
  Check(reader->parse(s.data(), s.data() + s.size(), &v, &errors));
  Check(v.isArray() || v.isNull());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CMainSystem* ms = Processor();
  const int encodings[4] = {0, 1, 2, -1};
  fuzzutil::SetEncoding(encodings[data[0] & 3]);
  const bool bDoubleByte = g_nEncodeType == 0 || g_nEncodeType == 2;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* line = text.c_str();  // up to the first NUL, as callers pass it

  CheckJson(ms->GetKeyWords(line, 50, 1), bDoubleByte);
  CheckJson(ms->GetNewWords(line, 50, 1), bDoubleByte);
  ms->NWI_Start();
  ms->NWI_AddMem(line);
  CheckJson(ms->NWI_GetResult(1), bDoubleByte);
  CheckJson(ms->NWI_GetKeyWordResult(-1, 1), bDoubleByte);
  return 0;
}
