/*
 * Walks a folder tree to gather the files whose extension passes a filter, and separately deletes
 * files below a folder. SetInitDir must accept a root before BeginBrowse, which works through a
 * stack of pending folders: BrowseDir reads one folder, hands matching files to ProcessFile and
 * puts new subfolders on the stack. A set of device and inode pairs ends link loops. Paths of
 * PATH_MAX bytes or more are reached through handles of their ancestors, since system calls refuse
 * them as names. The clean-up has its own recursion and shares no state with the walk.
 */
#include "BrowseDir.h"

#include <dirent.h>
#include <limits.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/Search.h"
#include "base/StringSplit.h"

int OpenFolderAnyLength(const std::string& sFolder, int nFlags) {
  nFlags |= O_DIRECTORY | O_CLOEXEC;
  // PATH_MAX includes the closing NUL, so PATH_MAX - 1 bytes is the longest path a plain open
  // takes.
  if (sFolder.size() < PATH_MAX) return open(sFolder.c_str(), nFlags);
  // Pieces of whole names, each below the limit, opened one relative to the other; the folders on
  // the way need only be searchable (O_PATH).
  int fd = sFolder[0] == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t pos = sFolder.find_first_not_of('/');
  while (fd >= 0 && pos != std::string::npos && pos < sFolder.size()) {
    size_t end = pos;
    // The longest run of names from pos that stays below the limit (at least one name).
    for (size_t next = sFolder.find('/', end); ; next = sFolder.find('/', next + 1)) {
      const size_t stop = next == std::string::npos ? sFolder.size() : next;
      // With PATH_MAX at 4096 and names of 99 bytes, 40 names with their slashes make 3999 bytes
      // and a 41st would make 4099, so the piece ends after 40. A single name over the limit is
      // still taken, and openat reports the error.
      if (end != pos && stop - pos >= PATH_MAX) break;
      end = stop;
      if (next == std::string::npos) break;
    }
    const std::string sPiece = sFolder.substr(pos, end - pos);
    pos = sFolder.find_first_not_of('/', end);
    const bool bLast = pos == std::string::npos;
    // The caller's flags apply to the last piece alone; trailing slashes do not hide that it is
    // the last.
    const int next = openat(fd, sPiece.c_str(), bLast ? nFlags : (O_PATH | O_DIRECTORY | O_CLOEXEC));
    // close may change errno, and the caller needs the error of openat.
    const int saved = errno;
    close(fd);
    errno = saved;
    fd = next;
  }
  return fd;
}

int StatAnyLength(const std::string& sPath, struct stat* pStat) {
  if (sPath.size() < PATH_MAX) return stat(sPath.c_str(), pStat);
  const size_t nSlash = sPath.rfind('/');
  if (nSlash == std::string::npos) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = OpenFolderAnyLength(sPath.substr(0, nSlash), O_PATH);
  if (fd < 0) return -1;
  // Flags of 0 follow a link in the last name, as stat does for short paths.
  const int nResult = fstatat(fd, sPath.c_str() + nSlash + 1, pStat, 0);
  const int saved = errno;
  close(fd);
  errno = saved;
  return nResult;
}

// A short path is its own name and needs no handle. For a long one, the name is set only after
// stat has reached the target through it; otherwise it is left unset.
CFolderHandleName::CFolderHandleName(const std::string& sPath) {
  if (sPath.size() < PATH_MAX) {
    m_sName = sPath;
    return;
  }
  m_bLong = true;
  const size_t nSlash = sPath.rfind('/');
  if (nSlash == std::string::npos || nSlash + 1 >= sPath.size()) {
    errno = ENAMETOOLONG;
    return;
  }
  m_nFolder = OpenFolderAnyLength(sPath.substr(0, nSlash), O_PATH);
  if (m_nFolder < 0) return;
  // Through the process's own handle table, so that programs it starts reach the same folder.
  const std::string sName = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(m_nFolder) + "/" +
                            sPath.substr(nSlash + 1);
  struct stat st;
  if (stat(sName.c_str(), &st) == 0) m_sName = sName;
}

// A name that goes through the handle stops working here, so it must not be used after the object
// is gone.
CFolderHandleName::~CFolderHandleName() {
  if (m_nFolder >= 0) close(m_nFolder);
}

