#include "app/removal_script.h"

#include "platform/shell_words.h"

namespace zul {

std::string RemovalScript(const std::string& folder, const std::string& file, pid_t process) {
  const std::string quotedFolder = ShellQuote(folder);
  const std::string quotedFile = ShellQuote(file);
  // Once the process has ended, a file that did not go cannot go later: stop rather than loop.
  return "#!/bin/sh\n"
         "cd -- " + quotedFolder + " || exit 1\n"
         "while kill -0 " + std::to_string(process) + " 2>/dev/null; do sleep 1; done\n"
         "rm -f -- " + quotedFile + "\n"
         "if [ -e " + quotedFile + " ]; then exit 1; fi\n"
         "rm -f Events.log\n"
         "rm -f ReadMe.txt\n"
         "rm -f " + std::string(kRemovalScriptName) + "\n"
         "cd ..\n"
         "rmdir -- " + quotedFolder + "\n";
}

}  // namespace zul
