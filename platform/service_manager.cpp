/*
 * Installs, removes, starts, stops and queries a systemd unit by running systemctl and by writing
 * or deleting a unit file. Every command goes through one helper that blocks the caller until
 * systemctl ends or a wait runs out. No state is kept between calls: which form of the unit is in
 * use is read from the disk each time, and a written file is looked for before a packaged one.
 */
#include "platform/service_manager.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/service_unit_template.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <string_view>

namespace zul {
namespace {

// Applies to each wait separately, so a call that starts slowly, hangs and is then killed can take
// up to three times this long.
constexpr int kSystemctlWaitMs = 15000;

struct TSystemctlResult {
  bool Ok = false;  // ran and exited with status 0
  std::string Output;
};

// A command that does not start or finish in time gives Ok false and empty Output, so the state
// queries then answer no.
TSystemctlResult Systemctl(const QStringList& arguments) {
  QProcess process;
  process.setProgram(QString::fromStdString(SystemctlCommand()));
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  // Keeps error messages out of Output, which callers compare with a single exact word.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start();
  TSystemctlResult result;
  if (!process.waitForStarted(kSystemctlWaitMs)) return result;
  if (!process.waitForFinished(kSystemctlWaitMs)) {
    process.kill();
    process.waitForFinished(kSystemctlWaitMs);
    return result;
  }
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  result.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  result.Output = process.readAllStandardOutput().toStdString();
  return result;
}

QString UnitName(const std::string& name) {
  return QString::fromStdString(name + ".service");
}

constexpr std::string_view kExecStartPlaceholder = "@ZUL_EXEC_START@";

// The packaged unit's text with the command in ExecStart= and, when the command names its
// program by a path, that program's folder writable.
std::string UnitText(const std::vector<std::string>& command) {
  // The command must have at least one word, since front() is used below; InstallUnit checks this.
  // The words "/opt/zul/app" and "a b" become "/opt/zul/app" "a b", each in its own quotes.
  std::string exec;
  for (const std::string& word : command) exec += (exec.empty() ? "" : " ") + SystemdQuote(word);
  if (command.front().find('/') != std::string::npos)
    exec += "\nReadWritePaths=" + SystemdQuotePath(FolderOf(command.front()));
  std::string text(ServiceUnitTemplate());
  const std::size_t at = text.find(kExecStartPlaceholder);
  if (at != std::string::npos) text.replace(at, kExecStartPlaceholder.size(), exec);
  return text;
}

bool IsUnitEnabled(const std::string& name) {
  const TSystemctlResult result = Systemctl({QStringLiteral("is-enabled"), UnitName(name)});
  // The word is compared, not the exit status, because is-enabled also succeeds for states such as
  // "static".
  return QString::fromStdString(result.Output).trimmed() == QLatin1String("enabled");
}

bool HasWrittenUnit(const std::string& name) {
  return FileExists(UnitFilePath(name));
}

bool HasPackagedUnit(const std::string& name) {
  return FileExists(PackagedUnitFilePath(name));
}

bool IsPackagedUnitEnabled(const std::string& name) {
  return HasPackagedUnit(name) && IsUnitEnabled(name);
}

bool WriteAndEnableUnit(const std::string& name, const std::vector<std::string>& command) {
  const std::string path = UnitFilePath(name);
  // Created only when missing, so an existing unit is never touched.
  if (!MakeDirectories(SystemdUnitDir()) || !CreateNewFile(path, UnitText(command))) return false;
  // systemd has to read the new file before it can enable the unit. The result is not checked
  // here; the enable step decides.
  Systemctl({QStringLiteral("daemon-reload")});
  if (Systemctl({QStringLiteral("enable"), UnitName(name)}).Ok) return true;
  // Undoes the write, so that a later InstallUnit is not refused because of a leftover file.
  RemoveFile(path);
  Systemctl({QStringLiteral("daemon-reload")});
  return false;
}

// Quoted for systemd: C escapes, "%%" for its specifiers and, where the setting expands
// variables, "$$".
std::string Quote(const std::string& word, bool expandsVariables) {
  std::string quoted = "\"";
  // Unsigned, so that the bytes of UTF-8 letters (0x80 and up) do not compare as negative and get
  // escaped as control characters.
  for (unsigned char c : word) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '%':
        quoted += "%%";
        break;
      case '$':
        quoted += expandsVariables ? "$$" : "$";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Holds a backslash, "x", two hex digits and the final zero: byte 0x01 becomes \x01.
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          quoted += escaped;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string UnitFilePath(const std::string& name) {
  return SystemdUnitDir() + "/" + name + ".service";
}

std::string PackagedUnitFilePath(const std::string& name) {
  return PackagedUnitDir() + "/" + name + ".service";
}

// A written unit counts by its file alone, even when it is not enabled; a packaged one must also
// be enabled, as its file is there whether or not the service was installed.
bool IsUnitInstalled(const std::string& name) {
  return HasWrittenUnit(name) || IsPackagedUnitEnabled(name);
}

bool InstallUnit(const std::string& name, const std::vector<std::string>& command) {
  if (command.empty() || HasWrittenUnit(name)) return false;
  // The packaged unit keeps its own ExecStart=, so command is not used in this case.
  if (HasPackagedUnit(name)) return Systemctl({QStringLiteral("enable"), UnitName(name)}).Ok;
  return WriteAndEnableUnit(name, command);
}

bool RemoveUnit(const std::string& name) {
  if (!HasWrittenUnit(name)) {
    return IsPackagedUnitEnabled(name) && Systemctl({QStringLiteral("disable"), UnitName(name)}).Ok;
  }
  // Disabled while the file is still there for systemctl to read. A failure does not stop the
  // removal; the result tells only whether the file went.
  Systemctl({QStringLiteral("disable"), UnitName(name)});
  const bool removed = RemoveFile(UnitFilePath(name));
  Systemctl({QStringLiteral("daemon-reload")});
  return removed;
}

// True means that systemctl accepted the request, not that the unit is running; IsUnitActive tells
// that.
bool StartUnit(const std::string& name) {
  return Systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), UnitName(name)}).Ok;
}

bool StopUnit(const std::string& name) {
  return Systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), UnitName(name)}).Ok;
}

bool IsUnitActive(const std::string& name) {
  const TSystemctlResult result = Systemctl({QStringLiteral("is-active"), UnitName(name)});
  // A unit still starting reports "activating" and so counts as not active.
  return QString::fromStdString(result.Output).trimmed() == QLatin1String("active");
}

std::string SystemdQuote(const std::string& word) {
  return Quote(word, true);
}

std::string SystemdQuotePath(const std::string& path) {
  return Quote(path, false);
}

}  // namespace zul
