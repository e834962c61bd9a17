/*
 * Moves lines, words, string records and whole texts between files and std::string. The functions
 * share no state and report failure through their return values; only the id lookup also writes
 * error lines. Functions that take a FILE* leave it open for the caller and, the line count apart,
 * work from its current position, so tstring_load must start exactly where tstring_save began a
 * record.
 */
#include "base/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/StringSplit.h"
#include "base/TableIO.h"

// A line of 2000 bytes with its newline counts as three, because fgets delivers 999, 999 and 2
// bytes.
size_t GetFileLinesCount(FILE* fp) {
  if (fp == nullptr) {
    return 0;
  }
  std::rewind(fp);
  char buf[1000];
  size_t count = 0;
  while (std::fgets(buf, sizeof(buf), fp) != nullptr) {
    ++count;
  }
  // Puts the caller back at the start with the end-of-file state cleared, whatever the position
  // was before the call.
  std::rewind(fp);
  return count;
}

namespace {

bool IsSafeId(const std::string& id) {
  if (id.empty()) {
    return false;
  }
  for (unsigned char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                    c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

}  // namespace

const char* GetFileContentById(const char* sId, const char* sPath, std::string& sContent) {
  const std::string id = sId != nullptr ? sId : "";
  std::string name = sPath != nullptr && *sPath != '\0' ? std::string(sPath) + "/" : std::string();
  // The "- 1" keeps the last group at one to three characters: "123456" gives one full group and
  // the name "123/456", where size / 3 would end in a slash with no file name.
  const size_t fullGroups = id.empty() ? 0 : (id.size() - 1) / 3;
  for (size_t g = 0; g < fullGroups; ++g) {
    name.append(id, g * 3, 3);
    name += '/';
  }
  name.append(id, fullGroups * 3, std::string::npos);
  // The check comes after the name is built because the error line below prints that name for a
  // refused id too.
  if (IsSafeId(id)) {
    if (ReadFile((name + ".txt").c_str(), sContent, 0, 0, true) > 0 ||
        ReadFile((name + ".html").c_str(), sContent, 0, 0, true) > 0) {
      return sContent.c_str();
    }
  }
  sContent.clear();
  WriteError("Read file by ID fail!");
  WriteError(name + ".html");
  return nullptr;
}

bool tstring_save(const std::string& str, FILE* fp) {
  // The length is stored as a signed 32-bit number, so a longer string is refused before anything
  // is written.
  if (fp == nullptr || str.size() > static_cast<size_t>(INT32_MAX)) {
    return false;
  }
  const int32_t len = static_cast<int32_t>(str.size());
  return std::fwrite(&len, sizeof(len), 1, fp) == 1 &&
         (len == 0 || std::fwrite(str.data(), 1, str.size(), fp) == str.size());
}

bool tstring_load(std::string& str, FILE* fp) {
  str.clear();
  int32_t len = 0;
  if (fp == nullptr || std::fread(&len, sizeof(len), 1, fp) != 1 || len < 0) {
    return false;
  }
  // Read in chunks: the length comes from the file and is trusted only as far as bytes arrive.
  size_t left = static_cast<size_t>(len);
  char buf[65536];
  while (left > 0) {
    // A length of 100000 is read as 65536 and then 34464 bytes, so the string grows only with data
    // that has arrived.
    const size_t want = left < sizeof(buf) ? left : sizeof(buf);
    const size_t got = std::fread(buf, 1, want, fp);
    str.append(buf, got);
    left -= got;
    if (got < want) {
      return false;
    }
  }
  return true;
}


bool gfn_bWriteFile(const char* lpszFilename, const std::string& sFileText) {
  if (lpszFilename == nullptr || *lpszFilename == '\0') {
    return false;
  }
  CTableWriter writer;
  return writer.Open(lpszFilename, false) && writer.WriteBytes(sFileText.data(), std::strlen(sFileText.c_str())) &&
         writer.Commit();
}

bool gfn_bAddFile(const char* lpszFilename, const std::string& sFileText) {
  if (lpszFilename == nullptr || *lpszFilename == '\0') {
    return false;
  }
  FILE* fp = std::fopen(lpszFilename, "ab");
  if (fp == nullptr) {
    return false;
  }
  const size_t textLen = std::strlen(sFileText.c_str());
  const bool written = std::fwrite(sFileText.data(), 1, textLen, fp) == textLen;
  // fclose writes out what is still buffered, so a full disk may show only here. It runs after a
  // short write as well, which keeps the stream from leaking.
  const bool closed = std::fclose(fp) == 0;
  return written && closed;
}

long get_file_size(const char* filename) {
  struct stat st;
  if (filename == nullptr || ::stat(filename, &st) != 0) {
    return -1;
  }
  return static_cast<long>(st.st_size);
}

// Lines are taken whole, so the call can add more than count words: with three words a line and a
// count of 5 it reads two lines and adds six. The result includes words that were in word_vec
// before the call.
size_t ReadNWord(FILE* pFile, int count, std::vector<std::string>& word_vec) {
  if (pFile == nullptr) {
    return word_vec.size();
  }
  std::vector<char> line(10240);
  std::vector<std::string> words;
  long added = 0;
  // The count is checked before each read, so no line is read without its words being kept.
  while (added < count && std::fgets(line.data(), static_cast<int>(line.size()), pFile) != nullptr) {
    added += static_cast<long>(GetStrVector(line.data(), "\t ", words));
    word_vec.insert(word_vec.end(), words.begin(), words.end());
  }
  return word_vec.size();
}
