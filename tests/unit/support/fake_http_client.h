#pragma once

#include "platform/http_client.h"

#include <string>
#include <vector>

namespace zul::test {

// An HTTP client that records what it was asked to send and completes only when the test says
// so. Installed through SetHttpClientFactory, or created directly.
class FakeHttpClient : public THttpClient {
 public:
  bool IsIdle() const override { return !running_; }
  void GetASync() override;
  void Abort() override { running_ = false; }

  // Ends the running request: body into RcvdStream (when attached), then OnRequestDone. A body
  // above the client's cap fails with kBodyTooLarge, as the real client does.
  void Complete(const std::string& body, uint16_t error = 0, int status = 200);

  struct Sent {
    std::string URL, Proxy, ProxyPort, ProxyUsername, ProxyPassword, LocalAddr, Agent, Accept;
    bool NoCache = false;
  };
  std::vector<Sent> sent;
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace zul::test
