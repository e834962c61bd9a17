// The directory walk: the files below a root whose extension is in a filter list and whose
// status-change time is not older than a minimum, sorted by that time (oldest first); and the
// folder cleaner.
//
// The walk never changes the process's current directory. Symbolic links are followed: a link to a
// regular file is recorded under the link's path, a link to a folder is walked, and every folder is
// walked once (a set of the folders seen, by device and inode, stops link loops and second ways
// into one folder). With SetStayInside(true) a link whose target lies outside the root is passed
// over. Only regular files are recorded. The walk runs on the calling thread with an explicit stack
// of folders, so deep trees need no threads and no deep recursion. Paths may reach beyond the
// system's path limit (PATH_MAX): such folders are opened through the handles of their ancestors
// (openat), and such files are recorded under their full paths (open them by CFolderHandleName).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "FileInfo.h"

class CBrowseDir {
 public:
  explicit CBrowseDir(unsigned nMaxThreadCount);
  virtual ~CBrowseDir() = default;

  // Sets the root. The folder is made absolute; 1 when it exists and is a folder (the root then ends
  // in "/"), 0 otherwise; a null or empty name gives 0 as well. After 0 the next walk finds nothing.
  int SetInitDir(const char* dir);
  int SetInitDir(const wchar_t* dir);
  // Links leading outside the root are not followed (false at construction).
  void SetStayInside(bool bStayInside) { m_bStayInside = bStayInside; }
  // Files whose status-change time is earlier are skipped by every later walk. Returns 1.
  int SetMinTimestamp(time_t tMinTime);
  // Walks the root. sFilter: "*" takes every file, otherwise a ";"-separated list of extensions
  // ("*.txt", ".txt" and "txt" are the same, letter case ignored). Progress goes to the callback
  // (host, message) when given, else to the log. 1 when the root was opened, else 0.
  int BeginBrowse(const char* sFilter, void* pHost = nullptr, void (*p)(void*, const char*) = nullptr);

  // Records one file, its status read first; the walk calls the form below with the status it read.
  bool ProcessFile(const char* filename);
  // Records one file whose status the caller read (links followed); a derived walker may replace it.
  virtual bool ProcessFile(const char* filename, const struct stat& st);
  // Hook for derived walkers; the walk itself does not call it.
  virtual void ProcessDir(const char* currentdir, const char* parentdir) {}

  void Indicator(const char* sInfo);

  const std::vector<_tFileBasicInfo>& Files() const { return m_vecFileInfo; }
  // Folders of the last walk whose path reaches the system's path limit (PATH_MAX) and that could
  // not be opened through their ancestors' handles either: their files are not taken.
  const std::vector<std::string>& TooLong() const { return m_vecTooLong; }
  std::vector<_tFileBasicInfo> m_vecFileInfo;  // files found by the last walk

 protected:
  // Walks one folder (ending in "/"), pushing its subfolders onto vecPending. 1 when it was opened.
  int BrowseDir(const std::string& sFolderName, std::vector<std::string>& vecPending);
  bool IsTaken(const char* sEntryName) const;
  // Whether a link's target may be followed (inside the root, or anywhere without SetStayInside).
  bool MayFollow(const std::string& sLink) const;

  std::string m_szInitDir;   // root, absolute, ending in "/"; empty when not set
  std::string m_szBaseDir;   // the current directory when the walker was built (never changed)
  void (*m_pIndicator)(void*, const char*) = nullptr;
  void* m_pHost = nullptr;
  unsigned m_nMaxThreadCount;
  unsigned m_nThreadCount = 0;
  std::mutex m_mutex;                 // guards m_vecFileInfo appends
  std::vector<std::string> m_vecFilter;  // lower-case extensions, sorted
  std::vector<std::string> m_vecTooLong;  // paths beyond the limit met by the last walk
  bool m_bAll = false;
  time_t m_nMinTime = 0;
  bool m_bStayInside = false;
  std::set<std::pair<dev_t, ino_t>> m_setVisited;  // folders walked by the current walk
};

// Opens a folder whose path may be of any length: by its path when that is below PATH_MAX, else
// component by component, each relative to the handle of the one before (openat), so that only
// each name itself must be legal. nFlags as for open (O_DIRECTORY is added). -1 with errno set.
int OpenFolderAnyLength(const std::string& sFolder, int nFlags);
// stat (links followed) of a path of any length, through its folder's handle when it is long.
int StatAnyLength(const std::string& sPath, struct stat* pStat);

// A name by which a file of any path length can be opened, by this process and by the programs it
// starts: a path below PATH_MAX is its own name; for a longer one the file's folder is opened
// through handles (OpenFolderAnyLength) and the file is named through that handle as
// "/proc/<process id>/fd/<handle>/<file name>". The handle is held while the object lives.
class CFolderHandleName {
 public:
  explicit CFolderHandleName(const std::string& sPath);
  ~CFolderHandleName();
  CFolderHandleName(const CFolderHandleName&) = delete;
  CFolderHandleName& operator=(const CFolderHandleName&) = delete;
  // The name to open; "" when the folder cannot be reached (errno tells why).
  const std::string& Name() const { return m_sName; }
  // Whether the path is beyond the limit (named through a handle).
  bool IsLong() const { return m_nFolder >= 0 || m_bLong; }

 private:
  int m_nFolder = -1;
  bool m_bLong = false;
  std::string m_sName;
};

// Appends the path of every file below sFolderName taken by sFilter to vsFileName, oldest change
// time first (the vector is not emptied). A folder that cannot be walked appends nothing. Returns 1.
int gfn_vScanFiles(const char* sFolderName, std::vector<std::string>& vsFileName, const char* sFilter);

// Deletes the files below lpszDir and then every folder that became empty, lpszDir included.
// sSignature null or "*.*" deletes every file; otherwise the pattern is sSignature from its last "."
// on (".txt" for "*.txt"), and a file is deleted when its name ends in the pattern. Symbolic links
// are removed as links, never followed; a lpszDir that is itself a link is refused. False for a
// null or empty name or a folder that cannot be opened.
bool gfn_bCleanDirectory(const char* lpszDir, const char* sSignature);
