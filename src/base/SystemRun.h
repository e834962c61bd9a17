// Runs an outside program and waits for it, with an optional time limit.
#pragma once

#include <string>
#include <vector>

// Result codes besides the program's own status (0 success, 1..255 its exit code, 128 + N for a
// signal N).
enum {
  kRunNotStarted = -1,  // empty argv, missing or not executable program, or no process could be made
  kRunTimedOut = -2,    // ran past the time limit and was killed with its process group
};

// Starts argv[0] (a path; a bare name is looked up in PATH) with the arguments argv[1..] directly,
// never through a shell, so no byte of a file name or password is ever interpreted. The program
// runs in a process group of its own with standard input from /dev/null, and in sWorkDir when it
// is not empty (the caller's current directory is never changed). Blocks until the program has
// ended, so its output files are complete on return; with nTimeoutSeconds > 0 a program still
// running after that many seconds is killed with every process of its group and kRunTimedOut is
// returned.
//
// Returns kRunNotStarted, kRunTimedOut, or the program's status: the exit code (0 = success), or
// 128 + the signal number when a signal ended it.
//
// Logging: the command line (arguments joined by blanks) followed by " start!" becomes the
// last-error text and a log line; afterwards " End!" is appended and written the same way. A start
// failure sets "error in fork!" (with the reason) as an error line; a non-zero status or a time-out
// is written as an error line too. Arguments whose entry in *pSecret is true (passwords) appear as
// "***" in every one of these texts. Nothing is written to the standard streams.
int system_run(const std::vector<std::string>& argv, const std::vector<bool>* pSecret = nullptr);
int system_run(const std::vector<std::string>& argv, const std::string& sWorkDir, int nTimeoutSeconds,
               const std::vector<bool>* pSecret = nullptr);
