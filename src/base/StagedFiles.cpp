/*
 * Stage hands out a name for each target, the caller saves its tables under those names, and
 * Commit checks them all before it touches a target. It then links backups of the old files,
 * renames in staging order and undoes the earlier renames when one fails. m_vecItems carries the
 * set between the calls, and both Commit and Abort leave it empty.
 */
#include "base/StagedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/TableIO.h"

int CStagedFiles::Rename(const std::string& sFrom, const std::string& sTo) const {
  return m_fnRename ? m_fnRename(sFrom.c_str(), sTo.c_str()) : std::rename(sFrom.c_str(), sTo.c_str());
}

CStagedFiles::~CStagedFiles() {
  if (!m_bDone) Abort();
}

std::string CStagedFiles::Stage(const std::string& sTarget) {
  item it;
  it.target = sTarget;
  it.staged = sTarget + "." + std::to_string(static_cast<long>(getpid())) + ".new";
  m_vecItems.push_back(it);
  m_bDone = false;
  return it.staged;
}

void CStagedFiles::Abort() {
  for (const item& it : m_vecItems) std::remove(it.staged.c_str());
  m_vecItems.clear();
  m_bDone = true;
}

bool CStagedFiles::Commit() {
  // Nothing is replaced unless every staged file exists and every target may be replaced.
  m_nFailed = -1;
  for (const item& it : m_vecItems) {
    struct stat st;
    // A copy, because Abort clears m_vecItems before the message is built.
    const std::string target = it.target;
    m_nFailed = static_cast<int>(&it - m_vecItems.data());
    if (!IsRegularFile(it.staged.c_str())) {
      Abort();
      return TableFail("Cannot save file " + target);
    }
    if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      Abort();
      return TableFail("Cannot replace file " + target + ": not a regular file");
    }
  }
  m_nFailed = -1;
  // The old files stay reachable under a second name until every rename worked.
  std::vector<std::string> backups(m_vecItems.size());
  for (size_t i = 0; i < m_vecItems.size(); ++i) {
    const std::string& target = m_vecItems[i].target;
    if (access(target.c_str(), F_OK) != 0) continue;
    const std::string backup = m_vecItems[i].staged + ".old";
    std::remove(backup.c_str());
    // A hard link leaves the target under its own name as well, so it stays readable until the
    // rename replaces it.
    if (link(target.c_str(), backup.c_str()) == 0) backups[i] = backup;
  }
  auto dropBackups = [&]() {
    for (const std::string& b : backups) {
      if (!b.empty()) std::remove(b.c_str());
    }
  };
  for (size_t i = 0; i < m_vecItems.size(); ++i) {
    if (Rename(m_vecItems[i].staged, m_vecItems[i].target) == 0) continue;
    // Copied for the same reason: Abort below destroys the item.
    const std::string failed = m_vecItems[i].target;
    m_nFailed = static_cast<int>(i);
    for (size_t k = 0; k < i; ++k) {
      if (!backups[k].empty()) {
        std::rename(backups[k].c_str(), m_vecItems[k].target.c_str());
        // Cleared so that dropBackups skips this entry.
        backups[k].clear();
      } else {
        std::remove(m_vecItems[k].target.c_str());
      }
    }
    dropBackups();
    Abort();
    return TableFail("Cannot replace file " + failed);
  }
  dropBackups();
  m_vecItems.clear();
  m_bDone = true;
  return true;
}
