#include "engine/zul_globals.h"

#include "engine/engine_texts.h"
#include "engine/log_line.h"
#include "engine/main_window.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zul {
namespace {

// The account name the process runs as, at most 255 bytes; the numeric id when it has no name.
std::string AccountName() {
  const passwd* entry = getpwuid(geteuid());
  std::string name = entry && entry->pw_name ? entry->pw_name : std::to_string(geteuid());
  return name.substr(0, 255);
}

void CreateWhenMissing(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

// One write(2) per line: lines of several processes meet in one file opened for appending, and
// a single write at the end of the file is never interleaved with another.
void WriteWhole(int fd, const std::string& data) {
  if (fd < 0 || data.empty()) return;
  ssize_t written = write(fd, data.data(), data.size());
  (void)written;  // the log is best effort
}

}  // namespace

std::string FormatLogLine(const QDateTime& when, const std::string& text) {
  const QTime time = when.time();
  QString stamp = when.date().toString(QStringLiteral("yyyy-MM-dd"));
  if (time != QTime(0, 0)) stamp += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
  return "[" + stamp.toStdString() + "] " + text + "\r\n";
}

void TZulGlobals::OpenLog() {
  const std::string home = ProgramHome();
  CreateWhenMissing(home + texts::kServiceLogName);
  log_path_ = home + (mode_ == Mode::Service
                          ? std::string(texts::kServiceLogName)
                          : texts::kDesktopLogPrefix + AccountName() + texts::kDesktopLogSuffix);
  log_fd_ = open(log_path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void TZulGlobals::WriteLogLine(const std::string& line) {
  WriteWhole(log_fd_, line);
}

void TZulGlobals::LogEvent(const std::string& text) {
  if (MainWindow) MainWindow->ConsoleAdd(text);
  const std::string line = FormatLogLine(Now(), text);
  WriteLogLine(line);
  // The service's journal gets the same lines, with a plain line end.
  if (mode_ == Mode::Service) WriteWhole(STDERR_FILENO, line.substr(0, line.size() - 2) + "\n");
}

void TZulGlobals::TrimLog() {
  if (log_fd_ < 0) return;
  const off_t limit = static_cast<off_t>(std::max<int32_t>(0, LogSizeLimit())) * 1024;
  struct stat info {};
  if (fstat(log_fd_, &info) != 0 || info.st_size < limit) return;

  std::string tail(static_cast<size_t>(limit), '\0');
  ssize_t got = limit > 0 ? pread(log_fd_, tail.data(), tail.size(), info.st_size - limit) : 0;
  if (got < 0) return;
  tail.resize(static_cast<size_t>(got));
  if (ftruncate(log_fd_, 0) != 0) return;
  // Opened for appending: the write lands at the start of the emptied file.
  WriteWhole(log_fd_, tail);
}

}  // namespace zul
