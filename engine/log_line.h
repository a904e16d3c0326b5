#pragma once

#include <QDateTime>

#include <string>

namespace zul {

// One line of the log file: "[" + date + " " + time + "] " + text + CR LF, the date and the time
// in the forms of the user's locale (LocaleDateText, LocaleTimeText); at exactly midnight
// (00:00:00.000) the blank and the time are left out. The text is written as given, markup
// included.
std::string FormatLogLine(const QDateTime& when, const std::string& text);

}  // namespace zul
