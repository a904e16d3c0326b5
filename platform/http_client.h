#pragma once

#include "platform/secret_memory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zul {

enum class THttpRequest { httpGET };

// The accept text that every client of the program starts with.
inline constexpr const char* kDefaultAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// An asynchronous HTTP/1.0 GET client with proxy support.
//
// Contract, relied on by every caller:
//  - every GetASync() ends with exactly one OnRequestDone, also when the lookup, the connection
//    or the start itself fails; the event always arrives later through the event loop of the
//    thread that owns the client, never from inside GetASync();
//  - error 0 means that a response arrived, whatever its HTTP status; the body is then in
//    RcvdStream. Any other value is a transport failure. The client never reports 666 or 667,
//    which the program raises itself through RaiseRequestDone();
//  - the handler may free RcvdStream and may destroy the client;
//  - Abort() ends the exchange at once and cancels a completion that was queued but not yet
//    delivered; on an idle client it closes any open connection;
//  - GetASync() on a client that is not idle ends the running exchange as Abort() does (no
//    event for it) and starts the new one;
//  - IsIdle() is false from GetASync() until just before OnRequestDone runs;
//  - URL and ProxyPassword may carry a password: GetASync() may wipe them once the transport
//    holds its own copies, and they are wiped before OnRequestDone runs, so the caller sets
//    both before each request.
// Every request has a connect time-out, a total time-out and a cap on the body size, so a
// server that accepts and never answers cannot keep a client busy for ever, nor fill its memory.
// A body above the cap fails with kBodyTooLarge and delivers nothing.
//
// URLs are http:// or https://; https:// checks the server's certificate and name against the
// system's CA store (or the file that CaFileOverride names) and fails when they do not verify.
class THttpClient {
 public:
  using DoneHandler = std::function<void(THttpClient* sender, THttpRequest kind, uint16_t error)>;

  virtual ~THttpClient() = default;

  std::string URL;
  std::string Proxy;  // empty: direct connection
  std::string ProxyPort;
  std::string ProxyUsername;  // empty: no proxy authentication
  std::string ProxyPassword;
  std::string LocalAddr = "0.0.0.0";  // local address the connection is bound to
  std::string Agent;
  std::string Accept = kDefaultAccept;
  bool NoCache = false;
  int Tag = 0;

  // The receive stream: attached by the caller before each request, freed by the handler.
  std::unique_ptr<std::string> RcvdStream;
  DoneHandler OnRequestDone;

  // HTTP status of the last completed exchange, 0 when none.
  int StatusCode() const { return status_code_; }

  // The transport is ready for a new request.
  virtual bool IsIdle() const = 0;
  // Busy as the program counts it: a request runs or a receive stream is still attached.
  bool IsBusy() const { return !IsIdle() || RcvdStream != nullptr; }

  virtual void GetASync() = 0;
  virtual void Abort() = 0;

  // Connect and total time-outs of the following requests, in milliseconds (both positive).
  void SetTimeouts(int connectMs, int totalMs) {
    connect_timeout_ms_ = connectMs;
    total_timeout_ms_ = totalMs;
  }
  // The largest body the following requests accept, in bytes.
  void SetMaxBodyBytes(std::size_t bytes) { max_body_bytes_ = bytes; }

  // Raises OnRequestDone now, from inside the caller; the program uses it for its own refusals.
  // The handler is called through a copy: it may reassign OnRequestDone or destroy the client.
  void RaiseRequestDone(uint16_t error) {
    WipeText(URL);
    WipeText(ProxyPassword);
    if (!OnRequestDone) return;
    DoneHandler handler = OnRequestDone;
    handler(this, THttpRequest::httpGET, error);
  }

  static constexpr int kDefaultConnectTimeoutMs = 30000;
  static constexpr int kDefaultTotalTimeoutMs = 60000;
  static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

 protected:
  int status_code_ = 0;
  int connect_timeout_ms_ = kDefaultConnectTimeoutMs;
  int total_timeout_ms_ = kDefaultTotalTimeoutMs;
  std::size_t max_body_bytes_ = kMaxBodyBytes;
};

// Transport error values reported by the client (all non-zero, none of them 666 or 667).
namespace http_error {
inline constexpr uint16_t kStartFailed = 1;
inline constexpr uint16_t kTimedOut = 2;
inline constexpr uint16_t kBodyTooLarge = 3;
inline constexpr uint16_t kConnectFailed = 4;
inline constexpr uint16_t kLookupFailed = 5;
inline constexpr uint16_t kOther = 9;
}  // namespace http_error

// Creates the program's HTTP client (libcurl). Tests may install another factory.
std::unique_ptr<THttpClient> CreateHttpClient();
using HttpClientFactory = std::function<std::unique_ptr<THttpClient>()>;
void SetHttpClientFactory(HttpClientFactory factory);  // empty: the real client again

}  // namespace zul
