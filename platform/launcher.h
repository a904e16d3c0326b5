#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zul {

// Starts a program or a document the way a shell verb asks, as a detached process and never
// through a shell. An executable file (a path, or a name found on PATH) with the verb
// "開啟"/"open" or no verb is started directly with the arguments, each one argument as it is;
// an existing file or a URL goes to xdg-open for "開啟"/"open"/"播放"/"play" (and no verb), and
// to lp for "列印"/"print", without the arguments. Any other verb, or a file that is neither,
// does nothing. Returns whether a process was started; never waits for it.
bool LaunchWithVerb(const std::string& verb, const std::string& file,
                    const std::vector<std::string>& arguments);

// Starts "/bin/sh script" and does not wait for it: in a session of its own, so that the end of
// the caller's terminal does not end it too, with input and output on /dev/null. False when the
// shell could not be started.
bool StartShellScriptDetached(const std::string& script);

// Replaces the launcher, for tests that only record what would start; empty restores it.
using Launcher = std::function<bool(const std::string& verb, const std::string& file,
                                    const std::vector<std::string>& arguments)>;
void SetLauncher(Launcher launcher);

}  // namespace zul
