/*
 * Drives the HTTP client against a small server on the loopback address and checks both the bytes
 * it sends and the completions it reports. CaptureServer runs on the test's own event loop through
 * socket notifiers, so requests are served only while a test waits. Start launches a request,
 * Recorder stores what OnRequestDone delivers, and WaitFor runs the loop until enough completions
 * are in. Tests that expect silence, or no second completion, deliver the queued events first and
 * then count.
 */
#include "platform/http_client.h"

#include "tests/support/queued_events.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zul {
namespace {

// An upper bound for a failing test; a wait returns as soon as its condition holds.
constexpr int kWaitCapMs = 15000;

// A listening TCP socket on 127.0.0.1 with a port of the system's choice.
int ListenOnLoopback(uint16_t& port) {
  // Non-blocking, so that the accept loop of CaptureServer ends with an error when no connection
  // is left instead of stopping the event loop.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0) << std::strerror(errno);
  EXPECT_EQ(listen(fd, 16), 0);
  // The bind used port 0, which lets the system choose; the chosen port has to be read back.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

// A server on 127.0.0.1 that records each raw request head and answers with a canned reply,
// or holds the connection open without a word until told to answer.
class CaptureServer {
 public:
  explicit CaptureServer(QByteArray reply = "HTTP/1.0 200 OK\r\n\r\nhello")
      : reply_(reply), fd_(ListenOnLoopback(port_)), notifier_(fd_, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Accept(); });
  }
  ~CaptureServer() {
    // The notifier must stop watching the descriptor before it is closed.
    notifier_.setEnabled(false);
    close(fd_);
  }

  uint16_t Port() const { return port_; }
  std::string Url(const std::string& path = "/ip.php") const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }
  // Holds back replies to requests that are complete from now on. AnswerAll releases the held ones
  // but leaves this setting on.
  void Hang() { hang_ = true; }
  // Answers every held connection at once.
  void AnswerAll() {
    for (const QPointer<TConnection>& connection : held_) {
      // The pointer is null if the connection object has been deleted in the meantime.
      if (connection) Answer(connection);
    }
    held_.clear();
  }

  std::vector<QByteArray> requests;
  std::vector<std::string> peers;  // the address each request came from

 private:
  // One accepted connection; after the answer, which may take many writes, it closes.
  struct TConnection : QObject {
    TConnection(int socket, QObject* parent)
        : QObject(parent),
          fd(socket),
          reader(socket, QSocketNotifier::Read),
          writer(socket, QSocketNotifier::Write) {
      // A socket is writable nearly all the time, so an enabled write notifier with nothing to
      // send would fire without end. Send turns it on.
      writer.setEnabled(false);
      QObject::connect(&writer, &QSocketNotifier::activated, this, &TConnection::Write);
    }
    ~TConnection() override {
      reader.setEnabled(false);
      writer.setEnabled(false);
      close(fd);
    }
    void Close() {
      // Deletion waits for the event loop, so both notifiers are silenced now to keep further
      // events from reaching a closing connection.
      reader.setEnabled(false);
      writer.setEnabled(false);
      deleteLater();  // this may run inside a notifier's own signal
    }
    void Send(const QByteArray& data) {
      out = data;
      writer.setEnabled(true);
    }
    // Sends what the socket takes and waits for the next activation for the rest. Closing after
    // the last byte is what ends a reply without Content-Length. MSG_NOSIGNAL turns a client that
    // has gone into an error result, where SIGPIPE would end the test program.
    void Write() {
      const ssize_t n = send(fd, out.constData(), out.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EAGAIN) return;
      if (n > 0) out.remove(0, n);
      if (n <= 0 || out.isEmpty()) Close();
    }
    int fd;
    QSocketNotifier reader;
    QSocketNotifier writer;
    QByteArray head;
    QByteArray out;
  };

  // Takes every waiting connection, since one activation may stand for several. The size is set
  // again for each round because accept4 overwrites it.
  void Accept() {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    for (int fd; (fd = accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &size,
                               SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;
         size = sizeof peer) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
      // Owned by owner_, so connections still open go with the server. The connection is also the
      // context of the handler below, which is therefore disconnected when it is deleted.
      auto* connection = new TConnection(fd, &owner_);
      QObject::connect(
          &connection->reader, &QSocketNotifier::activated, connection,
          [this, connection, address = std::string(text)] { Read(connection, address); });
    }
  }
  // Collects input until the blank line that ends a head. Searching the whole head each time finds
  // that line even when it arrives split, for example "\r\n" in one read and "\r\n" in the next.
  void Read(TConnection* connection, const std::string& address) {
    char buffer[4096];
    const ssize_t n = recv(connection->fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      connection->Close();
      return;
    }
    QByteArray& head = connection->head;
    head.append(buffer, n);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) return;
    requests.push_back(head.left(end + 4));
    peers.push_back(address);
    // One request per connection: nothing more is read, so a client that hangs up while its
    // connection is held goes unnoticed until the reply is sent.
    connection->reader.setEnabled(false);
    if (hang_) {
      held_.emplace_back(connection);
    } else {
      Answer(connection);
    }
  }
  void Answer(TConnection* connection) { connection->Send(reply_); }

  QByteArray reply_;
  // Must be declared before fd_: ListenOnLoopback fills it while fd_ is initialized, and in the
  // other order the 0 here would overwrite the port.
  uint16_t port_ = 0;
  int fd_;
  QSocketNotifier notifier_;
  QObject owner_;  // of the connections
  bool hang_ = false;
  std::vector<QPointer<TConnection>> held_;
};

