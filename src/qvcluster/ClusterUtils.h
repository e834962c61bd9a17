// The clustering library's own numeral and directory routines. They keep a namespace of their
// own: the document extractor has routines of the same names that behave differently.
#pragma once

#include <string>
#include <vector>

namespace qvcluster {

// Converts GBK numeral characters to digits, position by position (十 百 千 万 give no digit).
// A character outside the table ends the conversion with false; sNum keeps the digits so far.
// sNum must hold one byte per input byte plus the terminator.
bool ChineseNumStr2Digit(const char* sChineseNum, char* sNum);

// Appends the full path of every file below sFolderName whose path ends with sFilter (plain,
// case-sensitive). Directories reached twice (through symbolic links) are scanned once. False
// when the folder cannot be opened.
bool gfn_vScanFiles(const char* sFolderName, std::vector<std::string>& vsFileName, const char* sFilter);

// Removes the files directly inside lpszDir; subdirectories stay.
bool gfn_bCleanDirectory(const char* lpszDir);

}  // namespace qvcluster
