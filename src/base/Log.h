// Log and error files, and the trace line on the standard error stream.
//
// A log line is "[YYYY-mm-dd HH:MM:SS]\t<text>\n" (local time), appended to <dir>/YYYYMMDD.log, or
// to YYYYMMDD.err for error lines. Each line is a single write in append mode, so concurrent writers
// never interleave within a line; a thread keeps the file of an absolute path open for up to a
// second. When the file cannot be opened the line goes to the standard output as "[time] text\n"
// followed by "Cannot write log file <name>!\r\n".
#pragma once

#include <cstdio>
#include <string>

// Appends a line when g_bLog is true; nothing at all happens otherwise. The directory is sFilePath
// ("/" appended unless it ends in "/" or "\"), or, for null or "", the log directory g_sLogPath,
// which the first such write fixes to the current directory for the life of the process.
void WriteLog(std::string content, const char* sFilePath = nullptr, bool bError = false);
// WriteLog(content, sFilePath, true).
void WriteError(std::string content, const char* sFilePath = nullptr);
// Writes "[time] text\n" to an open stream and leaves it open, whatever g_bLog says; with a null
// stream it prints that line and "Cannot write log file!\r\n" on the standard output.
void WriteLog(FILE* fp, std::string content);

// The common idiom of failing operations: sets the last-error text and writes it as an error line.
void ReportError(const std::string& sText, const char* sFilePath = nullptr);

// "<source>[<line>]: <first 240 bytes of text>\n" on the standard error stream.
void TraceLine(const char* sSource, int nLine, const std::string& sText);
#define TRACE_LINE(text) TraceLine(__FILE__, __LINE__, (text))
