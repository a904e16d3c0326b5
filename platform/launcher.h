#pragma once

#include <string>

namespace zul {

// Starts a program or a document the way a shell verb asks, as a detached process and never
// through a shell: the parameters are split like a command line (quotes group words, nothing
// else is interpreted). An executable file (a path, or a name found on PATH) with the verb
// "開啟"/"open" or no verb is started directly with the parameters; any other file or URL goes
// to xdg-open for "開啟"/"open"/"播放"/"play" (and no verb), and to lp for "列印"/"print".
// Any other verb does nothing. Returns whether a process was started; never waits for it.
bool LaunchWithVerb(const std::string& verb, const std::string& file,
                    const std::string& parameters);

}  // namespace zul
