// The core's changeable dictionaries: the user dictionary (g_pUserDict), the field dictionary
// (g_pFieldDict with its tag texts g_pFieldPOS) and the keyword blacklist (g_pKeyBlackList with
// the tag blacklist text g_pKeyPOSBlacklist). The exported calls are declared in TAVRO.h; these
// are the pieces the core's other calls and the tests share.
//
// User-dictionary changes are writers of the user-dictionary lock (UserDictAccess.h): a change
// waits for the lookups under way and runs alone, so a lookup sees the dictionary either before or
// after a change, never half-way. The lookups of many processors run side by side.
#pragma once

#include <string>
#include <vector>

// Adds one GBK line "word [tag]" to the user dictionary, creating the dictionary when there is
// none (every processor gets it at once). 1 added, 2 already there (tag replaced), -1 when the line
// holds no word or the dictionary cannot hold it, 0 when memory ran out. No conversion: callers
// with text in another encoding convert it first, exactly once.
int AddUserWordGbk(const std::string& sLine);

// One line of a field-dictionary import file (GBK, line end included or not): "word [tag]", or
// "[word with blanks] [tag]" whose word is normalised (blank runs folded, ends trimmed). A UTF-8
// byte-order mark at its start is skipped; the tag defaults to "n". False for a line without a word.
bool ParseFieldDictLine(const std::string& sLine, std::string& sWord, std::string& sTag);

// Splits file content into lines (LF or CR LF ends), each cut to at most nMaxBytes bytes.
std::vector<std::string> SplitImportLines(const std::string& sContent, size_t nMaxBytes);

// Writes a line of the dictionary calls under the core mutex (error line when bError).
void DictCallLine(const std::string& sText, bool bError);
