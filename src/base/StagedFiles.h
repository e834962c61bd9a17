// A set of files replaced together. Each new table is first saved under a staging name beside its
// target; only when every table of the set saved well are the staged files renamed over their
// targets. A rename that fails puts back the files already replaced, so the set on disk is either
// wholly old or wholly new, and a set that is abandoned leaves no staging file behind.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <vector>

class CStagedFiles {
 public:
  // How a file is renamed over another: std::rename's shape and answer (0 for success).
  using RenameFn = std::function<int(const char* sFrom, const char* sTo)>;

  CStagedFiles() = default;
  // Renames through fnRename instead of std::rename (tests make a chosen rename fail with it).
  explicit CStagedFiles(RenameFn fnRename) : m_fnRename(std::move(fnRename)) {}
  CStagedFiles(const CStagedFiles&) = delete;
  CStagedFiles& operator=(const CStagedFiles&) = delete;
  // Removes the staged files unless Commit succeeded.
  ~CStagedFiles();

  // The name under which to save the table that is to replace sTarget.
  std::string Stage(const std::string& sTarget);
  // Renames every staged file over its target. False (last-error text and error line naming the
  // file, every target as it was before) when a target cannot be replaced.
  bool Commit();
  // Removes the staged files.
  void Abort();
  // Position (in staging order) of the target a failed Commit could not replace; -1 otherwise.
  int FailedIndex() const { return m_nFailed; }

 private:
  struct item {
    std::string target;
    std::string staged;
  };
  int Rename(const std::string& sFrom, const std::string& sTo) const;

  RenameFn m_fnRename;
  std::vector<item> m_vecItems;
  bool m_bDone = false;
  int m_nFailed = -1;
};
