/*
 * Passes calls to the core through Call or CallJudged, which turn exceptions into a failure value
 * and decide whether the last-error text is restored. The failure value or judging function given
 * with a call settles that decision, so it has to match what the core returns. FileAnswer adds a
 * check of the file itself, and CoreLastError converts the stored GBK text for the caller.
 */
#include "CoreCalls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CallerCoding.h"
#include "CoreLease.h"
#include "EdgeCall.h"
#include "base/CallerEncoding.h"
#include "base/Globals.h"
#include "base/IconvConvert.h"
#include "base/Log.h"
#include "core/TAVRO.h"
#include "processor/CallerText.h"

namespace edge {

int StartOnCore(const char* sCall, const char* sInitDirPath, int encode) {
  return Call(sCall, 0, [&] { return StartTaskLibrary(sInitDirPath, encode); });
}
bool StopCore(const char* sCall) {
  return Call(sCall, false, [] { return TAVRO_Exit(); });
}

unsigned int ImportUserDict(const char* sCall, const char* sFilename, bool bOverwrite) {
  return Call(sCall, 0u, [&] { return TAVRO_ImportUserDict(sFilename, bOverwrite); });
}
unsigned int ImportKeyBlackList(const char* sCall, const char* sFilename, const char* sPOSBlacklist) {
  return Call(sCall, 0u, [&] { return TAVRO_ImportKeyBlackList(sFilename, sPOSBlacklist); });
}
int AddUserWord(const char* sCall, const char* sWord) {
  // Negative answers count as failures too; Call would recognise just 0 and would put the old
  // error text back after a -1.
  return CallJudged(sCall, 0, [&] { return TAVRO_AddUserWord(sWord); }, [](int r) { return r <= 0; });
}
int DelUsrWord(const char* sCall, const char* sWord) {
  // The failure value is -1, so an answer of 0 counts as success.
  return Call(sCall, -1, [&] { return TAVRO_DelUsrWord(sWord); });
}
int CleanUserWord(const char* sCall) {
  // Any answer counts as success, 0 included; an exception is what makes this call fail.
  return CallJudged(sCall, 0, [] { return TAVRO_CleanUserWord(); }, [](int) { return false; });
}
int SaveTheUsrDic(const char* sCall) {
  return Call(sCall, 0, [] { return TAVRO_SaveTheUsrDic(); });
}

int BatchStart(const char* sCall) {
  return Call(sCall, 0, [] { return TAVRO_NWI_Start(); });
}
unsigned long BatchAddFile(const char* sCall, const char* sFilename) {
  return Call(sCall, 0ul, [&] { return TAVRO_NWI_AddFile(sFilename); });
}
unsigned long BatchAddMem(const char* sCall, const char* sText) {
  return Call(sCall, 0ul, [&] { return TAVRO_NWI_AddMem(sText); });
}
int BatchComplete(const char* sCall) {
  return Call(sCall, 0, [] { return TAVRO_NWI_Complete(); });
}

namespace {

// Whether the caller's file (as given, or in GBK for a translated caller) is a regular file that opens.
bool Readable(const char* sFilename) {
  std::string sName;
  GetAnsiFilename(sFilename, sName, false);
  struct stat st;
  // S_ISREG turns away directories, which the access test alone would let through.
  return stat(sName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(sName.c_str(), R_OK) == 0;
}

}  // namespace

const char* FileAnswer(const char* sCall, const char* sFilename, const char* (*answer)(const char*, int, int),
                       int nMaxKeyLimit, int nFormat) {
  // The answer stays what the core gave ("" for a file it could not read); only the text is added.
  bool bUnreadable = false;
  // Call with a null failure value would take an empty string for success and put the old error
  // text back. The judge runs after the body, so it sees the bUnreadable set there.
  return CallJudged<const char*>(
      sCall, nullptr,
      [&] {
        const char* s = answer(sFilename, nMaxKeyLimit, nFormat);
        // The file is checked only after an empty answer, so a readable file that merely yields
        // nothing still succeeds.
        bUnreadable = (s == nullptr || *s == '\0') && (sFilename == nullptr || !Readable(sFilename));
        if (bUnreadable) ReportError(std::string("Cannot read file ") + (sFilename != nullptr ? sFilename : "(no name)"));
        return s;
      },
      [&](const char* s) { return s == nullptr || bUnreadable; });
}

const char* CoreLastError() {
  return ErrorText([] {
    const std::string sGbk = GetLastErrorMessage();
    std::string sOut;
    if (GbkToCallerText(sGbk, sOut)) return HandOut(sOut);
    if (g_nEncodeType == kEncodeDetect || IsUtf8Encoding(g_nEncodeType)) {
      ANSIToUTF8(sGbk.c_str(), sOut);
      return HandOut(sOut);
    }
    return HandOut(sGbk);
  });
}

}  // namespace edge
