/*
 * Lists a ZIP file's entry names once and later unpacks single entries into memory. Open fills
 * m_setNames, which ReadPart consults before it opens the file again by the remembered path, so
 * Open has to come first and the file must stay in place. A failure leaves its reason in m_sError,
 * which a later success does not clear.
 */
#include "ZipPackage.h"

#include <minizip/unzip.h>

#include <vector>

namespace {
// Closes the archive at whichever return Open or ReadPart takes; after a failed open z is null and
// there is nothing to close.
struct ZipCloser {
  unzFile z;
  ~ZipCloser() {
    if (z != nullptr) unzClose(z);
  }
};
}  // namespace

bool CZipPackage::Open(const std::string& sFile, uint64_t nMaxEntries) {
  m_sFile = sFile;
  m_setNames.clear();
  m_nEntries = 0;
  ZipCloser zip{unzOpen64(sFile.c_str())};
  if (zip.z == nullptr) {
    m_sError = "Not a ZIP package: " + sFile;
    return false;
  }
  int r = unzGoToFirstFile(zip.z);
  while (r == UNZ_OK) {
    if (m_nEntries >= nMaxEntries) {
      m_sError = "Too many entries in " + sFile;
      return false;
    }
    char sName[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.z, &info, sName, sizeof(sName), nullptr, 0, nullptr, 0) != UNZ_OK) break;
    m_setNames.insert(sName);
    // Entries that share a name count separately here but collapse in the set.
    ++m_nEntries;
    r = unzGoToNextFile(zip.z);
  }
  if (m_nEntries == 0) {
    m_sError = "No entries in " + sFile;
    return false;
  }
  return true;
}

bool CZipPackage::ReadPart(const std::string& sName, std::string& sData, uint64_t nMaxSize) const {
  sData.clear();
  if (!HasPart(sName)) {
    m_sError = "No part " + sName + " in " + m_sFile;
    return false;
  }
  ZipCloser zip{unzOpen64(m_sFile.c_str())};
  // The 1 asks for a case-sensitive match, in line with the exact lookup in HasPart.
  if (zip.z == nullptr || unzLocateFile(zip.z, sName.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(zip.z) != UNZ_OK) {
    m_sError = "Cannot read part " + sName + " of " + m_sFile;
    return false;
  }
  std::vector<char> buf(65536);
  bool bOk = true;
  for (;;) {
    const int n = unzReadCurrentFile(zip.z, buf.data(), static_cast<unsigned>(buf.size()));
    if (n == 0) break;
    if (n < 0) {
      m_sError = "Damaged part " + sName + " of " + m_sFile;
      bOk = false;
      break;
    }
    // Tested before the append, so sData stays within the limit: with nMaxSize 100000, a second
    // full chunk of 65536 would make 131072 and is refused.
    if (sData.size() + static_cast<size_t>(n) > nMaxSize) {
      m_sError = "Part " + sName + " of " + m_sFile + " unpacks to more than " + std::to_string(nMaxSize) + " bytes";
      bOk = false;
      break;
    }
    sData.append(buf.data(), static_cast<size_t>(n));
  }
  // The CRC is checked when the entry is closed.
  if (unzCloseCurrentFile(zip.z) != UNZ_OK && bOk) {
    m_sError = "Damaged part " + sName + " of " + m_sFile;
    bOk = false;
  }
  if (!bOk) sData.clear();
  return bOk;
}
