// Runs an outside converter program with a time limit.
#pragma once

#include <string>
#include <vector>

// Result codes besides the program's own status (0 success, 1..255 its exit code, 128 + N for a
// signal N).
enum {
  kRunNotStarted = -1,  // missing or not executable program, or no process could be made
  kRunTimedOut = -2,    // ran past the time limit and was killed with its process group
};

// Starts argv[0] (an absolute path) with argv[1..] directly, never through a shell, in a process
// group of its own, with standard input from /dev/null and sWorkDir as the child's working
// directory (the caller's current directory is never changed). Waits until it ends or
// nTimeoutSeconds have passed; a program past its time is killed with every process it started.
// The command line, " start!" and " End!" are logged as by system_run.
int RunConverterProgram(const std::vector<std::string>& argv, const std::string& sWorkDir, int nTimeoutSeconds);
