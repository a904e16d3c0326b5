#pragma once

#include <QDateTime>

#include <string>

namespace zul {

// One line of the log file: "[" + date + " " + time + "] " + text + CR LF. The date is
// "yyyy-MM-dd" and the time "HH:mm:ss" (24 hours), which sort and read the same everywhere; at
// exactly midnight (00:00:00.000) the blank and the time are left out. The text is written as
// given, markup included.
std::string FormatLogLine(const QDateTime& when, const std::string& text);

}  // namespace zul
