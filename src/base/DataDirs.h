// Where a library reads its shipped tables and where it writes.
//
// A library starts on a start folder (the folder given to its start call). The start folder's
// Data/ holds Configure.xml and everything a library writes: imported dictionaries, keyword
// filters, classifier models, the sentiment lexicon; directory-scan progress logs go into the
// start folder itself. The shipped tables are read from the data directory: the folder named by
// the DataPath key of that Configure.xml (an absolute path, or one relative to the start folder),
// or the start folder's Data/ itself when the key is absent or empty. So one read-only
// installation serves every user, each with a start folder of their own (lexical-suite-init makes
// one), and without the key a data directory is both, as a build tree's is.
#pragma once

#include <string>

// The start folder's own data folder, where everything written goes, when it differs from the
// data directory g_sDataPath; empty when they are the same (no DataPath key).
extern std::string g_sStatePath;

// The data directory that the start folder sStartDir names (its DataPath key, else sStartDir +
// "/Data"). Reads only the start folder's Configure.xml and changes no global.
std::string SharedDataDirOf(const std::string& sStartDir);

// Sets g_sDefaultDir (GetDefaultPath), g_sDataPath (SharedDataDirOf) and g_sStatePath for the
// start folder sInitDirPath (null or "": the current directory). Returns g_sDataPath.
const std::string& SetStartFolder(const char* sInitDirPath);

// The folder written to: g_sStatePath, or g_sDataPath when they are the same.
const std::string& StateDir();

// Where to write the file sName (a name relative to the data folder, e.g. "Ordane/x.model"):
// StateDir() + "/" + sName. The folders on the way are made here; when that fails, the write that
// follows fails and names the path and the reason.
std::string StateFileToWrite(const std::string& sName);

// Where to read back a file that a library writes: the start folder's own copy when there is one,
// else sDataDir + "/" + sName (a table shipped with the data directory, or none).
std::string StateFileToRead(const std::string& sDataDir, const std::string& sName);

// "Cannot write <path>" followed by ": " and the reason errno holds (when it holds one), for the
// message of a write that failed.
std::string WriteFailure(const std::string& sPath);