// Records every completion of one client; the body is taken from the receive stream in the
// handler, as the program's handlers do.
struct Recorder {
  // One completion as seen from inside the handler, including whether the client already called
  // itself idle there.
  struct Done {
    uint16_t error;
    std::string body;
    int status;
    bool idleInHandler;
  };
  std::vector<Done> done;

  // The handler keeps a pointer to this recorder, which must therefore be alive whenever the
  // client can still complete. Attaching replaces any earlier handler.
  void Attach(THttpClient& client) {
    client.OnRequestDone = [this](THttpClient* sender, THttpRequest, uint16_t error) {
      // A missing stream is recorded as an empty body, so the two look the same to the tests.
      std::string body = sender->RcvdStream ? *sender->RcvdStream : std::string();
      sender->RcvdStream.reset();
      done.push_back({error, body, sender->StatusCode(), sender->IsIdle()});
    };
  }
  bool WaitFor(std::size_t count) {
    return QTest::qWaitFor([&] { return done.size() >= count; }, kWaitCapMs);
  }
};

std::unique_ptr<THttpClient> NewClient(const std::string& url, Recorder& recorder) {
  std::unique_ptr<THttpClient> client = CreateHttpClient();
  client->URL = url;
  client->Agent = "Zul v2.1.4";
  recorder.Attach(*client);
  return client;
}

// Starts the request with a fresh receive stream and checks that nothing is delivered inside
// the call.
void Start(THttpClient& client, const Recorder& recorder) {
  // Compared after the call: even a start that fails at once has to report later, through the
  // event loop.
  const std::size_t before = recorder.done.size();
  client.RcvdStream = std::make_unique<std::string>();
  client.GetASync();
  EXPECT_FALSE(client.IsIdle());
  EXPECT_EQ(recorder.done.size(), before) << "completion delivered inside GetASync";
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
  // Keeps the pointer and not a copy of the name, so the text must outlive the object; a literal
  // does.
  ScopedEnv(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name); }
  const char* name;
};

constexpr const char* kAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

TEST(HttpClientTest, SendsExactlyTheRequestLineAndHeadersDirect) {
  // A proxy from the environment must not take over a direct request.
  const ScopedEnv proxy("http_proxy", "http://127.0.0.1:1");
  for (bool noCache : {true, false}) {
    CaptureServer server;
    Recorder recorder;
    auto client = NewClient(server.Url("/ip.php?a=1"), recorder);
    client->NoCache = noCache;
    Start(*client, recorder);
    ASSERT_TRUE(recorder.WaitFor(1));
    ASSERT_EQ(server.requests.size(), 1u);
    // Compared as one text, so the order, spelling and number of headers all count, not just their
    // presence.
    const std::string expected =
        "GET /ip.php?a=1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n" +
        kAccept + "\r\nUser-Agent: Zul v2.1.4\r\n" + (noCache ? "Pragma: no-cache\r\n" : "") +
        "\r\n";
    EXPECT_EQ(server.requests[0].toStdString(), expected) << "NoCache " << noCache;
    EXPECT_EQ(recorder.done[0].error, 0);
    EXPECT_EQ(recorder.done[0].body, "hello");
    EXPECT_EQ(recorder.done[0].status, 200);
    EXPECT_TRUE(recorder.done[0].idleInHandler);
  }
}

