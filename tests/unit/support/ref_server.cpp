/*
 * Runs the reference server as a Python child process and learns its two ports from the first line
 * it prints. Faults and other settings then go to the control port over a plain socket, while the
 * requests it served are read back from its log file. When startup fails, both ports stay 0 and
 * error_ holds the reason, so Started() is false and Control() returns an empty string.
 */
#include "tests/unit/support/ref_server.h"

#include "tests/unit/support/sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zul::test {
namespace {

constexpr int kStartMs = 15000;
constexpr int kStopMs = 10000;
constexpr int kControlTimeoutSeconds = 10;

std::string SourcePath(const std::string& relative) {
  return std::string(ZUL_SOURCE_DIR) + "/" + relative;
}

// One HTTP/1.0 exchange with the control port, which closes the connection after its answer.
std::string Exchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  // The limits hold for each socket call, not for the whole exchange. A recv that times out ends
  // the read loop, and what has arrived by then is still used.
  timeval timeout{kControlTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, got);
  }
  close(fd);
  // The body starts after the blank line that ends the headers; the 4 skips "\r\n\r\n". A reply
  // without that blank line counts as no answer.
  const auto body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

}  // namespace

RefServer::RefServer(const std::string& folder, const std::string& accountsFile)
    : log_path_(folder + "/refserver.log") {
  const std::string accounts =
      accountsFile.empty() ? SourcePath("tools/refserver/demo_accounts.json") : accountsFile;
  // The child's stderr goes straight to the test's own, so its error messages show up there, while
  // stdout stays readable here for the port line.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start("/usr/bin/python3",
                 {QString::fromStdString(SourcePath("tools/refserver/zul_refserver.py")), "--port",
                  "0", "--control-port", "0", "--accounts", QString::fromStdString(accounts),
                  "--log", QString::fromStdString(log_path_)});
  if (!process_.waitForStarted(kStartMs) || !process_.waitForReadyRead(kStartMs)) {
    error_ = "the reference server did not start";
    return;
  }
  process_.setReadChannel(QProcess::StandardOutput);
  // The first output may be only part of a line, so this waits for the rest. It also stops when a
  // wait times out or the child exits; the incomplete line then fails the match below.
  while (!process_.canReadLine() && process_.waitForReadyRead(kStartMs)) {
  }
  // "listening on 127.0.0.1:<port> control 127.0.0.1:<control-port>"
  const QString line = QString::fromUtf8(process_.readLine()).trimmed();
  static const QRegularExpression form(
      R"(^listening on 127\.0\.0\.1:(\d+) control 127\.0\.0\.1:(\d+)$)");
  const QRegularExpressionMatch match = form.match(line);
  if (!match.hasMatch()) {
    error_ = "unexpected first line: " + line.toStdString();
    return;
  }
  port_ = match.captured(1).toInt();
  control_port_ = match.captured(2).toInt();
}

RefServer::~RefServer() {
  // A server that has already ended, or never started, needs no stopping. Otherwise it gets a
  // polite request first and is killed only after kStopMs.
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(kStopMs)) {
    process_.kill();
    process_.waitForFinished(kStopMs);
  }
}

std::string RefServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string RefServer::Control(const std::string& path, const std::string& json) {
  if (control_port_ <= 0) return {};
  return Exchange(control_port_, "POST " + path +
                                     " HTTP/1.0\r\nContent-Type: application/json\r\n"
                                     "Content-Length: " +
                                     std::to_string(json.size()) + "\r\n\r\n" + json);
}

bool RefServer::SetFault(const std::string& mode, const std::string& paths, double delay) {
  // mode is put in quotes but paths goes in as raw JSON, so null and a list both work.
  // SetFault("slow") sends {"mode": "slow", "paths": null, "delay": 2.000000}.
  const std::string body = R"({"mode": ")" + mode + R"(", "paths": )" + paths + R"(, "delay": )" +
                           std::to_string(delay) + "}";
  return Control("/fault", body).find("\"ok\"") != std::string::npos;
}

std::vector<QJsonObject> RefServer::Requests() const {
  std::vector<QJsonObject> requests;
  // The log is read afresh on each call, one JSON object per line. The newline at its end yields
  // an empty last piece, which is skipped; a line that does not parse becomes an empty object and
  // still counts.
  const QStringList lines = QString::fromStdString(FileContents(log_path_)).split('\n');
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    requests.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
  }
  return requests;
}

std::vector<QJsonObject> RefServer::Requests(const std::string& path) const {
  std::vector<QJsonObject> matching;
  for (const QJsonObject& request : Requests())
    if (request["path"].toString().toStdString() == path) matching.push_back(request);
  return matching;
}

std::vector<std::string> RefServer::Fields(const QJsonObject& request, const std::string& name) {
  std::vector<std::string> values;
  // Fields are [name, value] pairs rather than an object, so repeated names survive:
  // [["h[]","a"],["h[]","b"]] gives "a", "b" for "h[]".
  for (const QJsonValue& field : request["fields"].toArray()) {
    const QJsonArray pair = field.toArray();
    if (pair.size() == 2 && pair[0].toString().toStdString() == name)
      values.push_back(pair[1].toString().toStdString());
  }
  return values;
}

}  // namespace zul::test
