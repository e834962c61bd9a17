// Small helpers of the document extraction shared by the file extractor and the DOCX reader's
// export and import side: text bytes to UTF-8, whole-file reads and saves, absolute names.
#pragma once

#include <string>
#include <vector>

namespace doctext {

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& s);
// The bytes of a text file as UTF-8: byte-order marks first (UTF-8, UTF-16 either order), then
// well-formed UTF-8 as it stands, then the detector of the encoding model when it is loaded, and
// GBK otherwise.
std::string ToUtf8(const std::string& sBytes);
// The whole file, every byte kept; "" when it cannot be read.
std::string ReadBytes(const std::string& sFile);
// A file name as UTF-8: kept when it is UTF-8 already, else read as GBK.
std::string ToUtf8Name(const std::string& sAnsi);
// The name made absolute against the current directory (which is never changed).
std::string AbsolutePath(const std::string& sName);
// Saves the bytes through a temporary file beside the target, renamed over it when complete.
// False (the target untouched) when any step fails; the caller reports.
bool SaveFile(const std::string& sFile, const std::string& sData);
// The folder of a path, taken lexically: the text before its last "/" ("." when there is none,
// "/" for a file in the root).
std::string ParentFolder(const std::string& sPath);

// XML text with its character references read: &amp; &lt; &gt; &quot; &apos; and numeric ones
// (decimal and hexadecimal) become the characters, in UTF-8; anything else stays as it is.
std::string DecodeXmlReferences(const std::string& sText);
// Drops every mc:Fallback element (with what it holds) of an Office document part: the fallback
// repeats its mc:Choice for older readers, so reading both would take that content twice.
void DropAlternateFallbacks(std::string& sXml);

// Runs a converter program (an argument vector, never a shell) in sWorkDir with a time limit of
// nTimeoutSeconds. 0 when it succeeded; otherwise its run status (base/SystemRun.h) and sWhy says
// what went wrong ("converter ... : program").
int RunConverter(const std::vector<std::string>& argv, const std::string& sWorkDir, int nTimeoutSeconds,
                 std::string& sWhy);

}  // namespace doctext
