// A pool of NUL-terminated strings stored back to back and addressed by the offset of their first
// byte. The compiled complex rules keep their rule texts here.
#pragma once

#include <cstddef>
#include <string>

class CTableReader;
class CTableWriter;

class CStaticStr {
 public:
  CStaticStr();

  // Stores a copy (with its NUL); returns its offset.
  unsigned AddString(const char* sStr);
  // The string at an offset; "" for an offset outside the pool.
  const char* GetStr(int nID) const;
  size_t GetSize() const { return m_sData.size(); }
  // Whether a string starts at the offset (inside the pool; the pool ends with a NUL).
  bool IsValidOffset(int nID) const;

  // 8-byte byte count, then the bytes.
  bool Write(CTableWriter& writer) const;
  // Reads the count (checked against the bytes left) and the bytes; a pool that does not end with
  // a NUL is refused.
  bool Read(CTableReader& reader);

 private:
  std::string m_sData;
};
