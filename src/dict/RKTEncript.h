// Repeating-key XOR scrambling: byte i of a buffer is XORed with key byte i mod key length, the key
// position starting at 0 on every call, so scrambling twice with the same key restores the data.
// It keeps files from being read at a glance and nothing more: the key shows through wherever the
// data holds NUL bytes. Do not use it to protect anything.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CRKTEncript {
 public:
  // Copies the key (null is taken as an empty key, with which nothing is scrambled).
  explicit CRKTEncript(const char* sKey);
  explicit CRKTEncript(const std::string& sKey);
  virtual ~CRKTEncript() = default;

  // Scrambles (or unscrambles) nLen bytes in place. False, with the buffer untouched, when the key
  // is empty; true otherwise (also for 0 bytes).
  bool Encrypt(char* sSrcMem, size_t nLen) const;
  bool Encrypt(std::string& sSrcMem) const;
  // Scrambles a whole file into another. The source is read completely before the destination is
  // written (through a temporary file renamed over it), so the two may be the same file and a
  // failure leaves an existing destination whole. `offset` is accepted for callers and not used.
  // False, with a last-error text, when the key is empty or a file cannot be read or written.
  bool Encrypt(const char* sSrcFilename, const char* sDstFilename, long offset = 0) const;
  // The same for a stream the caller opened and keeps: read whole from its start and left
  // positioned at its end.
  bool Encrypt(FILE* fpSrc, const char* sDstFilename) const;

  size_t GetKeyLen() const { return m_sKey.size(); }

 private:
  bool ScrambleToFile(std::string& bytes, const char* sDstFilename) const;

  std::string m_sKey;  // key bytes (m_nKeyLen is its size)
};
