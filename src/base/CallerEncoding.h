// Encoding codes of the caller's text: the encode argument of the start calls, kept in
// g_nEncodeType. Everything inside the core works in GBK; the edges convert (processor/MainSystem,
// core/TAVROCalls).
#pragma once

enum CallerEncoding : int {
  kEncodeDetect = -1,          // detected per text; results in UTF-8
  kEncodeGBK = 0,              // also every code not listed here
  kEncodeUTF8 = 1,             // UTF-8 through the GBKA code tables
  kEncodeBIG5 = 2,
  kEncodeGBKA = 3,             // the GBKA variant of GBK
  kEncodeUTF8Exchanged = 4,    // UTF-8 through the tables of 1 with the two maps exchanged
  kEncodeUTF8GBK = 5,          // UTF-8 through the GBK code tables (task libraries)
};

// Encodings whose text is UTF-8 (1, 4, 5). Detection answers in UTF-8 but is not one of them.
constexpr bool IsUtf8Encoding(int nEncode) {
  return nEncode == kEncodeUTF8 || nEncode == kEncodeUTF8Exchanged || nEncode == kEncodeUTF8GBK;
}
// Encodings the core's start serves with a code translator (1 to 4).
constexpr bool IsCoreTranslatorEncoding(int nEncode) { return nEncode >= kEncodeUTF8 && nEncode <= kEncodeUTF8Exchanged; }
