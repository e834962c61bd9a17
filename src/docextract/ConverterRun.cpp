/*
 * Starts a program with posix_spawn in a process group of its own and turns the way it ended into
 * one int. The wait has two stages: waitid watches for the end without reaping, the whole group is
 * then killed, and waitpid collects the status. Progress lines also pass through the shared
 * last-error message, from which the closing line is built.
 */
#include "ConverterRun.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cstring>

#include "base/Globals.h"
#include "base/Log.h"

extern char** environ;

namespace {

void Progress(const std::string& sText) {
  SetLastErrorMessage(sText);
  WriteLog(sText);
  TRACE_LINE(sText);
}

// The monotonic clock keeps the deadline right when the system time is set meanwhile.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int RunConverterProgram(const std::vector<std::string>& argv, const std::string& sWorkDir, int nTimeoutSeconds) {
  std::string sShown;
  for (const std::string& a : argv) sShown += (sShown.empty() ? "" : " ") + a;
  Progress(sShown + " start!");
  if (argv.empty() || argv[0].empty()) {
    SetLastErrorMessage("error in fork! no program");
    return kRunNotStarted;
  }
  // The pointers lead into argv's own strings, so argv must stay unchanged until the spawn; the
  // null ends the list.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!sWorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, sWorkDir.c_str());
  // Group 0 asks for a new group whose id is the child's pid, which kill(-pid) below relies on.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const int nError = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (nError != 0) {
    const std::string sText = std::string("error in fork! ") + std::strerror(nError);
    SetLastErrorMessage(sText);
    WriteError(sText + ": " + sShown);
    return kRunNotStarted;
  }

  // The program is waited for without reaping it (WNOWAIT): while it is a zombie its process group
  // id cannot be taken by another process, so what it left running in its group can be ended
  // before it is reaped.
  const double fDeadline = Now() + (nTimeoutSeconds > 0 ? nTimeoutSeconds : 0);
  bool bTimedOut = false;
  for (;;) {
    siginfo_t info;
    // With WNOHANG a return of 0 can also mean that nothing has ended yet; si_pid then stays 0.
    info.si_pid = 0;
    const int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (nTimeoutSeconds > 0 ? WNOHANG : 0));
    if (rc == 0 && info.si_pid == pid) break;
    if (rc < 0 && errno != EINTR) break;
    if (rc == 0 && nTimeoutSeconds > 0 && Now() >= fDeadline) {
      bTimedOut = true;
      break;
    }
    if (rc == 0) {
      const timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  // Sent after a normal end too, for processes left in the group; after a timeout it ends the
  // program itself, so that waitpid can return.
  kill(-pid, SIGKILL);
  int status = 0;
  int nResult = kRunNotStarted;
  pid_t rc;
  do {
    rc = waitpid(pid, &status, 0);
  } while (rc < 0 && errno == EINTR);
  // The timeout is tested first, since the killed program would otherwise read as 128 + 9 = 137.
  if (bTimedOut) {
    nResult = kRunTimedOut;
  } else if (rc == pid && WIFEXITED(status)) {
    nResult = WEXITSTATUS(status);
  } else if (rc == pid && WIFSIGNALED(status)) {
    nResult = 128 + WTERMSIG(status);
  } else {
    WriteError(std::string("waitpid failed: ") + std::strerror(errno) + ": " + sShown);
  }
  if (nResult == kRunTimedOut) {
    WriteError(sShown + " ran longer than " + std::to_string(nTimeoutSeconds) + " s and was stopped");
  } else if (nResult != 0) {
    WriteError(sShown + " ended with status " + std::to_string(nResult));
  }
  Progress(GetLastErrorMessage() + " End!");
  return nResult;
}
