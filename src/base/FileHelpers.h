// Small file functions: line counts, files stored under an id, string records, whole-text writes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Rewinds, counts fgets reads of at most 999 bytes (a longer line counts more than once), rewinds.
size_t GetFileLinesCount(FILE* fp);

// Reads the file stored under an id: the id is cut into groups of three from its start, so the id
// 4567890 under /data names /data/456/789/0; the file is that name with ".txt", else ".html". An id
// must be made of ASCII letters, digits, '-' and '_' (anything else could name a path outside
// sPath). A null or empty sPath means the current directory. Returns sContent's text, or null with
// the error lines "Read file by ID fail!" and the ".html" name.
const char* GetFileContentById(const char* sId, const char* sPath, std::string& sContent);

// A string record: a 32-bit length in the machine's order, then the bytes. Both answer false on a
// failed write or a short or invalid record; the load never allocates more than the stream delivers,
// and a short record leaves what could be read.
bool tstring_save(const std::string& str, FILE* fp);
bool tstring_load(std::string& str, FILE* fp);

// Replaces the file with the text (up to its first NUL). The text goes to a temporary file in the
// same folder that is renamed over the target, so a failed write leaves the old file whole.
// False for a null or empty name or any failed step.
bool gfn_bWriteFile(const char* lpszFilename, const std::string& sFileText);
// Appends the text (up to its first NUL). False for a null or empty name or a failed write.
bool gfn_bAddFile(const char* lpszFilename, const std::string& sFileText);

// The size from stat, -1 when it fails.
long get_file_size(const char* filename);

// Reads lines (at most 10239 bytes each), splits each at tabs and blanks and appends the words to
// word_vec (not cleared) until this call has appended at least count words. Returns word_vec's size.
size_t ReadNWord(FILE* pFile, int count, std::vector<std::string>& word_vec);
