// Runs an outside program and waits for it.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (a path; a bare name is looked up in PATH) with the arguments argv[1..] directly,
// never through a shell, so no byte of a file name or password is ever interpreted. Blocks until
// the program has ended, so its output files are complete on return.
//
// Returns -1 when the program cannot be started (empty argv, missing or not executable program),
// otherwise its status: the exit code (0 = success), or 128 + the signal number when a signal
// ended it.
//
// Logging: the command line (arguments joined by blanks) followed by " start!" becomes the
// last-error text, a log line and a trace line; afterwards " End!" is appended and written the same
// way. A start failure sets "error in fork!" (with the reason) as an error line; a non-zero status
// is written as an error line too. Arguments whose entry in *pSecret is true (passwords) appear
// as "***" in every one of these texts.
int system_run(const std::vector<std::string>& argv, const std::vector<bool>* pSecret = nullptr);
