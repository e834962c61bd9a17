// Log and error files.
//
// A log line is "[YYYY-mm-dd HH:MM:SS]\t<text>\n" (local time), appended to <dir>/YYYYMMDD.log, or
// to YYYYMMDD.err for error lines. Each line is a single write in append mode, so concurrent writers
// never interleave within a line; a thread keeps the file of an absolute path open while it has a
// name (a log file deleted or replaced gets the next line in the file the path names then; one
// renamed away is let go within a second). When the file cannot be opened or written the line is
// lost: nothing goes to the standard output or error streams, which belong to the caller of the
// libraries.
#pragma once

#include <cstdio>
#include <string>

// Appends a line when g_bLog is true; nothing at all happens otherwise. The directory is sFilePath
// ("/" appended unless it ends in "/" or "\"), or, for null or "", the log directory g_sLogPath,
// which the first such write fixes to the current directory for the life of the process.
void WriteLog(std::string content, const char* sFilePath = nullptr, bool bError = false);
// WriteLog(content, sFilePath, true).
void WriteError(std::string content, const char* sFilePath = nullptr);
// Writes "[time] text\n" to an open stream and leaves it open, whatever g_bLog says; nothing with a
// null stream.
void WriteLog(FILE* fp, std::string content);

// The common idiom of failing operations: sets the last-error text and writes it as an error line.
void ReportError(const std::string& sText, const char* sFilePath = nullptr);
