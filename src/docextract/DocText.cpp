/*
 * Brings text and file names of uncertain encoding to UTF-8, reads and saves whole files, runs
 * converters and prepares XML text. IsValidUtf8 decides for both text and names whether a
 * conversion is needed, so bytes that are UTF-8 already are not converted twice. The two XML
 * functions scan from left to right and copy the stretches between their finds. No function here
 * keeps state between calls, but ToUtf8 depends on whether the shared table g_mapGBKToUnicode is
 * loaded.
 */
#include "DocText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <new>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/SystemRun.h"
#include "base/TableIO.h"
#include "encoding/EncodingDetector.h"

namespace doctext {

// The lead byte gives the sequence length. C0 and C1 are refused because they could only start
// overlong forms of ASCII, F5 and above because they lie beyond U+10FFFF. An empty string counts
// as valid.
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
    // A sequence cut off by the end of the text is invalid; testing this first keeps the loop
    // below inside the string.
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
    // The mask drops an odd last byte: of 7 bytes, 5 follow the mark and 4 are converted, which is
    // two whole code units.
    ConvertCodeSet(sBytes.substr(2, (sBytes.size() - 2) & ~size_t(1)), bLittle ? "UTF-16LE" : "UTF-16BE", "UTF-8", sOut);
    return sOut;
  }
  // A zero byte is valid UTF-8 but is also typical of UTF-16 without a mark, so such bytes go on
  // to the detector.
  if (IsValidUtf8(sBytes) && sBytes.find('\0') == std::string::npos) return sBytes;
  if (g_mapGBKToUnicode != nullptr) {
    std::vector<char> buf(3 * sBytes.size() + 1);
    size_t nLen = 0;
    CodeTrans_ToUtf8(kCodeTypeNone, sBytes.data(), sBytes.size(), buf.data(), nLen);
    sOut.assign(buf.data(), nLen);
    // An empty result from the detector falls through to GB18030, which extends GBK.
    if (!sOut.empty()) return sOut;
  }
  ConvertCodeSet(sBytes, "GB18030", "UTF-8", sOut);
  return sOut;
}

// The whole file, every byte kept; "" when it cannot be read. Read straight into the string, its
// size taken from the open file: one open, one fstat and a read for a file of any size that does
// not change meanwhile (a file cut short gives what it still holds).
std::string ReadBytes(const std::string& sFile) {
  std::string sBytes;
  // Opened without blocking, so that a named pipe cannot hang the reader before it is refused.
  const int fd = open(sFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    const std::string sText = "Failed open file  " + sFile;
    SetLastErrorMessage(sText);
    WriteLog(sText);
    return sBytes;
  }
  try {
    // The size comes from the file and may be too large for memory. The descriptor has no owner
    // object, so each way out closes it by hand.
    sBytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    close(fd);
    ReportError("Out of memory reading file " + sFile);
    return std::string();
  }
  size_t nHave = 0;
  while (nHave < sBytes.size()) {
    // A read may deliver less than asked, so the loop goes on from nHave. An interrupted call is
    // repeated; end of file or another error ends the loop, and the resize below cuts off the
    // unfilled rest.
    const ssize_t n = read(fd, &sBytes[nHave], sBytes.size() - nHave);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    nHave += static_cast<size_t>(n);
  }
  close(fd);
  sBytes.resize(nHave);
  return sBytes;
}

std::string ToUtf8Name(const std::string& sAnsi) {
  std::string sOut;
  if (IsValidUtf8(sAnsi)) return sAnsi;
  ANSIToUTF8(sAnsi.c_str(), sOut);
  return sOut;
}

// The name is joined, not normalised: "../a" in /x gives "/x/../a". It comes back unchanged when
// the current directory cannot be read.
std::string AbsolutePath(const std::string& sName) {
  if (!sName.empty() && sName[0] == '/') return sName;
  std::vector<char> cwd(4096);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return sName;
  return std::string(cwd.data()) + "/" + sName;
}

bool SaveFile(const std::string& sFile, const std::string& sData) {
  CTableWriter writer;
  // The chain stops at the first failure, so Commit runs only after every byte was written.
  return writer.Open(sFile.c_str(), false) && writer.WriteBytes(sData.data(), sData.size()) && writer.Commit();
}

// "/a/b" gives "/a", and "/a/b/" gives "/a/b", since a trailing slash counts as the last one.
std::string ParentFolder(const std::string& sPath) {
  const size_t nSlash = sPath.find_last_of('/');
  if (nSlash == std::string::npos) return ".";
  if (nSlash == 0) return "/";
  return sPath.substr(0, nSlash);
}

// sWhy is written only for a status other than 0; after success it keeps what it held. The two
// special codes are tested before the general case, which would report them as exit statuses.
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

