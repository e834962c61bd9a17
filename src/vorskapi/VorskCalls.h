// The keyword-scan library's calls (VorskCalls.cpp): what the exports of include/VorskAPI.h do,
// with their answers; the exports only run them through the library edge. The directory batch
// calls are in VorskDir.h.
#pragma once

#include "VorskLibrary.h"

namespace vorsk {

// Starts the library from a start folder with the caller's encoding, and makes instance 0 with
// batch.newInstance (the calls a directory scan uses for instances of its own). 1 when started
// (also when already running), 0 with the last error set when a table or the core cannot be loaded.
int Init(const char* sInitDirPath, int encode, const VorskLibraryState::BatchCalls& batch);
// Stops the library: the instances, the dictionaries, the shared tables, and the core when the
// start started it.
void Exit();

// A new instance over the dictionary of a filter index: its handle, -1 when not started or the
// index is out of range.
int NewInstance(int nFilterIndex);
// Deletes the instance of a handle once a call running on it is done: 1 for a handle handed out
// (deleted now or before), else 0.
int DeleteInstance(int handle);

// Adds (bOverwrite: replaces) the keywords of a list file of the caller to the dictionary of the
// handle's filter; removes the listed ones; writes the dictionary out. The dictionary's answer, 0
// when the handle or the list is bad.
int ImportUserDict(const char* sFilename, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle);
int DeleteUserDict(const char* sFilename, int handle);
int ExportDict(const char* sFilename, int handle);

// Scans a text (bDetail: with the hits in nScanMode's form) on the handle's instance; the answer
// lives in the instance until its next call, null for a bad handle.
const char* Scan(const char* sContent, int nScanMode, int handle, bool bDetail);
// Scans a file line by line into sResultFilename: 0 when done, -1 when it cannot, -2 for a bad handle.
int ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode);
// Scans a whole file (bDetail: with the hits); null for a bad handle.
const char* ScanFile(const char* sFilename, int handle, bool bDetail);
// Counts the hits of a result file on the handle's instance (bAdd: and adds them to instance 0).
int ScanStat(const char* sResultFile, int handle, bool bAdd);

// The last error in the caller's encoding.
const char* LastError();

}  // namespace vorsk
