/*
 * Formats dates and times with strftime under the process's LC_TIME locale, with fixed year-first
 * and 24-hour patterns when that locale is a plain one.
 */
#include "platform/locale_time.h"

#include <clocale>
#include <ctime>

namespace zul {
namespace {

bool IsPlainLocale() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  if (!name) return true;
  const std::string locale(name);
  // In these locales %x would give 12/31/24 for the last day of 2024. The prefix test covers names
  // such as C.UTF-8.
  return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

std::string Formatted(const char* format, const std::tm& moment) {
  char text[256];
  return std::string(text, std::strftime(text, sizeof text, format, &moment));
}

}  // namespace

std::string LocaleDateText(const QDate& date) {
  std::tm moment{};
  moment.tm_year = date.year() - 1900;
  moment.tm_mon = date.month() - 1;
  moment.tm_mday = date.day();
  // Qt counts Monday as 1 to Sunday as 7, while tm_wday starts with Sunday as 0, so 7 % 7 gives 0.
  moment.tm_wday = date.dayOfWeek() % 7;
  moment.tm_yday = date.dayOfYear() - 1;
  return Formatted(IsPlainLocale() ? "%Y-%m-%d" : "%x", moment);
}

std::string LocaleTimeText(const QTime& time) {
  std::tm moment{};
  moment.tm_hour = time.hour();
  moment.tm_min = time.minute();
  moment.tm_sec = time.second();
  return Formatted(IsPlainLocale() ? "%H:%M:%S" : "%X", moment);
}

}  // namespace zul
