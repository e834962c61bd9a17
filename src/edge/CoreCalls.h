// The core's calls that several libraries export under their own names (user dictionary,
// keyword blacklist, batch), each through the edge's guard under the export's name sCall, and the
// last-error text of a library whose core runs in the caller's encoding.
#pragma once

namespace edge {

// StartTaskLibrary (CoreLease.h) as the exported start call sCall.
int StartOnCore(const char* sCall, const char* sInitDirPath, int encode);
// The core's stop as the exported call sCall; whether the core was running.
bool StopCore(const char* sCall);

unsigned int ImportUserDict(const char* sCall, const char* sFilename, bool bOverwrite);
unsigned int ImportKeyBlackList(const char* sCall, const char* sFilename, const char* sPOSBlacklist);
int AddUserWord(const char* sCall, const char* sWord);
int DelUsrWord(const char* sCall, const char* sWord);
int CleanUserWord(const char* sCall);
int SaveTheUsrDic(const char* sCall);

int BatchStart(const char* sCall);
unsigned long BatchAddFile(const char* sCall, const char* sFilename);
unsigned long BatchAddMem(const char* sCall, const char* sText);
int BatchComplete(const char* sCall);

// A core call on a caller's file as the exported call sCall: an empty answer for a file that
// cannot be opened is a failure, with "Cannot read file <name>" as the last-error text.
const char* FileAnswer(const char* sCall, const char* sFilename, const char* (*answer)(const char*, int, int),
                       int nMaxKeyLimit, int nFormat);

// The last-error text in the encoding the core was started with: UTF-8 for the UTF-8 encodings
// and for detection, through the core's translator for the others it serves, else GBK.
const char* CoreLastError();

}  // namespace edge
