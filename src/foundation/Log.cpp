#include "Log.h"

#include <unistd.h>

#include <ctime>
#include <mutex>
#include <new>

#include "Globals.h"

namespace {

// Guards the one-time fill of g_sLogPath against two first writes at once.
std::mutex g_logPathMutex;

// The log directory with its trailing "/", or "" (current directory) when it cannot be found.
std::string DefaultLogDir() {
  std::lock_guard<std::mutex> lock(g_logPathMutex);
  if (g_sLogPath.empty()) {
    char buf[4096];
    if (getcwd(buf, sizeof(buf)) != nullptr) g_sLogPath = buf;
  }
  if (g_sLogPath.empty()) return std::string();
  std::string dir = g_sLogPath;
  if (dir.back() != '/') dir += '/';
  return dir;
}

struct Stamp {
  char day[16];   // YYYYMMDD
  char time[32];  // YYYY-mm-dd HH:MM:SS
};

Stamp Now() {
  Stamp s{};
  time_t t = time(nullptr);
  struct tm tmLocal {};
  localtime_r(&t, &tmLocal);
  strftime(s.day, sizeof(s.day), "%Y%m%d", &tmLocal);
  strftime(s.time, sizeof(s.time), "%Y-%m-%d %H:%M:%S", &tmLocal);
  return s;
}

void WriteToStdout(const std::string& text) {
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}

}  // namespace

void WriteLog(std::string content, const char* sFilePath, bool bError) {
  if (!g_bLog) return;
  try {
    std::string sFile;
    if (sFilePath != nullptr && *sFilePath != '\0') {
      sFile = sFilePath;
      if (sFile.back() != '/' && sFile.back() != '\\') sFile += '/';
    } else {
      // An empty directory would otherwise become "/" and put the log in the root.
      sFile = DefaultLogDir();
    }
    const Stamp stamp = Now();
    sFile += stamp.day;
    sFile += bError ? ".err" : ".log";

    // One write per line, in append mode: lines of concurrent writers never interleave.
    std::string sLine;
    sLine.reserve(content.size() + 32);
    sLine += '[';
    sLine += stamp.time;
    sLine += "]\t";
    sLine += content;
    sLine += '\n';

    FILE* fp = fopen(sFile.c_str(), "abe");
    if (fp == nullptr) {
      WriteToStdout(std::string("[") + stamp.time + "] " + content + "\nCannot write log file " + sFile +
                    "!\r\n");
      return;
    }
    fwrite(sLine.data(), 1, sLine.size(), fp);
    fclose(fp);
  } catch (const std::bad_alloc&) {
    // Logging never fails its caller.
  }
}

void WriteError(std::string content, const char* sFilePath) { WriteLog(std::move(content), sFilePath, true); }

void WriteLog(FILE* fp, std::string content) {
  try {
    const Stamp stamp = Now();
    std::string sLine = std::string("[") + stamp.time + "] " + content + "\n";
    if (fp == nullptr) {
      WriteToStdout(sLine + "Cannot write log file!\r\n");
      return;
    }
    fwrite(sLine.data(), 1, sLine.size(), fp);
  } catch (const std::bad_alloc&) {
  }
}

void ReportError(const std::string& sText, const char* sFilePath) {
  SetLastErrorMessage(sText);
  WriteError(sText, sFilePath);
}

void TraceLine(const char* sSource, int nLine, const std::string& sText) {
  fprintf(stderr, "%s[%3d]: %.240s\n", sSource != nullptr ? sSource : "", nLine, sText.c_str());
}
