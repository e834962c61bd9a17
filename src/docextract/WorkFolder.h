// A private temporary folder (mode 0700, a fresh name under the system's temporary folder), removed
// with everything in it when the object ends unless it is kept.
#pragma once

#include <string>

class CWorkFolder {
 public:
  // sTag becomes part of the folder's name (only letters and digits of it are used).
  explicit CWorkFolder(const char* sTag);
  ~CWorkFolder();
  CWorkFolder(const CWorkFolder&) = delete;
  CWorkFolder& operator=(const CWorkFolder&) = delete;

  bool IsValid() const { return !m_sPath.empty(); }
  // Absolute path without a trailing "/"; empty when the folder could not be made.
  const std::string& Path() const { return m_sPath; }
  // A link named "in.<sExt>" to sFile inside the folder: converters see a plain name (never one
  // that looks like an option) and write their outputs beside it. "" when it cannot be made.
  std::string Link(const std::string& sFile, const std::string& sExt) const;
  // The folder stays on disk after the object ends.
  void Keep() { m_bKeep = true; }

 private:
  std::string m_sPath;
  bool m_bKeep = false;
};
