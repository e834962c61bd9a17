#include "base/Globals.h"

#include <langinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "base/BufferManager.h"
#include "base/CallerEncoding.h"
#include "base/IconvConvert.h"

std::string g_sDefaultDir;
std::string g_sDataPath;
int g_nEncodeType = 0;
std::atomic<bool> g_bLog{true};
std::string g_sLogPath;
std::string g_sLine;
CBufferManager* g_pBufManager = nullptr;
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
int g_nLangType = 1;

std::string g_sTagset;
std::string g_sPOSDelimiter;
std::string g_sWordBoundary;
int g_nPOSPresent = 0;
int g_nGranularity = 0;

bool g_bWordMerged = false;
bool g_bNERPerson = false;
bool g_bNEROrganization = false;
bool g_bPOSTagger = false;
bool g_bUserDictPrior = false;

int gSent_StartID = 0;
int gSent_EndID = 0;
int gUnknown_x_ID = 0;
int gUnknown_nr_ID = 0;
int gUnknown_ns_ID = 0;
int gUnknown_nt_ID = 0;
int gUnknown_t_ID = 0;
int gUnknown_m_ID = 0;
int gUnknown_nz_ID = 0;
int gQuatation_LD_ID = 0;
int gQuatation_RD_ID = 0;
int gQuatation_LS_ID = 0;
int gQuatation_RS_ID = 0;
int gPunctation_WP_ID = 0;
int gOneID = 0;

size_t g_iProcessCount = 0;
size_t g_iTotalDocCount = 0;

namespace {

// The last-error text and its own lock. Function-local statics so that routines running during
// static initialisation of other files still find them constructed.
std::mutex& LastErrorMutex() {
  static std::mutex m;
  return m;
}
std::string& LastErrorText() {
  static std::string s;
  return s;
}

// Current directory, or "" when it cannot be read.
std::string CurrentDirectory() {
  char buf[4096];
  if (getcwd(buf, sizeof(buf)) == nullptr) return std::string();
  return std::string(buf);
}

}  // namespace

void SetLastErrorMessage(std::string&& sText) noexcept {
  // Every processing call sets the text, from many threads at once: the lock is held for a swap
  // only, and the old text is freed by the caller's string after it.
  std::lock_guard<std::mutex> lock(LastErrorMutex());
  LastErrorText().swap(sText);
}

void SetLastErrorMessage(const std::string& sText) {
  try {
    SetLastErrorMessage(std::string(sText));
  } catch (const std::bad_alloc&) {
    // The old text stays; there is nowhere to report the failure.
  }
}

void AppendLastErrorMessage(const std::string& sText) {
  try {
    std::lock_guard<std::mutex> lock(LastErrorMutex());
    LastErrorText() += sText;
  } catch (const std::bad_alloc&) {
  }
}

std::string GetLastErrorMessage() {
  try {
    std::lock_guard<std::mutex> lock(LastErrorMutex());
    return LastErrorText();
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

const char* GetLastErrorMsg() {
  static char sEmpty[1] = {'\0'};
  try {
    std::string sText = GetLastErrorMessage();
    if (g_nEncodeType == kEncodeUTF8) {
      std::string sUTF8;
      ANSIToUTF8(sText.c_str(), sUTF8);
      sText.swap(sUTF8);
    }
    if (g_pBufManager != nullptr) {
      char* pCopy = new char[sText.size() + 1];
      std::memcpy(pCopy, sText.c_str(), sText.size() + 1);
      return g_pBufManager->AddBuffer(pCopy);
    }
    // No pool: a per-thread buffer instead of a copy nobody would ever free.
    thread_local std::string tlsText;
    tlsText.swap(sText);
    return tlsText.c_str();
  } catch (const std::bad_alloc&) {
    return sEmpty;
  }
}

const char* GetDefaultPath(const char* sPath) {
  if (sPath != nullptr && *sPath != '\0') {
    GetAnsiFilename(sPath, g_sDefaultDir, false);
  } else {
    g_sDefaultDir = CurrentDirectory();
  }
  return g_sDefaultDir.c_str();
}

bool GetAnsiFilename(const char* sFilename, std::string& sAnsi, bool bUTF8) {
  // nl_langinfo reads the locale the process already has; this library never sets one.
  return GetAnsiFilename(sFilename, sAnsi, bUTF8, nl_langinfo(CODESET));
}

bool GetAnsiFilename(const char* sFilename, std::string& sAnsi, bool bUTF8, const char* sCodeSet) {
  if (sFilename == nullptr) {
    sAnsi.clear();
    return false;
  }
  if (access(sFilename, F_OK) == 0) {
    sAnsi = sFilename;
    return false;
  }
  std::string sConverted;
  // A name that cannot be represented is never used in a cut-off form.
  if (sCodeSet != nullptr && *sCodeSet != '\0' &&
      ConvertCodeSet(sFilename, "UTF-8", sCodeSet, sConverted) &&
      (bUTF8 || access(sConverted.c_str(), F_OK) == 0)) {
    sAnsi.swap(sConverted);
    return true;
  }
  sAnsi = sFilename;
  return false;
}

char* itoa(int value, char* str, int radix) {
  if (str == nullptr) return str;
  // The C library of Windows writes the two's-complement bits for radix 8 and 16.
  if (radix == 8) {
    std::sprintf(str, "%o", static_cast<unsigned>(value));
  } else if (radix == 16) {
    std::sprintf(str, "%x", static_cast<unsigned>(value));
  } else {
    std::sprintf(str, "%d", value);
  }
  return str;
}

char GetUpperLetter(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

char GetLowerLetter(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// ASCII letters only, independent of any locale. A byte with the high bit set starts a two-byte
// GBK character whose trail byte may well be an ASCII letter (0x40-0x7E): both bytes stay as they are.
namespace {
char* MapLetters(char* src, char (*map)(char)) {
  if (src == nullptr) return src;
  for (char* p = src; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      if (p[1] != '\0') ++p;
    } else {
      *p = map(*p);
    }
  }
  return src;
}
}  // namespace

char* strlwr(char* _src) { return MapLetters(_src, GetLowerLetter); }

char* strupr(char* _src) { return MapLetters(_src, GetUpperLetter); }

char* strrev(char* szt) {
  if (szt == nullptr) return szt;
  size_t n = std::strlen(szt);
  for (size_t i = 0; i + 1 < n - i; ++i) {
    char c = szt[i];
    szt[i] = szt[n - 1 - i];
    szt[n - 1 - i] = c;
  }
  return szt;
}
