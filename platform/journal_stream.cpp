#include "platform/journal_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zul {
namespace {

// Compared at every line: standard error may have been redirected since the start.
bool StandardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  unsigned long long device = 0, inode = 0;
  if (!stream || std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat status {};
  if (fstat(STDERR_FILENO, &status) != 0) return false;
  return static_cast<unsigned long long>(status.st_dev) == device &&
         static_cast<unsigned long long>(status.st_ino) == inode;
}

}  // namespace

std::string JournalPrefix(TJournalPriority priority) {
  if (!StandardErrorIsJournal()) return std::string();
  return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

}  // namespace zul
