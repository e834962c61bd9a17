/*
 * Applies a repeating key to bytes by XOR, in memory or on the way from one file into another.
 * Both file overloads read the whole source into a string and pass it to ScrambleToFile, which
 * scrambles that string and commits it to the destination.
 */
#include "dict/RKTEncript.h"

#include <climits>
#include <new>

#include "base/Log.h"
#include "base/TableIO.h"

CRKTEncript::CRKTEncript(const char* sKey) : m_sKey(sKey ? sKey : "") {}

CRKTEncript::CRKTEncript(const std::string& sKey) : m_sKey(sKey) {}

bool CRKTEncript::Encrypt(char* sSrcMem, size_t nLen) const {
  const size_t keyLen = m_sKey.size();
  if (keyLen == 0) return false;
  if (sSrcMem == nullptr) return nLen == 0;
  // With a 3-byte key, bytes 0 to 4 meet key bytes 0, 1, 2, 0, 1.
  for (size_t i = 0, k = 0; i < nLen; ++i) {
    sSrcMem[i] = static_cast<char>(sSrcMem[i] ^ m_sKey[k]);
    if (++k == keyLen) k = 0;
  }
  return true;
}

bool CRKTEncript::Encrypt(std::string& sSrcMem) const {
  return Encrypt(sSrcMem.empty() ? nullptr : &sSrcMem[0], sSrcMem.size());
}

bool CRKTEncript::ScrambleToFile(std::string& bytes, const char* sDstFilename) const {
  if (!Encrypt(bytes)) {
    ReportError("Empty scrambling key");
    return false;
  }
  CTableWriter out;
  return out.Open(sDstFilename) && out.WriteBytes(bytes.data(), bytes.size()) && out.Commit();
}

bool CRKTEncript::Encrypt(const char* sSrcFilename, const char* sDstFilename, long /*offset*/) const {
  if (m_sKey.empty()) return false;
  CTableReader in;
  if (!in.Open(sSrcFilename)) return false;
  std::string bytes(in.Size(), '\0');
  if (!bytes.empty()) in.ReadBytes(&bytes[0], bytes.size());
  return ScrambleToFile(bytes, sDstFilename);
}

bool CRKTEncript::Encrypt(FILE* fpSrc, const char* sDstFilename) const {
  if (fpSrc == nullptr || m_sKey.empty()) return false;
  std::string bytes;
  bool ok = std::fseek(fpSrc, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(fpSrc) : -1;
  // A failed seek or ftell arrives here as -1 and fails the same range test as a stream that is
  // too large.
  ok = size >= 0 && size < INT_MAX && std::fseek(fpSrc, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok && !bytes.empty()) ok = std::fread(&bytes[0], 1, bytes.size(), fpSrc) == bytes.size();
  // Runs after a failed read too, so the caller gets the stream back at its end either way.
  std::fseek(fpSrc, 0, SEEK_END);
  if (!ok) {
    ReportError("Fail read the stream to scramble into " + std::string(sDstFilename ? sDstFilename : ""));
    return false;
  }
  return ScrambleToFile(bytes, sDstFilename);
}
