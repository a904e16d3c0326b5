#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace zul::test {

// Runs each body in a forked process of its own, all of them at the same time, and waits for
// every one until the deadline. Each result is the exit status of its process, which is what
// its body returned; -1 stands for a process that died of a signal or was still running at the
// deadline (it is killed then). A child leaves with _exit, so it runs none of the parent's exit
// handlers and reports nothing to the parent's test framework.
std::vector<int> RunChildren(const std::vector<std::function<int()>>& bodies,
                             std::chrono::milliseconds deadline = std::chrono::seconds(60));

// RunChildren for one body.
int RunChild(const std::function<int()>& body,
             std::chrono::milliseconds deadline = std::chrono::seconds(60));

}  // namespace zul::test
