#include "platform/launcher.h"

#include "platform/detached_process.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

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

// A program named without a folder is looked up on PATH, as the shell would.
bool StartDetached(const QString& program, const QStringList& arguments) {
  const QString path = ExecutableOf(program);
  if (path.isEmpty()) return false;
  std::vector<std::string> words;
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  return StartDetachedProcess(path.toStdString(), words, TDetachedOutput::Inherit);
}

Launcher& InstalledLauncher() {
  static Launcher launcher;
  return launcher;
}

}  // namespace

bool StartShellScriptDetached(const std::string& script) {
  return StartDetachedProcess("/bin/sh", {script}, TDetachedOutput::Discard);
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
