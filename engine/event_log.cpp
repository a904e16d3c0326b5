#include "engine/zul_globals.h"

#include "engine/engine_texts.h"
#include "engine/failure_lines.h"
#include "engine/log_line.h"
#include "engine/main_window.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log_markup.h"
#include "platform/journal_stream.h"
#include "platform/locale_time.h"
#include "platform/paths.h"
#include "platform/process_identity.h"

#include <algorithm>

namespace zul {
namespace {

// The account name the process runs as, at most 255 bytes.
std::string AccountName() {
  return EffectiveUserName().substr(0, 255);
}

}  // namespace

std::string FormatLogLine(const QDateTime& when, const std::string& text) {
  std::string stamp = LocaleDateText(when.date());
  if (when.time() != QTime(0, 0)) stamp += " " + LocaleTimeText(when.time());
  return "[" + stamp + "] " + text + "\r\n";
}

void TZulGlobals::OpenLog() {
  const bool service = mode_ == Mode::Service;
  const std::string folder = LogDir(service ? TLogOwner::Service : TLogOwner::User);
  // A user's own log folder is private to the user, as the base-directory rules of XDG ask.
  MakeDirectories(folder, service ? 0755 : 0700);
  // Service.log is made when missing, whichever log this process writes; the folder of the
  // service's log is made by the service alone.
  TAppendFile::Open(LogDir(TLogOwner::Service) + texts::kServiceLogName);
  log_path_ =
      folder + (service ? std::string(texts::kServiceLogName)
                        : texts::kDesktopLogPrefix + AccountName() + texts::kDesktopLogSuffix);
  log_file_ = TAppendFile::Open(log_path_);
}

// The log is best effort: a line that cannot be written is lost without a word.
void TZulGlobals::WriteLogLine(const std::string& line) {
  log_file_.Append(line);
}

void TZulGlobals::LogEvent(const std::string& text) {
  if (MainWindow) MainWindow->ConsoleAdd(text);
  const std::string line = FormatLogLine(Now(), text);
  WriteLogLine(line);
  // The service's journal gets the same lines, with a plain line end and, where the journal
  // reads it, the priority that sets the failures apart.
  if (mode_ == Mode::Service) {
    const auto priority = ReportsFailure(text) ? TJournalPriority::Warning : TJournalPriority::Info;
    WriteStandardError(JournalPrefix(priority) + line.substr(0, line.size() - 2) + "\n");
  }
}

// The service's log lines reach stderr anyway; the desktop's go there in addition, so that the
// reason is seen also where nobody reads the log file.
void TZulGlobals::LogSecretProblem(const std::string& line) {
  LogEvent(EscapeLogText(line));
  if (mode_ != Mode::Service) WriteProgramError(line);
}

void TZulGlobals::TrimLog() {
  if (!log_file_.IsOpen()) return;
  const int64_t limit = static_cast<int64_t>(std::max<int32_t>(0, LogSizeLimit())) * 1024;
  const int64_t size = log_file_.Size();
  if (size < 0 || size < limit) return;

  std::string tail;
  if (!log_file_.ReadAt(size - limit, static_cast<size_t>(limit), tail)) return;
  if (!log_file_.Truncate()) return;
  // Opened for appending: the write lands at the start of the emptied file.
  log_file_.Append(tail);
}

}  // namespace zul
