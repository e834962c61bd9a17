/*
 * Holds the key that scrambles result files as one process-wide string behind a mutex, and decides
 * which encodings get a byte-order mark. The key starts as the built-in default, and both reading
 * and replacing it go through the same lock.
 */
#include "VorskGlobals.h"

#include <mutex>

#include "base/CallerEncoding.h"

const CStrTran* g_pXingZiTran = nullptr;

namespace {

// A Latin prefix of 12 characters followed by 85 Chinese characters (GBK): it says, in Chinese,
// that the scrambling only veils result files and protects nothing.
const char kDefaultResultFileKey[] =
    "VorskResult#\xB9\xD8\xBC\xFC\xB4\xCA\xC9\xA8\xC3\xE8\xBD\xE1\xB9\xFB\xCE\xC4\xBC\xFE\xD6"
    "\xBB\xD7\xF7\xD5\xDA\xD1\xDA\xD6\xAE\xD3\xC3\xB2\xBB\xC4\xDC\xB1\xA3\xBB\xA4\xC8\xCE\xBA"
    "\xCE\xC4\xDA\xC8\xDD\xD2\xF2\xCE\xAA\xC3\xBF\xB8\xF6\xB5\xA5\xD4\xAA\xB6\xBC\xD2\xD4\xD2"
    "\xD1\xD6\xAA\xCE\xC4\xD7\xD6\xBF\xAA\xCD\xB7\xC3\xDC\xD4\xBF\xBF\xC9\xB4\xD3\xC8\xCE\xD2"
    "\xBB\xCE\xC4\xBC\xFE\xD6\xD0\xBB\xB9\xD4\xAD\xC7\xEB\xCE\xF0\xD3\xC3\xCB\xFC\xC0\xB4\xB1"
    "\xA3\xBB\xA4\xC3\xF4\xB8\xD0\xD7\xCA\xC1\xCF\xD5\xE2\xD6\xBB\xCA\xC7\xCE\xAA\xC1\xCB\xC8"
    "\xC3\xBD\xE1\xB9\xFB\xCE\xC4\xBC\xFE\xB2\xBB\xB1\xBB\xCB\xE6\xCA\xD6\xB7\xAD\xBF\xB4\xB6"
    "\xF8\xC9\xE8\xB5\xC4\xD2\xBB\xB2\xE3\xB1\xA1\xC9\xB4\xB6\xF8\xD2\xD1\xD2\xD3";

std::mutex& KeyMutex() {
  static std::mutex m;
  return m;
}

// The caller must hold KeyMutex() for as long as it uses the returned reference.
std::string& KeyInForce() {
  static std::string s(kDefaultResultFileKey);
  return s;
}

}  // namespace

const char* GetDefaultResultFileKey() { return kDefaultResultFileKey; }

// Returns a copy made under the lock. ScanLine fetches it once per call, so a replaced key takes
// effect with the next call.
std::string GetResultFileKey() {
  std::lock_guard<std::mutex> lock(KeyMutex());
  return KeyInForce();
}

// The key is copied up to its first zero byte, so it cannot contain one.
void SetResultFileKey(const char* sKey) {
  std::lock_guard<std::mutex> lock(KeyMutex());
  KeyInForce() = sKey != nullptr && *sKey != 0 ? sKey : kDefaultResultFileKey;
}

bool ResultFileHasBOM(int nEncodeType) { return IsUtf8Encoding(nEncodeType) || nEncodeType == kEncodeDetect; }
