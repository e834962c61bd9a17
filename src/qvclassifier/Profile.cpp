/*
 * Reads or changes one key of a sectioned text file per call, keeping only the file's name between
 * calls. Reads go through ReadValue, which returns the first matching line's value as text for the
 * typed readers to convert or replace by their default. Writes turn the value into text for
 * WriteLine, which copies the lines, swaps or inserts one and hands the result to ReplaceFile.
 * Both sides split lines with the same helpers, so section and key names match alike.
 */
#include "Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Applied to section and key names, so "my key = 1" reads as key "mykey"; a caller's section or
// key must hold no blanks to match.
std::string WithoutSpace(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!IsSpace(c)) out.push_back(c);
  return out;
}

// The file's lines, each with its line feed (the last may lack one); false when it cannot be read.
bool ReadLines(const char* sName, std::vector<std::string>& lines) {
  FILE* fp = std::fopen(sName, "rb");
  if (fp == nullptr) return false;
  std::string content;
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) content.append(buf, n);
  // fread gives 0 both at the end and on an error. Without this test a half-read file would pass
  // as whole, and WriteLine would write it back shortened.
  const bool ok = !std::ferror(fp);
  std::fclose(fp);
  if (!ok) return false;
  size_t start = 0;
  while (start < content.size()) {
    // "a\nb" gives "a\n" and "b", so joining the lines again yields the same bytes, which
    // WriteLine relies on for the lines it leaves alone.
    const size_t lf = content.find('\n', start);
    const size_t end = lf == std::string::npos ? content.size() : lf + 1;
    lines.push_back(content.substr(start, end - start));
    start = end;
  }
  return true;
}

// A trimmed line read as a section header: its name.
bool HeaderName(const std::string& t, std::string& sName) {
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  sName = WithoutSpace(t.substr(1, t.size() - 2));
  return true;
}

// A trimmed line read as a key line: its key and value. The first "=" separates them, or, in a
// line without "=", the first ":".
bool KeyLine(const std::string& t, std::string& sKey, std::string& sValue) {
  // "a:b = c" gives key "a:b" and value "c", while "a = b = c" keeps "b = c" as the value.
  size_t sep = t.find('=');
  if (sep == std::string::npos) sep = t.find(':');
  if (sep == std::string::npos) return false;
  sKey = WithoutSpace(t.substr(0, sep));
  sValue = Trimmed(t.substr(sep + 1));
  return true;
}

bool IsComment(const std::string& t) { return !t.empty() && (t[0] == ';' || t[0] == '#'); }

