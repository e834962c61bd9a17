/*
 * Splits, joins and creates paths as plain text; apart from asking for the working directory, only
 * gfn_GetFilePath and MakeFolders touch the file system. The forms with a caller's buffer run the
 * std::string form and pass its result through CopyOut, so the splitting rules exist once. Null
 * input strings are read as empty ones.
 */
#include "base/PathUtil.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Log.h"

namespace {

const char* Safe(const char* s) { return s != nullptr ? s : ""; }

// Position of the later of the last '/' and the last '\', npos when there is none.
size_t LastSeparator(const std::string& s) { return s.find_last_of("/\\"); }

// Copies text into a buffer of the given capacity; the empty text when it does not fit.
bool CopyOut(const std::string& text, char* out, size_t nSize) {
  if (out == nullptr || nSize == 0) {
    return false;
  }
  // The terminating NUL needs a byte too: a text of 7 characters fits a buffer of 8, not one of 7.
  if (text.size() >= nSize) {
    *out = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool HasDotDotComponent(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) {
      end = path.size();
    }
    // Compares whole components, so "a/../b" and "a/.." are caught while "a/..b" passes.
    if (path.compare(start, end - start, "..") == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

bool GetFullFileName(char* sFullname, size_t nFullnameSize, const char* sPath, const char* sFilename) {
  return CopyOut(GetFullFileName(sPath, sFilename), sFullname, nFullnameSize);
}

std::string GetFullFileName(const char* sPath, const char* sFilename) {
  if (sPath == nullptr || *sPath == '\0') {
    return Safe(sFilename);
  }
  return std::string(sPath) + "/" + Safe(sFilename);
}

char* GetAbsolutePath(const char* sPath, const char* sFile, char* sFilename, size_t nFilenameSize) {
  // The result of CopyOut is dropped, so an empty buffer is the caller's only sign that the path
  // did not fit.
  CopyOut(std::string(Safe(sPath)) + "/" + Safe(sFile), sFilename, nFilenameSize);
  return sFilename;
}

void GetPathFile(const char* sFullname, std::string& sPath, std::string& sFilename, std::string& sExtName) {
  sPath.clear();
  sFilename.clear();
  sExtName.clear();
  std::string name = Safe(sFullname);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    sExtName = name.substr(dot + 1);
    name.erase(dot);
  }
  const size_t sep = LastSeparator(name);
  if (sep == std::string::npos) {
    sFilename = name;
    sPath = ".";
    return;
  }
  sFilename = name.substr(sep + 1);
  // Steps back over a run of separators: "/data//x.txt" gives "/data", "x" and "txt".
  const size_t dirEnd = name.find_last_not_of("/\\", sep);
  sPath = dirEnd == std::string::npos ? std::string() : name.substr(0, dirEnd + 1);
}

// The returned pointer points into sFile and is good only until that string is changed or
// destroyed.
const char* GetRelevatePath(const char* sFilename, std::string& sPath, std::string& sFile) {
  const std::string name = Safe(sFilename);
  const size_t sep = LastSeparator(name);
  if (sep != std::string::npos) {
    sPath = name.substr(0, sep);
    sFile = name.substr(sep + 1);
    return sFile.c_str();
  }
  char cwd[1000];
  sPath = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "";
  sFile = name;
  return sFile.c_str();
}

char* GetRelevatePath(const char* sFilename, char* sPath, size_t nPathSize, char* sFile, size_t nFileSize) {
  std::string path;
  std::string file;
  GetRelevatePath(sFilename, path, file);
  // The two copies succeed or fail separately, so one buffer can be empty while the other is
  // filled.
  CopyOut(path, sPath, nPathSize);
  CopyOut(file, sFile, nFileSize);
  return sFile;
}

std::string GetFilename(const char* sFilename) {
  const std::string name = Safe(sFilename);
  const size_t sep = LastSeparator(name);
  std::string file = sep == std::string::npos ? name : name.substr(sep + 1);
  // Searched after the directory is cut off, so dots in folder names do not count. "/a.d/b.tar.gz"
  // gives "b", and a name that starts with a dot gives the empty text.
  const size_t dot = file.find('.');
  if (dot != std::string::npos) {
    file.erase(dot);
  }
  return file;
}

char* GetFilename(const char* sFilename, char* sFile, size_t nFileSize) {
  CopyOut(GetFilename(sFilename), sFile, nFileSize);
  return sFile;
}

std::string getFilePath(const char* sFilename) {
  const std::string name = Safe(sFilename);
  const size_t sep = LastSeparator(name);
  return sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
}

const char* gfn_GetFilePath(const char* sDefaultPath, const char* sRelevantPath, std::string& sFilename) {
  const std::string base = Safe(sDefaultPath);
  const std::string rel = Safe(sRelevantPath);
  const bool absolute = !rel.empty() && (rel[0] == '/' || rel[0] == '\\');
  // Checked before anything is created. With a default path a leading separator is harmless to the
  // join: "/data" and "/x" give "/data/x".
  if (HasDotDotComponent(rel) || (base.empty() && absolute)) {
    sFilename.clear();
    WriteError("Path outside its folder refused: " + rel);
    return sFilename.c_str();
  }
  sFilename = base + rel;

  const size_t sep = LastSeparator(rel);
  if (sep == std::string::npos) {
    return sFilename.c_str();
  }
  // Built as an absolute or base-relative path instead of walking with chdir: the working directory
  // belongs to the whole process.
  std::string dir = base;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') {
    dir += '/';
  }
  size_t start = 0;
  // Creates one level per pass, parents first, because mkdir makes only the last component. With
  // base "/d/" and "a//b/f.txt" it makes "/d/a" and then "/d/a/b"; the empty component is skipped
  // and the file name after sep is never made a folder.
  while (start < sep) {
    size_t end = rel.find_first_of("/\\", start);
    if (end == std::string::npos || end > sep) {
      end = sep;
    }
    if (end > start) {
      dir.append(rel, start, end - start);
      mkdir(dir.c_str(), 0777);
      dir += '/';
    }
    start = end + 1;
  }
  return sFilename.c_str();
}

bool IsExtIncluded(const char* sExtName, const std::vector<std::string>& vecFilter) {
  const char* ext = Safe(sExtName);
  for (const std::string& f : vecFilter) {
    // The length of the entry limits the comparison: "htm" matches "HTML", but "html" does not
    // match "htm". An empty entry matches every extension.
    if (strncasecmp(ext, f.c_str(), f.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool MakeFolders(const std::string& sPath) {
  for (size_t i = 1; i <= sPath.size(); ++i) {
    // Stops at each "/" and at the end: "/a/b" tries "/a", then "/a/b". Starting at 1 keeps a
    // leading "/" from yielding an empty part.
    if (i < sPath.size() && sPath[i] != '/') continue;
    const std::string part = sPath.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // EEXIST is also reported for a plain file, so the type is checked here; stat follows links,
    // which lets a link to a folder pass.
    struct stat st;
    if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}