TEST(HttpClientTest, ThroughAProxySendsTheWholeUrlAndCredentialsFirstTime) {
  CaptureServer proxy;
  Recorder recorder;
  auto client = NewClient("http://127.0.0.1:8245/zulupdate.php?request=x", recorder);
  client->Proxy = "127.0.0.1";
  client->ProxyPort = std::to_string(proxy.Port());
  client->ProxyUsername = "user";
  // The colon in the password stays as it is: the header below is the Base64 form of "user:p:ss",
  // which a reader splits at the first colon.
  client->ProxyPassword = "p:ss";
  client->NoCache = true;
  Start(*client, recorder);
  ASSERT_TRUE(recorder.WaitFor(1));
  // A single request that already carries the credentials, with no 407 reply needed to draw them
  // out.
  ASSERT_EQ(proxy.requests.size(), 1u);
  const std::string expected = std::string(
                                   "GET http://127.0.0.1:8245/zulupdate.php?request=x HTTP/1.0\r\n"
                                   "Host: 127.0.0.1:8245\r\n"
                                   "Proxy-Authorization: Basic dXNlcjpwOnNz\r\n") +
                               kAccept + "\r\nUser-Agent: Zul v2.1.4\r\nPragma: no-cache\r\n\r\n";
  EXPECT_EQ(proxy.requests[0].toStdString(), expected);
  EXPECT_EQ(recorder.done[0].error, 0);
}

TEST(HttpClientTest, ProxyWithoutUserNameSendsNoCredentials) {
  CaptureServer proxy;
  Recorder recorder;
  auto client = NewClient("http://127.0.0.1:8245/ip.php", recorder);
  client->Proxy = "127.0.0.1";
  client->ProxyPort = std::to_string(proxy.Port());
  // Without a user name the password must not be sent in any form.
  client->ProxyPassword = "unused";
  Start(*client, recorder);
  ASSERT_TRUE(recorder.WaitFor(1));
  ASSERT_EQ(proxy.requests.size(), 1u);
  const std::string expected =
      std::string("GET http://127.0.0.1:8245/ip.php HTTP/1.0\r\nHost: 127.0.0.1:8245\r\n") +
      kAccept + "\r\nUser-Agent: Zul v2.1.4\r\n\r\n";
  EXPECT_EQ(proxy.requests[0].toStdString(), expected);
}

TEST(HttpClientTest, BindsToTheLocalAddress) {
  CaptureServer server;
  Recorder recorder;
  auto client = NewClient(server.Url(), recorder);
  client->LocalAddr = "127.0.0.1";
  Start(*client, recorder);
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_EQ(recorder.done[0].error, 0);
  ASSERT_EQ(server.peers.size(), 1u);
  EXPECT_EQ(server.peers[0], "127.0.0.1");

  // An address this computer does not have cannot be bound: nothing leaves.
  client->URL = server.Url();
  // From a range reserved for documentation, so no computer should own it. The bind fails, and the
  // server's request count stays at 1.
  client->LocalAddr = "192.0.2.1";
  Start(*client, recorder);
  ASSERT_TRUE(recorder.WaitFor(2));
  EXPECT_EQ(recorder.done[1].error, http_error::kConnectFailed);
  EXPECT_EQ(server.requests.size(), 1u);
}

