// Numeral conversion and directory routines of the clustering library.
#include "ClusterUtils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace qvcluster {

namespace {

// Turns GBK numerals into ASCII digits by table lookup, and lists or empties directories through
// the POSIX directory calls. The public routines share no state and can be called in any order.
// The recursive listing hands its filter, its output list and the set of directories already
// entered down to each level, while emptying stays on one level. Entries that cannot be examined
// are passed over without failing the call.
struct NumeralChar {
  unsigned char lead;
  unsigned char trail;
  // Empty for the place characters, which are accepted but write nothing: 二十三 gives 23, and 二十
  // gives 2.
  const char* digit;
};

// GBK codes of the numeral characters.
constexpr NumeralChar kNumerals[] = {
    {0xC1, 0xE3, "0"}, {0xA1, 0xF0, "0"},                    // 零 ○
    {0xD2, 0xBB, "1"}, {0xD2, 0xBC, "1"},                    // 一 壹
    {0xB6, 0xFE, "2"}, {0xC1, 0xBD, "2"}, {0xB7, 0xA1, "2"}, // 二 两 贰
    {0xC8, 0xFD, "3"}, {0xC8, 0xFE, "3"},                    // 三 叁
    {0xCB, 0xC4, "4"}, {0xCB, 0xC1, "4"},                    // 四 肆
    {0xCE, 0xE5, "5"}, {0xC1, 0xF9, "6"}, {0xC6, 0xDF, "7"}, // 五 六 七
    {0xB0, 0xCB, "8"}, {0xBE, 0xC5, "9"}, {0xBE, 0xC1, "9"}, // 八 九 玖
    {0xCA, 0xAE, ""},  {0xB0, 0xD9, ""},  {0xC7, 0xA7, ""},  {0xCD, 0xF2, ""},  // 十 百 千 万
};

// The length test guards the subtraction, which would wrap for a longer suffix; an empty suffix
// matches every string.
bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

using Visited = std::set<std::pair<dev_t, ino_t>>;

bool Scan(const std::string& folder, std::vector<std::string>& files, const char* filter, Visited& visited) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  struct stat self;
  // Recorded before the entries are read, so a link leading back here or to a folder above is not
  // entered again.
  if (fstat(dirfd(dir), &self) == 0) visited.emplace(self.st_dev, self.st_ino);
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // An unreadable subfolder costs only its own files, as the result of the inner call is not
      // used.
      if (visited.count({st.st_dev, st.st_ino}) == 0) Scan(path, files, filter, visited);
    } else if (EndsWith(path, filter)) {
      files.push_back(path);
    }
  }
  closedir(dir);
  return true;
}

}  // namespace

bool ChineseNumStr2Digit(const char* sChineseNum, char* sNum) {
  if (sNum == nullptr) return false;
  sNum[0] = 0;
  if (sChineseNum == nullptr) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(sChineseNum);
  size_t out = 0;
  while (*p != 0) {
    // Also stops at a lone last byte, since stepping two bytes from there would pass the
    // terminator.
    if (*p < 0x80 || p[1] == 0) return false;
    const NumeralChar* hit = nullptr;
    for (const NumeralChar& n : kNumerals) {
      if (n.lead == p[0] && n.trail == p[1]) hit = &n;
    }
    if (hit == nullptr) return false;
    for (const char* d = hit->digit; *d != 0; ++d) sNum[out++] = *d;
    sNum[out] = 0;
    p += 2;
  }
  return true;
}

bool gfn_vScanFiles(const char* sFolderName, std::vector<std::string>& vsFileName, const char* sFilter) {
  if (sFolderName == nullptr) return false;
  Visited visited;
  return Scan(sFolderName, vsFileName, sFilter != nullptr ? sFilter : "", visited);
}

bool gfn_bCleanDirectory(const char* lpszDir) {
  if (lpszDir == nullptr || lpszDir[0] == 0) return false;
  struct stat st;
  if (stat(lpszDir, &st) != 0) return false;
  std::string base = lpszDir;
  if (base.back() != '/') base += '/';
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = base + entry->d_name;
    struct stat es;
    // stat follows links, so a link to a directory stays, while remove takes away a link to a file
    // and not its target.
    if (stat(path.c_str(), &es) != 0 || S_ISDIR(es.st_mode)) continue;
    std::remove(path.c_str());
  }
  closedir(dir);
  return true;
}

}  // namespace qvcluster
