#include "DocText.h"

#include <unistd.h>

#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/ReadFile.h"
#include "base/SystemRun.h"
#include "base/TableIO.h"
#include "encoding/EncodingDetector.h"

namespace doctext {

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = s[i];
    size_t len;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// The bytes of a text file as UTF-8: byte-order marks first (UTF-8, UTF-16 either order), then
// well-formed UTF-8 as it stands, then the detector of the encoding model when it is loaded,
// and GBK otherwise.
std::string ToUtf8(const std::string& sBytes) {
  std::string sOut;
  if (sBytes.size() >= 3 && sBytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return sBytes.substr(3);
  if (sBytes.size() >= 2 && (sBytes.compare(0, 2, "\xFF\xFE") == 0 || sBytes.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool bLittle = sBytes[0] == '\xFF';
    ConvertCodeSet(sBytes.substr(2, (sBytes.size() - 2) & ~size_t(1)), bLittle ? "UTF-16LE" : "UTF-16BE", "UTF-8", sOut);
    return sOut;
  }
  if (IsValidUtf8(sBytes) && sBytes.find('\0') == std::string::npos) return sBytes;
  if (g_mapGBKToUnicode != nullptr) {
    std::vector<char> buf(3 * sBytes.size() + 1);
    size_t nLen = 0;
    CodeTrans_ToUtf8(kCodeTypeNone, sBytes.data(), sBytes.size(), buf.data(), nLen);
    sOut.assign(buf.data(), nLen);
    if (!sOut.empty()) return sOut;
  }
  ConvertCodeSet(sBytes, "GB18030", "UTF-8", sOut);
  return sOut;
}

// The whole file, every byte kept; "" when it cannot be read.
std::string ReadBytes(const std::string& sFile) {
  char* pBuffer = nullptr;
  const size_t nRead = ReadFile(sFile.c_str(), &pBuffer, 0, 0, true);
  std::string sBytes;
  if (pBuffer != nullptr) {
    sBytes.assign(pBuffer, nRead);
    delete[] pBuffer;
  }
  return sBytes;
}

std::string ToUtf8Name(const std::string& sAnsi) {
  std::string sOut;
  if (IsValidUtf8(sAnsi)) return sAnsi;
  ANSIToUTF8(sAnsi.c_str(), sOut);
  return sOut;
}

std::string AbsolutePath(const std::string& sName) {
  if (!sName.empty() && sName[0] == '/') return sName;
  std::vector<char> cwd(4096);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return sName;
  return std::string(cwd.data()) + "/" + sName;
}

bool SaveFile(const std::string& sFile, const std::string& sData) {
  CTableWriter writer;
  return writer.Open(sFile.c_str(), false) && writer.WriteBytes(sData.data(), sData.size()) && writer.Commit();
}

std::string ParentFolder(const std::string& sPath) {
  const size_t nSlash = sPath.find_last_of('/');
  if (nSlash == std::string::npos) return ".";
  if (nSlash == 0) return "/";
  return sPath.substr(0, nSlash);
}

int RunConverter(const std::vector<std::string>& argv, const std::string& sWorkDir, int nTimeoutSeconds,
                 std::string& sWhy) {
  const int nStatus = system_run(argv, sWorkDir, nTimeoutSeconds);
  const std::string sProgram = argv.empty() ? std::string() : argv[0];
  if (nStatus == kRunNotStarted) {
    sWhy = "converter cannot be run (missing or not executable): " + sProgram;
  } else if (nStatus == kRunTimedOut) {
    sWhy = "converter ran longer than " + std::to_string(nTimeoutSeconds) + " s and was stopped: " + sProgram;
  } else if (nStatus != 0) {
    sWhy = "converter failed with status " + std::to_string(nStatus) + ": " + sProgram;
  }
  return nStatus;
}

}  // namespace doctext
