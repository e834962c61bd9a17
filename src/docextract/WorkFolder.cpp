/*
 * Makes a uniquely named temporary directory and has it cleaned up when the object ends, unless it
 * is kept. An empty m_sPath marks a failed creation, and both Link and the destructor test for it.
 */
#include "WorkFolder.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "BrowseDir.h"

CWorkFolder::CWorkFolder(const char* sTag) {
  const char* sTmp = getenv("TMPDIR");
  std::string sBase = (sTmp != nullptr && sTmp[0] == '/') ? sTmp : "/tmp";
  while (sBase.size() > 1 && sBase.back() == '/') sBase.pop_back();
  std::string sName = "docextract-";
  // The prefix takes 11 of the 40 characters, so at most 29 come from the tag.
  for (const char* p = sTag; p != nullptr && *p != '\0' && sName.size() < 40; ++p) {
    if (isalnum(static_cast<unsigned char>(*p))) sName += *p;
  }
  std::string sTemplate = sBase + "/" + sName + "-XXXXXX";
  // mkdtemp fills in the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(sTemplate.begin(), sTemplate.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) != nullptr) m_sPath = buf.data();
}

CWorkFolder::~CWorkFolder() {
  if (!m_sPath.empty() && !m_bKeep) gfn_bCleanDirectory(m_sPath.c_str(), "*.*");
}

std::string CWorkFolder::Link(const std::string& sFile, const std::string& sExt) const {
  if (m_sPath.empty()) return "";
  const std::string sLink = m_sPath + "/in." + sExt;
  if (symlink(sFile.c_str(), sLink.c_str()) != 0) return "";
  return sLink;
}
