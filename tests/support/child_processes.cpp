/*
 * Forks one child per body first and only then collects them in order, so the children run side by
 * side under one shared deadline. Each child is polled without blocking until it ends or the time
 * is up.
 */
#include "tests/support/child_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace zul::test {
namespace {

// The exit status of a finished child, -1 when a signal ended it; nullopt while it runs.
std::optional<int> Reap(pid_t child) {
  int status = 0;
  const pid_t reaped = waitpid(child, &status, WNOHANG);
  if (reaped == 0) return std::nullopt;
  if (reaped == child && WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace

std::vector<int> RunChildren(const std::vector<std::function<int()>>& bodies,
                             std::chrono::milliseconds deadline) {
  std::vector<pid_t> children;
  for (const std::function<int()>& body : bodies) {
    const pid_t child = fork();
    // The child must never return into the loop, or it would fork children of its own.
    if (child == 0) _exit(body());
    children.push_back(child);
  }
  std::vector<std::optional<int>> results(children.size());
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // A failed fork has no process to wait for; passing -1 to waitpid() would collect some other
    // child.
    if (children[i] < 0) results[i] = -1;
    while (!results[i] && std::chrono::steady_clock::now() < end) {
      results[i] = Reap(children[i]);
      if (!results[i]) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!results[i]) {
      kill(children[i], SIGKILL);
      // Waits for the killed child so that no zombie stays behind.
      waitpid(children[i], nullptr, 0);
      results[i] = -1;
    }
  }
  std::vector<int> statuses;
  // The loop above has filled each result, so the dereference holds.
  for (const std::optional<int>& result : results) statuses.push_back(*result);
  return statuses;
}

int RunChild(const std::function<int()>& body, std::chrono::milliseconds deadline) {
  return RunChildren({body}, deadline)[0];
}

}  // namespace zul::test