TEST(HttpClientTest, AnErrorStatusIsACompletedExchange) {
  // The body is 9 bytes with its line end, matching Content-Length. The exchange itself succeeded,
  // so error is 0 and the 404 is found in the status alone.
  CaptureServer server("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nno such\r\n");
  Recorder recorder;
  auto client = NewClient(server.Url(), recorder);
  Start(*client, recorder);
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_EQ(recorder.done[0].error, 0);
  EXPECT_EQ(recorder.done[0].status, 404);
  EXPECT_EQ(recorder.done[0].body, "no such\r\n");
}

TEST(HttpClientTest, FailuresArriveOnceAndLater) {
  uint16_t closedPort = 0;
  // Opened and closed at once to get a port on which nobody listens, so connecting is refused.
  close(ListenOnLoopback(closedPort));
  CaptureServer server;
  const std::string port = std::to_string(server.Port());
  // The first case fails at connecting; the others are refused before any connection, for an empty
  // address, an unsupported or missing scheme, or a proxy port that is not a number. All report
  // through the same handler, with status 0.
  const struct {
    std::string url;
    std::string proxyPort;
    uint16_t error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/ip.php", "",
       http_error::kConnectFailed},
      {"", "", http_error::kStartFailed},
      {"file:///nonexistent/zul", "", http_error::kStartFailed},
      {"ftp://127.0.0.1:" + port + "/", "", http_error::kStartFailed},
      {"127.0.0.1:" + port + "/ip.php", "", http_error::kStartFailed},  // no scheme
      {"http://127.0.0.1:" + port + "/ip.php", "80x", http_error::kStartFailed},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    auto client = NewClient(c.url, recorder);
    if (!c.proxyPort.empty()) {
      client->Proxy = "127.0.0.1";
      client->ProxyPort = c.proxyPort;
    }
    Start(*client, recorder);
    ASSERT_TRUE(recorder.WaitFor(1)) << c.url;
    ASSERT_TRUE(test::DeliverQueuedEvents());  // a second completion would have come by now
    ASSERT_EQ(recorder.done.size(), 1u) << c.url;
    EXPECT_EQ(recorder.done[0].error, c.error) << c.url;
    EXPECT_EQ(recorder.done[0].status, 0) << c.url;
    EXPECT_TRUE(client->IsIdle());
  }
  // Several cases name this running server's port, so an empty list shows that those requests were
  // refused and not sent.
  EXPECT_TRUE(server.requests.empty());
}

TEST(HttpClientTest, AServerThatNeverAnswersTimesOut) {
  CaptureServer server;
  server.Hang();
  Recorder recorder;
  auto client = NewClient(server.Url(), recorder);
  // The server accepts and reads the request, so connecting succeeds and it is the second, shorter
  // limit that runs out.
  client->SetTimeouts(5000, 300);
  Start(*client, recorder);
  ASSERT_TRUE(recorder.WaitFor(1));
  ASSERT_TRUE(test::DeliverQueuedEvents());
  ASSERT_EQ(recorder.done.size(), 1u);
  EXPECT_EQ(recorder.done[0].error, http_error::kTimedOut);
  EXPECT_EQ(server.requests.size(), 1u);
}

TEST(HttpClientTest, ABodyOverTheCapFails) {
  // The cap is inclusive: with 4096, a body of 4096 bytes passes and one of 4097 fails.
  const struct {
    std::size_t cap;  // 0: the client's default
    std::size_t size;
    uint16_t error;
  } cases[] = {
      {0, THttpClient::kMaxBodyBytes + 1, http_error::kBodyTooLarge},
      {4096, 4097, http_error::kBodyTooLarge},
      {4096, 4096, 0},
  };
  for (const auto& c : cases) {
    const QByteArray body(static_cast<qsizetype>(c.size), 'x');
    // With a length the excess can be known from the header; without one it shows only as the
    // bytes arrive. Both must end in the same error and an empty body.
    for (bool withLength : {false, true}) {
      const QByteArray length =
          withLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : "";
      CaptureServer server("HTTP/1.0 200 OK\r\n" + length + "\r\n" + body);
      Recorder recorder;
      auto client = NewClient(server.Url(), recorder);
      if (c.cap != 0) client->SetMaxBodyBytes(c.cap);
      Start(*client, recorder);
      ASSERT_TRUE(recorder.WaitFor(1));
      EXPECT_EQ(recorder.done[0].error, c.error) << c.size << " Content-Length " << withLength;
      EXPECT_EQ(recorder.done[0].body.size(), c.error == 0 ? c.size : 0u) << c.size;
    }
  }
}