namespace {
// nTail is the number of continuation bytes, each carrying six bits. U+20AC has two: E0 | 2, 80 |
// 02, 80 | 2C, so E2 82 AC. The caller must have ruled out codes above 0x10FFFF.
void AppendUtf8(unsigned long nCode, std::string& sOut) {
  if (nCode < 0x80) {
    sOut += static_cast<char>(nCode);
    return;
  }
  static const unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
  const int nTail = nCode < 0x800 ? 1 : nCode < 0x10000 ? 2 : 3;
  sOut += static_cast<char>(kLead[nTail] | (nCode >> (6 * nTail)));
  for (int i = nTail - 1; i >= 0; --i) sOut += static_cast<char>(0x80 | ((nCode >> (6 * i)) & 0x3F));
}

// The character of one reference body (between "&" and ";"), appended; false when it is none.
bool AppendReference(const std::string& sRef, std::string& sOut) {
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& named : kNamed) {
    if (sRef == named.name) {
      sOut += named.c;
      return true;
    }
  }
  // The length limit also prevents overflow: at most 8 hexadecimal or 9 decimal digits fit in 32
  // bits.
  if (sRef.size() < 2 || sRef[0] != '#' || sRef.size() > 10) return false;
  const bool bHex = sRef[1] == 'x' || sRef[1] == 'X';
  const std::string sDigits = sRef.substr(bHex ? 2 : 1);
  if (sDigits.empty()) return false;
  unsigned long nCode = 0;
  for (char c : sDigits) {
    const int n = isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : bHex && isxdigit(static_cast<unsigned char>(c)) ? (tolower(c) - 'a' + 10)
                                                                    : -1;
    if (n < 0) return false;
    nCode = nCode * (bHex ? 16 : 10) + static_cast<unsigned long>(n);
  }
  // Zero, surrogates and codes beyond Unicode are refused, so such a reference stays in the text
  // as written.
  if (nCode == 0 || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)) return false;
  AppendUtf8(nCode, sOut);
  return true;
}
}  // namespace

// Decoded characters are not read again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string DecodeXmlReferences(const std::string& sText) {
  std::string sOut;
  sOut.reserve(sText.size());
  size_t nPos = 0;
  while (nPos < sText.size()) {
    const size_t nAmp = sText.find('&', nPos);
    if (nAmp == std::string::npos) break;
    sOut.append(sText, nPos, nAmp - nPos);
    const size_t nSemi = sText.find(';', nAmp);
    if (nSemi != std::string::npos && nSemi - nAmp <= 12 && AppendReference(sText.substr(nAmp + 1, nSemi - nAmp - 1), sOut)) {
      nPos = nSemi + 1;
    } else {
      // Only the "&" is passed over, so that a reference starting before the same ";" is still
      // found: "& &lt;" gives "& <".
      sOut += '&';
      nPos = nAmp + 1;
    }
  }
  sOut.append(sText, nPos, std::string::npos);
  return sOut;
}

void DropAlternateFallbacks(std::string& sXml) {
  static const std::string kOpen = "<mc:Fallback", kClose = "</mc:Fallback>";
  std::string sOut;
  size_t nPos = 0;
  for (;;) {
    const size_t nStart = sXml.find(kOpen, nPos);
    if (nStart == std::string::npos) break;
    sOut.append(sXml, nPos, nStart - nPos);
    const size_t nTagEnd = sXml.find('>', nStart);
    // A start tag that is never closed takes the rest of the text with it, as does a missing end
    // tag below.
    if (nTagEnd == std::string::npos) {
      nPos = sXml.size();
      break;
    }
    if (sXml[nTagEnd - 1] == '/') {
      nPos = nTagEnd + 1;
      continue;
    }
    // Fallbacks may nest (an alternate-content block inside a fallback).
    int nDepth = 1;
    size_t nCur = nTagEnd + 1;
    while (nDepth > 0) {
      const size_t nNextOpen = sXml.find(kOpen, nCur);
      const size_t nNextClose = sXml.find(kClose, nCur);
      if (nNextClose == std::string::npos) {
        nCur = sXml.size();
        break;
      }
      // Whichever tag comes first changes the depth; a self-closing one holds nothing and leaves
      // it alone. One nested fallback takes the depth from 1 to 2, and two end tags bring it back
      // to 0.
      if (nNextOpen != std::string::npos && nNextOpen < nNextClose) {
        const size_t nEnd = sXml.find('>', nNextOpen);
        if (nEnd != std::string::npos && sXml[nEnd - 1] != '/') ++nDepth;
        nCur = nEnd == std::string::npos ? sXml.size() : nEnd + 1;
      } else {
        --nDepth;
        nCur = nNextClose + kClose.size();
      }
    }
    nPos = nCur;
  }
  // Any find moves nPos beyond 0, so 0 means there was no fallback and the text can stay without a
  // copy.
  if (nPos == 0) return;
  sOut.append(sXml, nPos, std::string::npos);
  sXml.swap(sOut);
}

}  // namespace doctext
