/*
 * Plays requests without a network: GetASync stores a copy of the fields, Complete delivers the
 * outcome.
 */
#include "tests/unit/support/fake_http_client.h"

namespace zul::test {

void FakeHttpClient::GetASync() {
  sent.push_back(
      {URL, Proxy, ProxyPort, ProxyUsername, ProxyPassword, LocalAddr, Agent, Accept, NoCache});
  running_ = true;
}

void FakeHttpClient::Complete(const std::string& body, uint16_t error, int status) {
  // Cleared before the handler runs, so a request started from the handler stays marked as
  // running.
  running_ = false;
  if (error == 0 && body.size() > max_body_bytes_) error = http_error::kBodyTooLarge;
  status_code_ = status;
  if (RcvdStream && error == 0) *RcvdStream = body;
  RaiseRequestDone(error);
}

}  // namespace zul::test
