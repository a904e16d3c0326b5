#include "app/removal_script.h"

#include "app/desktop_module_loader.h"
#include "platform/shell_words.h"

namespace zul {

std::string RemovalScript(const std::string& folder, const std::string& file, pid_t process) {
  const std::string quotedFolder = ShellQuote(folder);
  const std::string quotedFile = ShellQuote(file);
  const std::string lines[] = {
      "#!/bin/sh",
      "cd -- " + quotedFolder + " || exit 1",
      "while kill -0 " + std::to_string(process) + " 2>/dev/null; do sleep 1; done",
      "rm -f -- " + quotedFile,
      // Once the process has ended, a file that did not go cannot go later: stop, not loop.
      "if [ -e " + quotedFile + " ]; then exit 1; fi",
      std::string("rm -f ") + kDesktopModuleFile,
      "rm -f Events.log",
      "rm -f ReadMe.txt",
      std::string("rm -f ") + kRemovalScriptName,
      "cd ..",
      "rmdir -- " + quotedFolder,
  };
  std::string script;
  for (const std::string& line : lines) script += line + "\n";
  return script;
}

}  // namespace zul
