#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zul {
namespace {

// Set once, before the first task can start; -1 keeps the caller's mask.
std::atomic<int> childUmask{-1};

// Runs in the grandchild, after fork in a process that may have threads: async-signal-safe
// calls only. Reports a failed exec through the pipe and never returns.
[[noreturn]] void ExecChild(const char* program, char* const* argv, TDetachedOutput output,
                            int mask, int errorPipe) {
  if (mask >= 0) umask(static_cast<mode_t>(mask));
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &fallback, nullptr);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    if (output == TDetachedOutput::Discard) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    if (null > STDERR_FILENO) close(null);
  }
  execve(program, argv, environ);
  const int error = errno;
  (void)!write(errorPipe, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          TDetachedOutput output) {
  // Everything the children need is made before fork: they may not allocate.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const int mask = childUmask.load();
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    // The first child only starts the session and the grandchild, then ends, so that init
    // adopts the program and nobody has to reap it.
    close(errorPipe[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) ExecChild(program.c_str(), argv.data(), output, mask, errorPipe[1]);
    _exit(grandchild > 0 ? 0 : 1);
  }
  close(errorPipe[1]);
  bool started = false;
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes unread on a successful exec and carries errno on a failed one.
    int error = 0;
    ssize_t n;
    while ((n = read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
  }
  close(errorPipe[0]);
  return started;
}

void SetDetachedProcessUmask(std::optional<unsigned> mode) {
  childUmask = mode ? static_cast<int>(*mode & 0777) : -1;
}

}  // namespace zul
