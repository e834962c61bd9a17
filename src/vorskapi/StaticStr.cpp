/*
 * Packs strings into one byte buffer whose offsets, unlike the pointers GetStr gives, stay good as
 * AddString appends, and saves and restores that buffer whole.
 */
#include "StaticStr.h"

#include <cstdint>
#include <cstring>

#include "base/TableIO.h"

CStaticStr::CStaticStr() { m_sData.reserve(10240); }

unsigned CStaticStr::AddString(const char* sStr) {
  const unsigned offset = static_cast<unsigned>(m_sData.size());
  m_sData.append(sStr != nullptr ? sStr : "");
  m_sData.push_back('\0');
  return offset;
}

bool CStaticStr::IsValidOffset(int nID) const {
  return nID >= 0 && static_cast<size_t>(nID) < m_sData.size() && m_sData.back() == '\0';
}

const char* CStaticStr::GetStr(int nID) const { return IsValidOffset(nID) ? m_sData.data() + nID : ""; }

bool CStaticStr::Write(CTableWriter& writer) const {
  unsigned char count[8];
  uint64_t n = m_sData.size();
  // The count is written low byte first whatever the machine's byte order: 258 gives 2, 1, then
  // six zeros.
  for (int i = 0; i < 8; ++i) count[i] = static_cast<unsigned char>(n >> (8 * i));
  return writer.WriteBytes(count, 8) && (m_sData.empty() || writer.WriteBytes(m_sData.data(), m_sData.size()));
}

bool CStaticStr::Read(CTableReader& reader) {
  unsigned char count[8];
  if (!reader.ReadBytes(count, 8)) return reader.Corrupt("short string pool");
  uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = (n << 8) | count[i];
  // The upper bound keeps every offset within the int that GetStr takes.
  if (n > reader.Remaining() || n > 0x7fffffffu) return reader.Corrupt("bad string pool size");
  // Reading into a local buffer leaves the old pool untouched on failure.
  std::string data(static_cast<size_t>(n), '\0');
  if (n > 0 && !reader.ReadBytes(&data[0], data.size())) return reader.Corrupt("short string pool");
  if (!data.empty() && data.back() != '\0') return reader.Corrupt("string pool not terminated");
  m_sData.swap(data);
  return true;
}
