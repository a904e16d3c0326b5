#pragma once

#include <QDate>
#include <QTime>

#include <string>

namespace zul {

// A date and a time of day as the locale the process uses for times (LC_TIME, taken from the
// environment when the application object starts) writes them: its date representation and its
// time representation, strftime's "%x" and "%X". The C and POSIX locales stand for no user's
// choice; for them the forms are "yyyy-MM-dd" and "HH:mm:ss" (24 hours), which sort and read
// the same everywhere.
std::string LocaleDateText(const QDate& date);
std::string LocaleTimeText(const QTime& time);

}  // namespace zul
