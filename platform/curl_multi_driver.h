#pragma once

// Private to platform/*.cpp: exposes curl types.

#include <curl/curl.h>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace zul {

// Runs libcurl transfers on the Qt event loop of one thread: one multi handle, a read and a
// write socket notifier per socket that curl watches, and one single-shot timer for curl's
// time-out. Clients share the driver of their thread through ForThisThread(); it lives as long
// as one of them holds it.
//
// Done callbacks run from inside the driver's own notifier and timer slots. They must not call
// into user code, remove other transfers or release the driver; they only record the outcome
// and queue its delivery.
class CurlMultiDriver : public QObject {
  Q_OBJECT
 public:
  using DoneCallback = std::function<void(CURLcode result)>;

  static std::shared_ptr<CurlMultiDriver> ForThisThread();

  CurlMultiDriver();
  ~CurlMultiDriver() override;
  CurlMultiDriver(const CurlMultiDriver&) = delete;
  CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;

  // Starts a prepared easy handle; false when curl refuses it. The transfer begins on the next
  // turn of the event loop, never inside this call.
  bool Add(CURL* easy, DoneCallback done);
  // Ends a transfer that has not finished yet, without calling its done callback.
  void Remove(CURL* easy);

 private:
  struct SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };

  static int OnSocket(CURL* easy, curl_socket_t fd, int what, void* self, void* socketData);
  static int OnTimer(CURLM* multi, long timeoutMs, void* self);

  void WatchSocket(curl_socket_t fd, int what);
  void ForgetSocket(curl_socket_t fd);
  void Act(curl_socket_t fd, int events);
  void CollectFinished();

  CURLM* multi_ = nullptr;
  QTimer timer_;
  std::map<curl_socket_t, SocketWatch> sockets_;
  std::map<CURL*, DoneCallback> transfers_;
};

}  // namespace zul
