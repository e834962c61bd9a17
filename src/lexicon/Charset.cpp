/*
 * Keeps one class byte for each 16-bit character code in a flat array that the constructor zeroes,
 * so a code that was never assigned has class 0. Load fills the array from the binary table and
 * Import from text; both GetType forms then index it directly. Load touches the array only after
 * the file size and line count have passed, while Import clears it as soon as its file opens.
 */
#include "lexicon/Charset.h"

#include <cstring>
#include <string>

#include "base/TableIO.h"

CCharset::CCharset() : m_pData(new unsigned char[kCodeCount]) { memset(m_pData.get(), 0, kCodeCount); }

CCharset::~CCharset() = default;

bool CCharset::Load(const char* sFilename) {
  CTableReader reader;
  if (!reader.Open(sFilename)) return false;
  // The exact size is checked first, so the two reads below have all their bytes: 4 for the count
  // and 65536 for the classes.
  if (reader.Size() != 4 + static_cast<size_t>(kCodeCount)) {
    return reader.Corrupt("size " + std::to_string(reader.Size()) + " instead of 65540 bytes");
  }
  int32_t nSize = 0;
  reader.ReadInt32(nSize);
  if (nSize < 0) return reader.Corrupt("negative line count");
  m_nSize = nSize;
  reader.ReadBytes(m_pData.get(), kCodeCount);
  return true;
}

bool CCharset::Save(const char* sFilename) {
  CTableWriter writer;
  return writer.Open(sFilename) && writer.WriteInt32(m_nSize) &&
         writer.WriteBytes(m_pData.get(), kCodeCount) && writer.Commit();
}

int CCharset::GetType(int nChar) const {
  if (nChar < 0 || nChar >= kCodeCount) return -1;
  return m_pData[nChar];
}

int CCharset::GetType(const char* sChar) const {
  if (sChar == nullptr) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sChar);
  // A high byte right before the terminator has no trail byte and is looked up alone. Bytes B0 A1
  // give index 0xB0A1, an empty string gives the class of code 0.
  if (p[0] >= 0x80 && p[1] != 0) return m_pData[(p[0] << 8) | p[1]];
  return m_pData[p[0]];
}

int CCharset::Import(const char* sFilename) {
  CTextLineReader reader;
  if (!reader.Open(sFilename)) {
    TableFail(std::string("Cannot open file ") + (sFilename ? sFilename : ""));
    return 0;
  }
  memset(m_pData.get(), 0, kCodeCount);
  m_nSize = 0;
  std::string sLine;
  while (reader.Next(sLine)) {
    // "%s %d": the first blank-delimited token is the character, the next number its class.
    size_t nStart = sLine.find_first_not_of(" \t");
    if (nStart != std::string::npos) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(sLine.c_str() + nStart);
      size_t nEnd = sLine.find_first_of(" \t", nStart);
      int nCode = p[0];
      if (p[0] >= 0x80 && nEnd != std::string::npos && nEnd - nStart >= 2) nCode = (p[0] << 8) | p[1];
      int nClass = 0;
      if (nEnd != std::string::npos && sscanf(sLine.c_str() + nEnd, "%d", &nClass) == 1) {
        m_pData[nCode] = static_cast<unsigned char>(nClass & 0xFF);
      }
    }
    m_nSize++;
  }
  // Set after the loop so that no line of the file can give these four codes another class.
  m_pData['\n'] = m_pData['\r'] = m_pData[' '] = m_pData['\t'] = kBlankClass;
  return m_nSize;
}

int CCharset::Export(const char* sFilename) {
  CTableWriter writer;
  if (!writer.Open(sFilename)) return 0;
  for (int nCode = 1; nCode < kCodeCount; nCode++) {
    int nHigh = nCode >> 8;
    int nLow = nCode & 0xFF;
    if (nHigh == 0 && nLow >= 0x21 && nLow <= 0x80) {
      writer.Printf("%c\t%d\n", nLow, m_pData[nCode]);
    } else if (nHigh >= 0xA1 && nHigh <= 0xF7 && nLow >= 0xA1 && nLow <= 0xFE) {
      writer.Printf("%c%c\t%d\n", nHigh, nLow, m_pData[nCode]);
    }
  }
  return writer.Commit() ? m_nSize : 0;
}
