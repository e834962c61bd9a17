// The parts of a ZIP package (a DOCX file) read into memory with minizip: nothing is written to
// disk, so no entry name can reach outside a folder. Sizes and the entry count are bounded.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CZipPackage {
 public:
  // Opens the package and reads its directory. False when it is no ZIP file, holds no entries, or
  // more than nMaxEntries.
  bool Open(const std::string& sFile, uint64_t nMaxEntries = 100000);
  // Reads one part whole. False when it is missing, damaged, or larger than nMaxSize bytes
  // (checked while inflating, whatever the directory says).
  bool ReadPart(const std::string& sName, std::string& sData, uint64_t nMaxSize = 256u << 20) const;
  bool HasPart(const std::string& sName) const { return m_setNames.count(sName) != 0; }
  size_t EntryCount() const { return m_nEntries; }
  const std::string& ErrorText() const { return m_sError; }

 private:
  std::string m_sFile;
  std::set<std::string> m_setNames;
  size_t m_nEntries = 0;
  mutable std::string m_sError;
};
