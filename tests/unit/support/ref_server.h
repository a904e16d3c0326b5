#pragma once

#include <QJsonObject>
#include <QProcess>

#include <string>
#include <vector>

namespace zul::test {

// The reference update server (tools/refserver/zul_refserver.py) on 127.0.0.1, on ports it
// picks itself, for the length of one test. Its request log goes to a file in folder. Create it
// in a fixture's SetUp and check Started(); the destructor stops it.
class RefServer {
 public:
  // accountsFile: an accounts document; empty for the demo account (demo@example.com, "demo",
  // hosts office,pc1|office,pc2|#,nas|laptop|).
  explicit RefServer(const std::string& folder, const std::string& accountsFile = std::string());
  ~RefServer();
  RefServer(const RefServer&) = delete;
  RefServer& operator=(const RefServer&) = delete;

  bool Started() const { return port_ > 0; }
  const std::string& Error() const { return error_; }
  std::string Url() const;  // "http://127.0.0.1:PORT", the value for UpdateServer

  // The control API: POSTs the JSON body to path and returns the reply body ("" when the
  // control port does not answer).
  std::string Control(const std::string& path, const std::string& json);
  // A fault mode ("none", "refuse", "hang", "slow", "garbage", "short", "reset", "huge",
  // "redirect", "chunked"; tools/refserver/README.md), for the given paths
  // only when paths is a JSON list such as R"(["/list-hosts.php"])".
  bool SetFault(const std::string& mode, const std::string& paths = "null", double delay = 2.0);

  // The decoded requests logged so far, oldest first.
  std::vector<QJsonObject> Requests() const;
  // The requests for one path ("/ip.php", "/list-hosts.php", "/zulupdate.php").
  std::vector<QJsonObject> Requests(const std::string& path) const;
  // The values of a request's query fields with that name, in order ("h[]", "g[]").
  static std::vector<std::string> Fields(const QJsonObject& request, const std::string& name);

 private:
  QProcess process_;
  std::string log_path_;
  std::string error_;
  int port_ = 0;
  int control_port_ = 0;
};

}  // namespace zul::test