// Writes the bytes to a temporary file in the target's folder and renames it over the target,
// keeping the target's permissions.
bool ReplaceFile(const char* sTarget, const std::string& bytes) {
  // rename replaces a file in one step only within one file system, hence the same folder. mkstemp
  // overwrites the X's in place.
  std::string sTemp = std::string(sTarget) + ".XXXXXX";
  const int fd = mkstemp(sTemp.data());
  if (fd < 0) return false;
  struct stat st;
  if (stat(sTarget, &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
  } else {
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666 &
    // ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(sTemp.c_str(), sTarget) == 0) return true;
  std::remove(sTemp.c_str());
  return false;
}

// size must be at least 1, or size - 1 becomes a huge unsigned count. With size 4, "abcdef"
// becomes "abc". memmove allows src and dest to overlap, as when a caller's default is its own
// buffer.
void CopyCut(const char* src, char* dest, int size) {
  const size_t n = std::min(std::strlen(src), static_cast<size_t>(size - 1));
  std::memmove(dest, src, n);
  dest[n] = '\0';
}

}  // namespace

Profile::Profile(const char* filename) {
  m_asFileName[0] = '\0';
  if (filename != nullptr && std::strlen(filename) < sizeof m_asFileName)
    std::memcpy(m_asFileName, filename, std::strlen(filename) + 1);
}

bool Profile::ReadValue(const char* section, const char* key, std::string& sOut) {
  if (key == nullptr || m_asFileName[0] == '\0') return false;
  std::vector<std::string> lines;
  if (!ReadLines(m_asFileName, lines)) return false;
  bool bInSection = false;
  for (const std::string& line : lines) {
    const std::string t = Trimmed(line);
    std::string sName, sKey, sValue;
    if (HeaderName(t, sName)) {
      // Each header decides afresh, so a section that appears in several places is searched in
      // each until the key is found.
      bInSection = section != nullptr && sName == section;
      continue;
    }
    if (section != nullptr && !bInSection) continue;
    if (t.empty() || IsComment(t) || !KeyLine(t, sKey, sValue)) continue;
    if (sKey != key) continue;
    // The first line with the key settles the search: an empty value there means the default, even
    // if a later line has one.
    if (sValue.empty()) return false;
    sOut = sValue;
    return true;
  }
  return false;
}

int Profile::fn_iReadInt(const char* section, const char* key, int value) {
  std::string s;
  if (!ReadValue(section, key, s)) return value;
  return std::atoi(s.c_str());
}

float Profile::fn_fReadFloat(const char* section, const char* key, float value) {
  std::string s;
  if (!ReadValue(section, key, s)) return value;
  const double d = std::atof(s.c_str());
  // Beyond the float range: an infinity rather than an undefined conversion.
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

int Profile::fn_iReadString(const char* section, const char* key, const char* value, char* dest, int size) {
  if (dest == nullptr || size < 1 || value == nullptr) return 0;
  std::string s;
  CopyCut(ReadValue(section, key, s) ? s.c_str() : value, dest, size);
  return static_cast<int>(std::strlen(dest));
}

// With a null section a match anywhere in the file is replaced, and a key not found goes to the
// end of the file, so it then belongs to whatever section comes last.
int Profile::WriteLine(const char* section, const char* key, const char* sValueText) {
  if (key == nullptr || m_asFileName[0] == '\0') return 0;
  const std::string sKeyLine = std::string(key) + " = " + sValueText + "\r\n";
  // The file is created when missing, as a profile that holds nothing yet.
  FILE* fp = std::fopen(m_asFileName, "ab");
  if (fp == nullptr) return 0;
  std::fclose(fp);
  std::vector<std::string> lines;
  if (!ReadLines(m_asFileName, lines)) return 0;

  std::string out;
  bool bPlaced = false, bInSection = false, bSectionFound = false;
  for (const std::string& line : lines) {
    // Later lines are copied unread, so further lines with the same key stay; ReadValue stops at
    // the first and does not reach them.
    if (bPlaced) {
      out += line;
      continue;
    }
    const std::string t = Trimmed(line);
    std::string sName, sKey, sValue;
    if (HeaderName(t, sName)) {
      if (section != nullptr && bInSection) {
        out += sKeyLine;  // the key was not in its section: it goes at the section's end
        bPlaced = true;
      } else if (section != nullptr && sName == section) {
        bInSection = bSectionFound = true;
      }
      out += line;
      continue;
    }
    if ((section == nullptr || bInSection) && KeyLine(t, sKey, sValue) && sKey == key) {
      out += sKeyLine;
      bPlaced = true;
      continue;
    }
    out += line;
  }
  if (!bPlaced) {
    if (!out.empty() && out.back() != '\n') out += "\r\n";  // never glue onto an unterminated line
    if (section != nullptr && !bSectionFound) out += "[" + std::string(section) + "]\r\n";
    out += sKeyLine;
  }
  return ReplaceFile(m_asFileName, out) ? 1 : 0;
}

int Profile::fn_iWriteInt(const char* section, const char* key, int value) {
  return WriteLine(section, key, std::to_string(value).c_str());
}

int Profile::fn_iWriteFloat(const char* section, const char* key, float value) {
  char buf[64];
  // Six decimals are kept, so 0.0000001 is stored as 0.000000.
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  return WriteLine(section, key, buf);
}

int Profile::fn_iWriteString(const char* section, const char* key, const char* value) {
  return WriteLine(section, key, value != nullptr ? value : "");
}

void Profile::fn_vFilterLRSpace(char* str) {
  if (str == nullptr) return;
  const std::string t = Trimmed(str);
  std::memcpy(str, t.c_str(), t.size() + 1);
}

void Profile::fn_vFilterSpace(char* str) {
  if (str == nullptr) return;
  const std::string t = WithoutSpace(str);
  std::memcpy(str, t.c_str(), t.size() + 1);
}

void Profile::fn_vReverse(char* str) {
  if (str == nullptr) return;
  std::reverse(str, str + std::strlen(str));
}

int Profile::fn_pIntToString(int num, char* buf, int n) {
  if (buf == nullptr || n < 2 || n > 36) return 0;
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The magnitude as unsigned, so the smallest int converts without overflow.
  unsigned int u = num < 0 ? 0u - static_cast<unsigned int>(num) : static_cast<unsigned int>(num);
  // Base 2 needs up to 32 digits. They come out lowest first and are then copied backwards: -255
  // in base 16 gives u = 255, digits F and F, and "-FF". The loop body runs once even for 0,
  // giving "0".
  char digits[33];
  int k = 0;
  do {
    digits[k++] = kDigits[u % static_cast<unsigned int>(n)];
    u /= static_cast<unsigned int>(n);
  } while (u != 0);
  char* p = buf;
  if (num < 0) *p++ = '-';
  while (k > 0) *p++ = digits[--k];
  *p = '\0';
  return 1;
}

int Profile::fn_pFloatToString(float num, char* buf) {
  if (buf == nullptr) return 0;
  // The longest result is a sign, 39 digits, a point, 6 decimals and the ending zero: 1 + 39 + 1 +
  // 6 + 1 = 48 bytes.
  std::sprintf(buf, "%f", static_cast<double>(num));
  return 1;
}
