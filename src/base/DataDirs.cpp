/*
 * Works out two folders from the start folder: the one tables are read from and the one written
 * files go to. SetStartFolder has to run before the state functions, since it sets the globals
 * they read. An empty g_sStatePath is the signal that both folders are the same, and StateDir and
 * StateFileToRead branch on it.
 */
#include "base/DataDirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/Globals.h"
#include "base/PathUtil.h"

std::string g_sStatePath;

namespace {

const char kDataFolder[] = "/Data";
const size_t kMaxConfigure = size_t{1} << 20;  // bytes of Configure.xml searched for the key
const char kKeyOpen[] = "<DataPath>";
const char kKeyClose[] = "</DataPath>";

bool Exists(const std::string& sPath) {
  struct stat st;
  return stat(sPath.c_str(), &st) == 0;
}

// The DataPath value of a Configure.xml text, blanks around it removed; "" without the key.
std::string DataPathKey(const std::string& sConf) {
  const size_t nOpen = sConf.find(kKeyOpen);
  if (nOpen == std::string::npos) return std::string();
  // sizeof counts the NUL, hence the - 1: the 10-character tag has size 11.
  const size_t nBegin = nOpen + sizeof(kKeyOpen) - 1;
  const size_t nClose = sConf.find(kKeyClose, nBegin);
  if (nClose == std::string::npos) return std::string();
  std::string sValue = sConf.substr(nBegin, nClose - nBegin);
  const char* kBlanks = " \t\r\n";
  const size_t nFirst = sValue.find_first_not_of(kBlanks);
  if (nFirst == std::string::npos) return std::string();
  sValue = sValue.substr(nFirst, sValue.find_last_not_of(kBlanks) - nFirst + 1);
  while (sValue.size() > 1 && sValue.back() == '/') sValue.pop_back();
  return sValue;
}

}  // namespace

std::string SharedDataDirOf(const std::string& sStartDir) {
  const std::string sOwn = sStartDir + kDataFolder;
  // Read quietly: a missing Configure.xml is the start's own failure to report.
  std::ifstream in(sOwn + "/Configure.xml", std::ios::binary);
  std::string sConf(kMaxConfigure, '\0');
  in.read(&sConf[0], static_cast<std::streamsize>(sConf.size()));
  // gcount is the number of bytes really read. It is 0 when the file could not be opened, so the
  // key then counts as absent and the start folder's own Data is used.
  sConf.resize(static_cast<size_t>(in.gcount()));
  const std::string sKey = DataPathKey(sConf);
  if (sKey.empty()) return sOwn;
  return sKey[0] == '/' ? sKey : sStartDir + "/" + sKey;
}

const std::string& SetStartFolder(const char* sInitDirPath) {
  GetDefaultPath(sInitDirPath);
  const std::string sOwn = g_sDefaultDir + kDataFolder;
  g_sDataPath = SharedDataDirOf(g_sDefaultDir);
  // Also true with a key present when it resolves to the same text, as a DataPath of "Data" does.
  if (g_sDataPath == sOwn) {
    g_sStatePath.clear();
  } else {
    g_sStatePath = sOwn;
  }
  return g_sDataPath;
}

const std::string& StateDir() { return g_sStatePath.empty() ? g_sDataPath : g_sStatePath; }

std::string StateFileToWrite(const std::string& sName) {
  const std::string sPath = StateDir() + "/" + sName;
  const size_t nSlash = sPath.rfind('/');
  if (nSlash != std::string::npos && nSlash > 0) MakeFolders(sPath.substr(0, nSlash));
  return sPath;
}

std::string StateFileToRead(const std::string& sDataDir, const std::string& sName) {
  if (!g_sStatePath.empty()) {
    const std::string sOwn = g_sStatePath + "/" + sName;
    // Looked up on every call, so a file written later takes precedence over the shipped one from
    // then on.
    if (Exists(sOwn)) return sOwn;
  }
  return sDataDir + "/" + sName;
}

std::string WriteFailure(const std::string& sPath) {
  // Read before the strings are built, because that work may change errno; for the same reason,
  // call this straight after the failed write.
  const int nError = errno;
  std::string sText = "Cannot write " + sPath;
  if (nError != 0) sText += std::string(": ") + std::strerror(nError);
  return sText;
}
