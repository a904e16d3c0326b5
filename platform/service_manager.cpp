/*
 * Installs, removes, starts, stops and queries systemd units by writing unit files and running
 * systemctl. Systemctl runs each command and blocks the caller until it ends or a wait runs out.
 * InstallUnit and RemoveUnit follow each change of a unit file with a daemon-reload, since systemd
 * otherwise goes on with the definition it has loaded.
 */
#include "platform/service_manager.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace zul {
namespace {

// Applies to each wait separately, so a call may block for up to 15 s on the start and another 15
// s on the finish.
constexpr int kSystemctlWaitMs = 15000;

struct TSystemctlResult {
  bool Ok = false;  // ran and exited with status 0
  std::string Output;
};

TSystemctlResult Systemctl(const QStringList& arguments) {
  QProcess process;
  process.setProgram(QString::fromStdString(SystemctlCommand()));
  process.setArguments(arguments);
  // With no input to read, systemctl cannot sit waiting for an answer.
  process.setStandardInputFile(QProcess::nullDevice());
  // Keeps error messages out of Output, which IsUnitActive compares with a single word.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start();
  TSystemctlResult result;
  if (!process.waitForStarted(kSystemctlWaitMs)) return result;
  if (!process.waitForFinished(kSystemctlWaitMs)) {
    process.kill();
    // Collects the killed child before the QProcess is destroyed.
    process.waitForFinished(kSystemctlWaitMs);
    return result;
  }
  result.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  result.Output = process.readAllStandardOutput().toStdString();
  return result;
}

QString UnitName(const std::string& name) {
  return QString::fromStdString(name + ".service");
}

// Wants= and After= network-online.target: the first requests go out only once the network is
// configured. A crash restarts the service 10 s later, at most 5 starts in 5 minutes.
std::string UnitText(const std::string& description, const std::vector<std::string>& command) {
  // Each word is quoted on its own, so a path with a blank remains one argument: "/opt/my app/x"
  // and "-d" become "/opt/my app/x" "-d", quotes included.
  std::string exec;
  for (const std::string& word : command) exec += (exec.empty() ? "" : " ") + SystemdQuote(word);
  return "[Unit]\n"
         "Description=" +
         description +
         "\n"
         "Wants=network-online.target\n"
         "After=network-online.target\n"
         "StartLimitIntervalSec=300\n"
         "StartLimitBurst=5\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" +
         exec +
         "\n"
         "Restart=on-failure\n"
         "RestartSec=10\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

}  // namespace

std::string UnitFilePath(const std::string& name) {
  return SystemdUnitDir() + "/" + name + ".service";
}

bool IsUnitInstalled(const std::string& name) {
  return FileExists(UnitFilePath(name));
}

bool InstallUnit(const std::string& name, const std::string& description,
                 const std::vector<std::string>& command) {
  if (command.empty()) return false;
  const std::string path = UnitFilePath(name);
  // Created only when missing, so an existing unit is never touched.
  if (!MakeDirectories(SystemdUnitDir()) || !CreateNewFile(path, UnitText(description, command)))
    return false;
  Systemctl({QStringLiteral("daemon-reload")});
  if (Systemctl({QStringLiteral("enable"), UnitName(name)}).Ok) return true;
  // Undoes the installation when enabling fails, so that IsUnitInstalled does not report a
  // half-installed unit and a later InstallUnit can create the file again.
  RemoveFile(path);
  Systemctl({QStringLiteral("daemon-reload")});
  return false;
}

bool RemoveUnit(const std::string& name) {
  if (!IsUnitInstalled(name)) return false;
  // Must come before the file is removed, because systemctl reads the unit's [Install] section to
  // find the links to delete. Its result is not checked, so a failure here does not keep the file
  // in place.
  Systemctl({QStringLiteral("disable"), UnitName(name)});
  const bool removed = RemoveFile(UnitFilePath(name));
  Systemctl({QStringLiteral("daemon-reload")});
  return removed;
}

// With --no-block, true means that systemd accepted the job, not that the service is up;
// IsUnitActive tells that.
bool StartUnit(const std::string& name) {
  return Systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), UnitName(name)}).Ok;
}

bool StopUnit(const std::string& name) {
  return Systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), UnitName(name)}).Ok;
}

bool IsUnitActive(const std::string& name) {
  const TSystemctlResult result = Systemctl({QStringLiteral("is-active"), UnitName(name)});
  // Compares the whole word, so "inactive" and "activating" do not count, nor does the empty
  // output of a systemctl that could not run.
  return QString::fromStdString(result.Output).trimmed() == QLatin1String("active");
}

// Makes one word of an ExecStart= line that systemd reads back unchanged. '%' and '$' are doubled
// because they introduce specifiers and variables there: 50% $5 becomes "50%% $$5".
std::string SystemdQuote(const std::string& word) {
  std::string quoted = "\"";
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
        quoted += "$$";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Holds a backslash, 'x', two hex digits and the closing zero; c is unsigned, so two
          // digits are enough.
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

}  // namespace zul
