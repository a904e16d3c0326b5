/*
 * Turns a verb and a file name into a detached process. LaunchWithVerb hands the request to an
 * installed launcher if there is one; otherwise it tests the file as a program first and as a
 * document second, and the verb then decides whether that kind of file can be started and with
 * which tool. StartShellScriptDetached is a separate route through posix_spawn that does not
 * consult the installed launcher.
 */
#include "platform/launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace zul {
namespace {

enum class Verb { Open, Play, Print, Unknown };

Verb VerbOf(const std::string& verb) {
  const QString v = QString::fromStdString(verb).toLower();
  if (v.isEmpty() || v == QStringLiteral("開啟") || v == QLatin1String("open")) return Verb::Open;
  if (v == QStringLiteral("播放") || v == QLatin1String("play")) return Verb::Play;
  if (v == QStringLiteral("列印") || v == QLatin1String("print")) return Verb::Print;
  return Verb::Unknown;
}

// The executable a file names: a path to an executable file, or a bare name found on PATH;
// empty when the file is not a program.
QString ExecutableOf(const QString& file) {
  // A bare name is looked up on PATH, not in the current folder, but LaunchWithVerb still tests a
  // name not found there as a document.
  if (!file.contains(QLatin1Char('/'))) return QStandardPaths::findExecutable(file);
  const QFileInfo info(file);
  return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// A document is a file that exists or a URL; anything else cannot be opened.
bool IsDocument(const QString& file) {
  return QFileInfo::exists(file) || file.contains(QLatin1String("://")) ||
         file.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

bool StartDetached(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

Launcher& InstalledLauncher() {
  static Launcher launcher;
  return launcher;
}

}  // namespace

bool StartShellScriptDetached(const std::string& script) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Setup failures collect in ready instead of returning at once, so both structures are destroyed
  // below in every case.
  bool ready = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0;
  for (int fd : {0, 1, 2}) {
    ready = ready && posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                                      fd == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
  }
  char shell[] = "/bin/sh";
  std::string path = script;
  char* arguments[] = {shell, path.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns its error number, with 0 for success. True means that the shell started; a
  // script that is missing or fails inside it still counts as started.
  const bool started =
      ready && posix_spawn(&child, shell, &actions, &attributes, arguments, environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

void SetLauncher(Launcher launcher) {
  InstalledLauncher() = std::move(launcher);
}

bool LaunchWithVerb(const std::string& verb, const std::string& file,
                    const std::vector<std::string>& arguments) {
  if (file.empty()) return false;
  if (InstalledLauncher()) return InstalledLauncher()(verb, file, arguments);
  const Verb how = VerbOf(verb);
  const QString target = QString::fromStdString(file);
  const QString program = ExecutableOf(target);
  if (!program.isEmpty()) {
    // An executable is never treated as a document: "print" on one returns false even though the
    // file exists.
    if (how != Verb::Open) return false;
    QStringList words;
    for (const std::string& argument : arguments) words.append(QString::fromStdString(argument));
    return StartDetached(program, words);
  }
  if (!IsDocument(target)) return false;
  switch (how) {
    case Verb::Open:
    case Verb::Play:
      return StartDetached(QStringLiteral("xdg-open"), {target});
    case Verb::Print:
      // "--" ends lp's options, so a file named "-d" is taken as a file name and not as an option.
      return StartDetached(QStringLiteral("lp"), {QStringLiteral("--"), target});
    case Verb::Unknown:
      break;
  }
  return false;
}

}  // namespace zul
