#pragma once

#include <string>

namespace zul {

// Priorities of the system journal (syslog levels) that the service's lines carry.
enum class TJournalPriority { Warning = 4, Info = 6 };

// "<N>" for the priority when standard error is the journal's stream (systemd names its device
// and inode in JOURNAL_STREAM), where the journal takes the prefix as the line's priority;
// empty otherwise, as on a terminal or in a file the prefix would only be noise.
std::string JournalPrefix(TJournalPriority priority);

}  // namespace zul
