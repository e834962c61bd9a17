#include "base/SystemRun.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <new>

#include "base/Globals.h"
#include "base/Log.h"

extern char** environ;

namespace {

// The command line as it may be shown: secret arguments replaced by "***".
std::string ShownCommand(const std::vector<std::string>& argv, const std::vector<bool>* pSecret) {
  std::string sLine;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) sLine += ' ';
    const bool bSecret = pSecret != nullptr && i < pSecret->size() && (*pSecret)[i];
    sLine += bSecret ? "***" : argv[i];
  }
  return sLine;
}

// The progress text becomes the last-error text, a log line and a trace line.
void Progress(const std::string& sText) {
  SetLastErrorMessage(sText);
  WriteLog(sText);
  TRACE_LINE(sText);
}

}  // namespace

int system_run(const std::vector<std::string>& argv, const std::vector<bool>* pSecret) {
  try {
    const std::string sShown = ShownCommand(argv, pSecret);
    Progress(sShown + " start!");

    int nResult = -1;
    int nSpawnError = EINVAL;
    pid_t pid = -1;
    if (!argv.empty() && !argv[0].empty()) {
      std::vector<char*> args;
      args.reserve(argv.size() + 1);
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      // posix_spawn execs at once in the child: no shell, no code of ours between fork and exec,
      // and no stdio buffers flushed twice.
      nSpawnError = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    }
    if (nSpawnError != 0) {
      const std::string sText = std::string("error in fork! ") + std::strerror(nSpawnError);
      SetLastErrorMessage(sText);
      WriteError(sText + ": " + sShown);
    } else {
      int status = 0;
      pid_t rc;
      do {
        rc = waitpid(pid, &status, 0);
      } while (rc < 0 && errno == EINTR);
      if (rc < 0) {
        WriteError(std::string("waitpid failed: ") + std::strerror(errno) + ": " + sShown);
      } else if (WIFEXITED(status)) {
        nResult = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        nResult = 128 + WTERMSIG(status);
      }
      if (nResult != 0) WriteError(sShown + " ended with status " + std::to_string(nResult));
    }
    Progress(GetLastErrorMessage() + " End!");
    return nResult;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
