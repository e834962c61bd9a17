// Splitting and joining file paths. '/' and '\' both count as separators where one is looked for;
// paths are built with '/'. None of these functions changes the working directory.
//
// The forms that write into a caller's buffer take its capacity and never write past it: when the
// result does not fit, the buffer receives the empty text (a cut path would name another file).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// sPath "/" sFilename, or sFilename alone for a null or empty sPath. False when it does not fit.
bool GetFullFileName(char* sFullname, size_t nFullnameSize, const char* sPath, const char* sFilename);
std::string GetFullFileName(const char* sPath, const char* sFilename);

// sPath "/" sFile (the separator is added even after a trailing one). Returns sFilename.
char* GetAbsolutePath(const char* sPath, const char* sFile, char* sFilename, size_t nFilenameSize);

// Splits a full name into directory, file name and extension: the extension is the text after the
// last '.' of the whole name; the directory loses its trailing separators and is "." when the name
// has none.
void GetPathFile(const char* sFullname, std::string& sPath, std::string& sFilename, std::string& sExtName);

// Splits at the last separator into folder (no trailing separator) and name; without a separator the
// folder is the current working directory. Returns sFile.
char* GetRelevatePath(const char* sFilename, char* sPath, size_t nPathSize, char* sFile, size_t nFileSize);
const char* GetRelevatePath(const char* sFilename, std::string& sPath, std::string& sFile);

// The name after the last separator, cut at its first '.'. Returns sFile.
char* GetFilename(const char* sFilename, char* sFile, size_t nFileSize);
std::string GetFilename(const char* sFilename);

// The directory part with its trailing separator; empty when the name has no separator.
std::string getFilePath(const char* sFilename);

// sFilename becomes sDefaultPath followed directly by sRelevantPath, and the directories named by
// sRelevantPath's directory part are created below sDefaultPath (mode 0777; existing ones are fine,
// failures are left to the caller's later open). A relative path with a ".." component, or an
// absolute one without a default path, would leave the folder: it is refused with an error line,
// sFilename becomes empty and nothing is created. Returns sFilename's text.
const char* gfn_GetFilePath(const char* sDefaultPath, const char* sRelevantPath, std::string& sFilename);

// Makes a folder and its parents (mode 0755); false when a part exists and is not a folder (or a
// link to one) or cannot be made.
bool MakeFolders(const std::string& sPath);

// True when an entry of the filter is, letter case ignored, a prefix of sExtName.
bool IsExtIncluded(const char* sExtName, const std::vector<std::string>& vecFilter);