TEST(HttpClientTest, AbortedExchangesReportNothing) {
  // Two exchanges answered at the same moment: the handler of whichever comes first aborts the
  // other, which by then is either still running or finished with its completion queued.
  CaptureServer server;
  server.Hang();
  Recorder first, second;
  auto a = NewClient(server.Url("/a"), first);
  auto b = NewClient(server.Url("/b"), second);
  std::vector<char> order;
  // Replaces the recorder's handler, so first and second stay empty and serve only for the checks
  // in Start.
  a->OnRequestDone = [&](THttpClient*, THttpRequest, uint16_t) {
    order.push_back('a');
    b->Abort();
    EXPECT_TRUE(b->IsIdle());
  };
  b->OnRequestDone = [&](THttpClient*, THttpRequest, uint16_t) {
    order.push_back('b');
    a->Abort();
  };
  Start(*a, first);
  Start(*b, second);
  // Both requests must have reached the server before it answers, or there would be no second
  // exchange to abort.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, kWaitCapMs));
  server.AnswerAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !order.empty(); }, kWaitCapMs));

  // A third, later exchange on the aborted client gives its own single event.
  Recorder third;
  THttpClient& survivor = order[0] == 'a' ? *b : *a;
  // From here on a late completion of the aborted exchange would land in third and raise its count
  // above 1.
  third.Attach(survivor);
  CaptureServer answering;
  survivor.URL = answering.Url();
  Start(survivor, third);
  ASSERT_TRUE(third.WaitFor(1));
  EXPECT_EQ(order.size(), 1u);
  EXPECT_EQ(third.done.size(), 1u);
  EXPECT_EQ(third.done[0].error, 0);

  // Abort on an idle client, and on a running one, leaves it idle and silent.
  server.Hang();
  survivor.URL = server.Url("/c");
  Start(survivor, third);
  survivor.Abort();
  EXPECT_TRUE(survivor.IsIdle());
  survivor.Abort();
  ASSERT_TRUE(test::DeliverQueuedEvents());
  EXPECT_EQ(third.done.size(), 1u);
}

TEST(HttpClientTest, TheHandlerMayDestroyTheClientOrStartAgain) {
  CaptureServer server;
  std::unique_ptr<THttpClient> client = CreateHttpClient();
  client->URL = server.Url();
  int calls = 0;
  // The first completion starts a new request from inside the handler, and the second destroys the
  // client there, so two calls and two requests are expected.
  client->OnRequestDone = [&](THttpClient* sender, THttpRequest, uint16_t error) {
    EXPECT_EQ(error, 0);
    ++calls;
    if (calls == 1) {
      sender->URL = server.Url();
      sender->RcvdStream = std::make_unique<std::string>();
      sender->GetASync();
    } else {
      // Has to be the handler's last act: the function object belongs to the client and may go
      // with it, along with its captures.
      client.reset();
    }
  };
  client->RcvdStream = std::make_unique<std::string>();
  client->GetASync();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client == nullptr; }, kWaitCapMs));
  ASSERT_TRUE(test::DeliverQueuedEvents());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(server.requests.size(), 2u);
}

TEST(HttpClientTest, DestroyingABusyClientCancelsItsCompletion) {
  CaptureServer server;
  Recorder recorder;
  server.Hang();
  auto client = NewClient(server.Url(), recorder);
  Start(*client, recorder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, kWaitCapMs));
  client.reset();
  // The held reply is sent to a client that no longer exists; nothing may reach the recorder.
  server.AnswerAll();
  ASSERT_TRUE(test::DeliverQueuedEvents());
  EXPECT_TRUE(recorder.done.empty());

  client = NewClient("", recorder);
  Start(*client, recorder);  // a failed start is queued, then dropped with the client
  client.reset();
  ASSERT_TRUE(test::DeliverQueuedEvents());
  EXPECT_TRUE(recorder.done.empty());
}

}  // namespace
}  // namespace zul
