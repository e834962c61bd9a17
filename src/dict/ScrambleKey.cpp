/*
 * Keeps the configured word-list key in one static string behind a mutex. SetWordListKey replaces
 * it and GetWordListKey copies it out under the same lock, falling back to the built-in text while
 * it is empty.
 */
#include "dict/ScrambleKey.h"

#include <mutex>

namespace {

// 58 GBK characters and 20 ASCII ones. Changing this text makes every scrambled word list
// written before unreadable.
const char kDefaultKey[] =
    "\xB4\xCA\xB1\xED\xCE\xC4\xD7\xD6\xBF\xE9\xB0\xB4\xB4\xCB\xBC\xFC"
    "\xD6\xF0\xD7\xD6\xBD\xDA\xD2\xEC\xBB\xF2\xBA\xF3\xB4\xE6\xB7\xC5"
    "\xA3\xAC\xD6\xBB\xCE\xAA\xC8\xC3\xCE\xC4\xBC\xFE\xB2\xBB\xC4\xDC"
    "\xD2\xBB\xD1\xDB\xB6\xC1\xB3\xF6\xA3\xAC\xB2\xA2\xB7\xC7\xBC\xD3"
    "\xC3\xDC\xBB\xF2\xB1\xA3\xBB\xA4\xA3\xBB\xB8\xF7\xBF\xE2\xB9\xB2"
    "\xD3\xC3\xCD\xAC\xD2\xBB\xB8\xF6\xCA\xFD\xBE\xDD\xC4\xBF\xC2\xBC"
    "\xA3\xAC\xCB\xF9\xD2\xD4\xD0\xEB\xD3\xC3\xCD\xAC\xD2\xBB\xBC\xFC"
    "\xD6\xB5\xA1\xA3\x4C\x65\x78\x69\x63\x61\x6C\x53\x75\x69\x74\x65"
    "\x2D\x32\x30\x32\x36\x2D\x57\x4C";
// The 137th byte is the terminating NUL, which does not belong to the key.
static_assert(sizeof(kDefaultKey) == 137, "the word-list key is 136 bytes");

std::mutex& KeyMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& ConfiguredKey() {
  static std::string key;
  return key;
}

}  // namespace

const char* GetDefaultWordListKey() { return kDefaultKey; }

std::string GetWordListKey() {
  std::lock_guard<std::mutex> lock(KeyMutex());
  const std::string& key = ConfiguredKey();
  // The result is a copy made while the lock is held, so a later SetWordListKey cannot change what
  // the caller received.
  return key.empty() ? std::string(kDefaultKey) : key;
}

void SetWordListKey(const char* sKey) {
  std::lock_guard<std::mutex> lock(KeyMutex());
  ConfiguredKey() = sKey ? sKey : "";
}
