/*
 * Converts between the caller's text and GBK, both directions choosing their path from the same
 * two globals, so these must not change between a text and its answer.
 */
#include "processor/CallerText.h"

#include <cstring>

#include "base/CallerEncoding.h"
#include "base/Globals.h"
#include "encoding/TableTranslator.h"
#include "encoding/EncodingDetector.h"
#include "lexicon/LexiconTables.h"

bool CallerTextToGbk(const char* sText, std::string& sGbk) {
  if (g_nEncodeType == kEncodeDetect) {
    // No converted text is longer than its source.
    const size_t n = std::strlen(sText);
    sGbk.assign(2 * n + 1, '\0');
    size_t nWritten = sGbk.size() - 1;
    CodeTrans_ToAnsi(kCodeTypeNone, sText, n, &sGbk[0], nWritten);
    // nWritten went in as the room and is now read as the length: 3 source bytes give room 6, and
    // 7 or more here empties the result.
    sGbk.resize(nWritten < sGbk.size() ? nWritten : 0);
    return true;
  }
  if (g_pCodeTranslator != nullptr) {
    g_pCodeTranslator->CodeToGBK(sText, sGbk);
    return true;
  }
  return false;
}

bool GbkToCallerText(const std::string& sGbk, std::string& sOut) {
  if (g_nEncodeType == kEncodeDetect) {
    // GBK can grow in UTF-8, commonly from two bytes a character to three; 10 bytes get room for
    // 40.
    sOut.assign(4 * sGbk.size() + 1, '\0');
    size_t nWritten = sOut.size() - 1;
    CodeTrans_ToUtf8(kCodeTypeGBK, sGbk.data(), sGbk.size(), &sOut[0], nWritten);
    sOut.resize(nWritten < sOut.size() ? nWritten : 0);
    return true;
  }
  if (g_pCodeTranslator != nullptr) {
    g_pCodeTranslator->GBKToCode(sGbk.c_str(), sOut);
    return true;
  }
  return false;
}