CBrowseDir::CBrowseDir(unsigned nMaxThreadCount) : m_nMaxThreadCount(nMaxThreadCount) {
  char sDir[PATH_MAX];
  if (getcwd(sDir, sizeof(sDir)) != nullptr) m_szBaseDir = sDir;
}

// The root is stored resolved and with a closing "/": BrowseDir appends entry names directly to
// it, and MayFollow compares it as a prefix. After a failure the root is empty and BeginBrowse
// finds no files.
int CBrowseDir::SetInitDir(const char* dir) {
  m_szInitDir.clear();
  // An empty root would be the whole file tree (with /proc and /sys): refused.
  if (dir == nullptr || *dir == '\0') return 0;
  char sResolved[PATH_MAX];
  if (realpath(dir, sResolved) == nullptr) return 0;
  struct stat st;
  if (stat(sResolved, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  std::string sRoot = sResolved;
  if (sRoot.empty() || sRoot.back() != '/') sRoot += '/';
  // realpath can return up to PATH_MAX - 1 bytes, and the added slash would then reach the limit.
  if (sRoot.size() >= PATH_MAX) return 0;
  m_szInitDir = sRoot;
  return 1;
}

int CBrowseDir::SetInitDir(const wchar_t* dir) {
  if (dir == nullptr) return SetInitDir(static_cast<const char*>(nullptr));
  std::string sDir;
  // Text that cannot be converted takes the refusal path for an empty folder name, which also
  // clears the previous root.
  if (UnicodeToANSI(dir, sDir) == static_cast<size_t>(-1)) return SetInitDir("");
  return SetInitDir(sDir.c_str());
}

int CBrowseDir::SetMinTimestamp(time_t tMinTime) {
  m_nMinTime = tMinTime;
  return 1;
}

void CBrowseDir::Indicator(const char* sInfo) {
  if (m_pIndicator != nullptr && m_pHost != nullptr) {
    m_pIndicator(m_pHost, sInfo);
  } else {
    WriteLog(sInfo);
  }
}

bool CBrowseDir::IsTaken(const char* sEntryName) const {
  if (m_bAll) return true;
  // Only the text after the last dot counts: "a.tar.gz" is looked up as "gz", and a name without a
  // dot is taken only under "*". The search relies on the order BeginBrowse gave the filter.
  const char* pDot = strrchr(sEntryName, '.');
  if (pDot == nullptr) return false;
  return BinarySearch(pDot + 1, m_vecFilter) >= 0;
}

int CBrowseDir::BeginBrowse(const char* sFilter, void* pHost, void (*p)(void*, const char*)) {
  m_pHost = pHost;
  m_pIndicator = p;
  const clock_t tStart = clock();
  m_vecFileInfo.clear();
  m_vecTooLong.clear();

  const std::string sFilterText = sFilter == nullptr ? "" : sFilter;
  m_bAll = sFilterText == "*";
  if (!m_bAll) {
    std::vector<std::string> vecPieces;
    GetStrVector(sFilterText.c_str(), ";", vecPieces);
    m_vecFilter.clear();
    for (std::string& sPiece : vecPieces) {
      // "*.TXT;doc" becomes "txt" and "doc", which the sort below puts as "doc", "txt".
      const size_t nDot = sPiece.rfind('.');
      if (nDot != std::string::npos) sPiece.erase(0, nDot + 1);
      for (char& c : sPiece) c = GetLowerLetter(c);
      if (!sPiece.empty()) m_vecFilter.push_back(sPiece);
    }
    // Sorted in the order of the case-insensitive search.
    std::sort(m_vecFilter.begin(), m_vecFilter.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  }

  int nResult = 0;
  m_setVisited.clear();
  struct stat stRoot;
  if (!m_szInitDir.empty() && stat(m_szInitDir.c_str(), &stRoot) == 0) {
    // The root is marked first, so a link further down that leads back to it does not start the
    // walk again.
    m_setVisited.insert({stRoot.st_dev, stRoot.st_ino});
    std::vector<std::string> vecPending;
    // The result tells only whether the root could be read; a subfolder that fails is logged and
    // the walk goes on.
    nResult = BrowseDir(m_szInitDir, vecPending);
    // Taking from the back gives a depth-first walk without recursion, so a deep tree costs no
    // call stack.
    while (!vecPending.empty()) {
      std::string sFolder = std::move(vecPending.back());
      vecPending.pop_back();
      BrowseDir(sFolder, vecPending);
    }
  }

  char sInfo[512];
  // clock counts processor time, so waiting for the disk is not in these figures. A tiny run can
  // measure 0, hence the guard on the division.
  const double fWalk = double(clock() - tStart) / CLOCKS_PER_SEC;
  snprintf(sInfo, sizeof(sInfo), "BrowseDir Get  %zd files,Time=%6fs,Speed=%6f%s/s Started sort!\n",
           m_vecFileInfo.size(), fWalk, fWalk > 0 ? m_vecFileInfo.size() / fWalk : 0.0, "\xCE\xC4\xBC\xFE\xCA\xFD");
  Indicator(sInfo);
  const clock_t tSort = clock();
  std::stable_sort(m_vecFileInfo.begin(), m_vecFileInfo.end());
  const double fSort = double(clock() - tSort) / CLOCKS_PER_SEC;
  snprintf(sInfo, sizeof(sInfo), "Sort ending  %zd files,Time=%6fs,Speed=%6f%s/s Started sort!\n",
           m_vecFileInfo.size(), fSort, fSort > 0 ? m_vecFileInfo.size() / fSort : 0.0, "\xCE\xC4\xBC\xFE\xCA\xFD");
  Indicator(sInfo);
  return nResult;
}

int CBrowseDir::BrowseDir(const std::string& sFolderName, std::vector<std::string>& vecPending) {
  DIR* pDir = nullptr;
  if (sFolderName.size() < PATH_MAX) {
    pDir = opendir(sFolderName.c_str());
  } else {
    // Beyond the limit: through the handles of its ancestors.
    const int fd = OpenFolderAnyLength(sFolderName, O_RDONLY);
    // On success the stream owns the handle and closedir releases it; on failure it must be closed
    // here.
    if (fd >= 0) pDir = fdopendir(fd);
    if (fd >= 0 && pDir == nullptr) close(fd);
    if (pDir == nullptr) m_vecTooLong.push_back(sFolderName);
  }
  if (pDir == nullptr) {
    WriteError("Failure to open the directory " + sFolderName);
    return 0;
  }
  std::vector<std::string> vecSubDirs;
  while (struct dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0) continue;
    // No separator is added because folder names carry their closing "/".
    const std::string sPath = sFolderName + pEntry->d_name;
    struct stat st;
    // Read through the open folder: the entry's own path may be too long to name.
    if (fstatat(dirfd(pDir), pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      WriteError("Error:stat " + sPath);
      continue;
    }
    // A link stands for its target: a dangling one, or one leading out of the root when the caller
    // asked to stay inside, is passed over.
    if (S_ISLNK(st.st_mode) && (!MayFollow(sPath) || fstatat(dirfd(pDir), pEntry->d_name, &st, 0) != 0)) continue;
    // For a followed link, st now describes the target, so linked folders and files are treated
    // like real ones.
    if (S_ISDIR(st.st_mode)) {
      // Marked when found, not when walked, so a folder reachable by two ways is queued once.
      // Files have no such check: a file and a link to it are both listed.
      if (m_setVisited.insert({st.st_dev, st.st_ino}).second) vecSubDirs.push_back(sPath + "/");
    } else if (S_ISREG(st.st_mode) && IsTaken(pEntry->d_name)) {
      ProcessFile(sPath.c_str(), st);
    }
    // Devices, pipes and sockets are passed over.
  }
  // Subfolders are opened only after this, so the walk holds one folder stream at a time, however
  // deep the tree.
  closedir(pDir);
  // Pushed in reverse so that the first subfolder read is walked first.
  for (auto it = vecSubDirs.rbegin(); it != vecSubDirs.rend(); ++it) vecPending.push_back(std::move(*it));
  return 1;
}

bool CBrowseDir::MayFollow(const std::string& sLink) const {
  if (!m_bStayInside) return true;
  char sResolved[PATH_MAX];
  // A link that cannot be resolved counts as leading outside.
  if (realpath(sLink.c_str(), sResolved) == nullptr) return false;
  const std::string sTarget = std::string(sResolved) + "/";
  // The slash on both sides makes whole names compare: with root "/data/a/", the target "/data/a"
  // passes and "/data/ab" does not.
  return sTarget.compare(0, m_szInitDir.size(), m_szInitDir) == 0;
}

bool CBrowseDir::ProcessFile(const char* filename) {
  struct stat st;
  if (StatAnyLength(filename, &st) != 0) {
    SetLastErrorMessage(std::string("Fail read file ") + filename);
    return false;
  }
  return ProcessFile(filename, st);
}

bool CBrowseDir::ProcessFile(const char* filename, const struct stat& st) {
  // st_ctime is the time of the last inode change, so a change of mode or owner also makes a file
  // recent. An older file is left out but is no failure.
  if (st.st_ctime < m_nMinTime) return true;
  size_t nCount;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecFileInfo.emplace_back(filename, int64_t(st.st_ctime), uint64_t(st.st_size));
    // The count is copied under the lock, so the progress test below works on this call's own
    // number, and the notice is sent without holding the mutex.
    nCount = m_vecFileInfo.size();
  }
  if (nCount % 1000 == 0) {
    char sInfo[PATH_MAX * 2 + 100];
    const char* pName = strrchr(filename, '/');
    snprintf(sInfo, sizeof(sInfo), "ThreadCount=%d Scan %s(%s) %zd ", int(m_nThreadCount),
             pName != nullptr ? pName + 1 : filename, m_szInitDir.c_str(), nCount);
    Indicator(sInfo);
  }
  return true;
}

// Names are appended to vsFileName, whose earlier contents stay. With no host or callback,
// progress goes to the log. The result is 1 even when the folder was refused.
int gfn_vScanFiles(const char* sFolderName, std::vector<std::string>& vsFileName, const char* sFilter) {
  CBrowseDir walker(20);
  walker.SetInitDir(sFolderName);
  walker.BeginBrowse(sFilter, nullptr, nullptr);
  for (const _tFileBasicInfo& info : walker.m_vecFileInfo) vsFileName.push_back(info.filename);
  return 1;
}

namespace {
bool EndsWith(const std::string& sText, const std::string& sTail) {
  return sText.size() >= sTail.size() && sText.compare(sText.size() - sTail.size(), sTail.size(), sTail) == 0;
}

// sFolder must end with "/". Subfolders are emptied before their removal is tried, and a folder
// that cannot be opened is left as it is.
void CleanFolder(const std::string& sFolder, bool bAll, const std::string& sPattern) {
  DIR* pDir = opendir(sFolder.c_str());
  if (pDir == nullptr) return;
  while (struct dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0) continue;
    const std::string sPath = sFolder + pEntry->d_name;
    struct stat st;
    // lstat does not follow links, so a link to a folder is at most unlinked itself and its target
    // keeps its files.
    if (lstat(sPath.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CleanFolder(sPath + "/", bAll, sPattern);
      // rmdir refuses a folder that is not empty, which keeps those still holding files that did
      // not match.
      rmdir(sPath.c_str());
    } else if (bAll || EndsWith(pEntry->d_name, sPattern)) {
      unlink(sPath.c_str());
    }
  }
  closedir(pDir);
}
}  // namespace

bool gfn_bCleanDirectory(const char* lpszDir, const char* sSignature) {
  if (lpszDir == nullptr || *lpszDir == '\0') return false;
  const bool bAll = sSignature == nullptr || strcmp(sSignature, "*.*") == 0;
  std::string sPattern;
  if (!bAll) {
    const char* pDot = strrchr(sSignature, '.');
    // Only the part from the last dot is compared, with case: "*.tmp" becomes ".tmp" and matches
    // "a.tmp" but not "a.TMP". Without a dot the whole text is the ending.
    sPattern = pDot != nullptr ? pDot : sSignature;
  }
  std::string sFolder = lpszDir;
  // The folder itself must be a real folder: through a link the clean-up would empty its target.
  struct stat st;
  while (sFolder.size() > 1 && sFolder.back() == '/') sFolder.pop_back();
  // The closing slashes had to go first, because lstat on "link/" would follow the link and report
  // a folder.
  if (lstat(sFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // A trial open, so that an unreadable folder gives false before anything is deleted.
  DIR* pDir = opendir(sFolder.c_str());
  if (pDir == nullptr) return false;
  closedir(pDir);
  CleanFolder(sFolder == "/" ? sFolder : sFolder + "/", bAll, sPattern);
  // Goes through only when nothing was kept; the result is true either way.
  rmdir(sFolder.c_str());
  return true;
}
