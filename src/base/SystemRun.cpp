#include "base/SystemRun.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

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

// The progress text becomes the last-error text and a log line.
void Progress(const std::string& sText) {
  SetLastErrorMessage(sText);
  WriteLog(sText);
}

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Starts the program in a process group of its own; kRunNotStarted's reason in nError.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& sWorkDir, int& nError) {
  nError = EINVAL;
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!sWorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, sWorkDir.c_str());
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // posix_spawn execs at once in the child: no shell, no code of ours between fork and exec, and
  // no stdio buffers flushed twice.
  nError = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return nError == 0 ? pid : -1;
}

// Waits for the program without reaping it (WNOWAIT): while it is a zombie its process group id
// cannot be taken by another process, so what it left running in its group can be ended before it
// is reaped. True when the time limit passed first.
bool WaitOrDeadline(pid_t pid, int nTimeoutSeconds) {
  const double fDeadline = Now() + (nTimeoutSeconds > 0 ? nTimeoutSeconds : 0);
  for (;;) {
    siginfo_t info;
    info.si_pid = 0;
    const int rc =
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (nTimeoutSeconds > 0 ? WNOHANG : 0));
    if (rc == 0 && info.si_pid == pid) return false;
    if (rc < 0 && errno != EINTR) return false;
    if (rc == 0 && nTimeoutSeconds > 0 && Now() >= fDeadline) return true;
    if (rc == 0) {
      const timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace

int system_run(const std::vector<std::string>& argv, const std::vector<bool>* pSecret) {
  return system_run(argv, std::string(), 0, pSecret);
}

int system_run(const std::vector<std::string>& argv, const std::string& sWorkDir, int nTimeoutSeconds,
               const std::vector<bool>* pSecret) {
  try {
    const std::string sShown = ShownCommand(argv, pSecret);
    Progress(sShown + " start!");
    int nError = 0;
    const pid_t pid = Spawn(argv, sWorkDir, nError);
    if (pid < 0) {
      const std::string sText = std::string("error in fork! ") + std::strerror(nError);
      SetLastErrorMessage(sText);
      WriteError(sText + ": " + sShown);
      Progress(GetLastErrorMessage() + " End!");
      return kRunNotStarted;
    }
    const bool bTimedOut = WaitOrDeadline(pid, nTimeoutSeconds);
    // Whatever the program left running in its group ends with it.
    kill(-pid, SIGKILL);
    int status = 0;
    pid_t rc;
    do {
      rc = waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    int nResult = kRunNotStarted;
    if (bTimedOut) {
      nResult = kRunTimedOut;
      WriteError(sShown + " ran longer than " + std::to_string(nTimeoutSeconds) + " s and was stopped");
    } else if (rc == pid && WIFEXITED(status)) {
      nResult = WEXITSTATUS(status);
    } else if (rc == pid && WIFSIGNALED(status)) {
      nResult = 128 + WTERMSIG(status);
    } else {
      WriteError(std::string("waitpid failed: ") + std::strerror(errno) + ": " + sShown);
    }
    if (nResult > 0) WriteError(sShown + " ended with status " + std::to_string(nResult));
    Progress(GetLastErrorMessage() + " End!");
    return nResult;
  } catch (const std::bad_alloc&) {
    return kRunNotStarted;
  }
}
