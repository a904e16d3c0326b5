#include "platform/curl_multi_driver.h"

#include "platform/secret_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zul {

std::shared_ptr<CurlMultiDriver> CurlMultiDriver::ForThisThread() {
  thread_local std::weak_ptr<CurlMultiDriver> current;
  std::shared_ptr<CurlMultiDriver> driver = current.lock();
  if (!driver) {
    driver = std::make_shared<CurlMultiDriver>();
    current = driver;
  }
  return driver;
}

CurlMultiDriver::CurlMultiDriver() {
  static std::once_flag globalInit;
  // curl keeps copies of the request URL and the proxy password in its own blocks; they are
  // wiped when curl frees them.
  std::call_once(globalInit, [] {
    curl_global_init_mem(CURL_GLOBAL_DEFAULT, ::malloc, FreeWiped, ReallocWiped, ::strdup,
                         ::calloc);
  });
  timer_.setSingleShot(true);
  // curl's time-outs are deadlines; a coarse timer may fire them a twentieth of their length late.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
  multi_ = curl_multi_init();
  if (!multi_) return;
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::OnSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::OnTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlMultiDriver::~CurlMultiDriver() {
  if (!multi_) return;
  // Clients remove their handles before they let go of the driver; anything left is ended
  // here without callbacks into a half-destroyed object.
  for (const auto& [easy, done] : transfers_) curl_multi_remove_handle(multi_, easy);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, nullptr);
  curl_multi_cleanup(multi_);
}

bool CurlMultiDriver::Add(CURL* easy, DoneCallback done) {
  if (!multi_ || transfers_.count(easy)) return false;
  transfers_.emplace(easy, std::move(done));
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfers_.erase(easy);
    return false;
  }
  return true;
}

void CurlMultiDriver::Remove(CURL* easy) {
  if (transfers_.erase(easy)) curl_multi_remove_handle(multi_, easy);
}

int CurlMultiDriver::OnSocket(CURL*, curl_socket_t fd, int what, void* self, void*) {
  static_cast<CurlMultiDriver*>(self)->WatchSocket(fd, what);
  return 0;
}

int CurlMultiDriver::OnTimer(CURLM*, long timeoutMs, void* self) {
  // curl must not be called back from inside this callback; the timer runs it later, even
  // for a zero time-out.
  QTimer& timer = static_cast<CurlMultiDriver*>(self)->timer_;
  if (timeoutMs < 0) {
    timer.stop();
  } else {
    timer.start(static_cast<int>(timeoutMs));
  }
  return 0;
}

void CurlMultiDriver::WatchSocket(curl_socket_t fd, int what) {
  if (what == CURL_POLL_REMOVE) {
    ForgetSocket(fd);
    return;
  }
  SocketWatch& watch = sockets_[fd];
  if (!watch.read) {
    watch.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    watch.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(watch.read, &QSocketNotifier::activated, this,
            [this, fd] { Act(fd, CURL_CSELECT_IN); });
    connect(watch.write, &QSocketNotifier::activated, this,
            [this, fd] { Act(fd, CURL_CSELECT_OUT); });
  }
  // A write notifier left on for a connected, idle socket would fire without pause.
  watch.read->setEnabled((what & CURL_POLL_IN) != 0);
  watch.write->setEnabled((what & CURL_POLL_OUT) != 0);
}

void CurlMultiDriver::ForgetSocket(curl_socket_t fd) {
  auto it = sockets_.find(fd);
  if (it == sockets_.end()) return;
  // curl removes a socket from inside the notifier's own signal: disable now, delete later.
  for (QSocketNotifier* notifier : {it->second.read, it->second.write}) {
    notifier->setEnabled(false);
    notifier->deleteLater();
  }
  sockets_.erase(it);
}

void CurlMultiDriver::Act(curl_socket_t fd, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, fd, events, &running);
  CollectFinished();
}

void CurlMultiDriver::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    auto it = transfers_.find(easy);
    if (it == transfers_.end()) continue;
    DoneCallback done = std::move(it->second);
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    done(result);
  }
}

}  // namespace zul
