#pragma once

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace zul {

// The identity of the running desktop program: a local socket that its main window listens on
// while it exists, named from the window class and caption, in the private runtime folder.
// Finding the window is a successful connect; sending writes the message with its two
// parameters and waits, bounded, for the answer, so a hung peer cannot hang the sender. Both
// ends check the peer's user id (see PeerAllowed and ListenerAccepts).

enum class WindowSearch {
  OwnDesktop,  // the runtime folder of this process only
  AllDesktops  // also every user's runtime folder, for a root process whose folder is not set
};

// The socket file name of a window class and caption (the runtime folder is not included).
std::string WindowSocketName(const std::string& windowClass, const std::string& caption);

// The socket paths a search looks at, in order; a path need not exist.
std::vector<std::string> WindowSocketPaths(const std::string& windowClass,
                                           const std::string& caption, WindowSearch where);

// How long a find waits for the connect, and a send for each step of its exchange: long enough
// for a busy window to answer, short enough that a hung one cannot stall the sender (the
// service's stop notice, the second instance) for long. Settable from any thread.
inline constexpr std::chrono::milliseconds kDefaultWindowSendLimit{3000};
std::chrono::milliseconds WindowSendLimit();
void SetWindowSendLimit(std::chrono::milliseconds limit);

// A window of this class and caption answers.
bool FindZulWindow(const std::string& windowClass, const std::string& caption,
                   WindowSearch where = WindowSearch::OwnDesktop);

// Sends the message to every window the search finds and waits for each answer. False when
// no window answered; *result gets the answer of the last one that did. Safe on any thread.
bool SendZulMessage(const std::string& windowClass, const std::string& caption, uint32_t message,
                    intptr_t wParam, intptr_t lParam, intptr_t* result = nullptr,
                    WindowSearch where = WindowSearch::OwnDesktop);

// The sender's peer rule: the same user, or root on either side (the service, as root, reaches
// every user's window).
bool PeerAllowed(uid_t peer, uid_t self);

// The listener's peer rule: only its own user or root may send, also to a window run by root.
bool ListenerAccepts(uid_t peer, uid_t self);

// A runtime folder is usable when it is a real folder of the owner with no rights for others.
bool RuntimeDirIsPrivate(const std::string& path, uid_t owner);

// The listening end, owned by the main window. The handler runs on the thread of the event loop,
// one message at a time; its result goes back to the sender.
class TWindowListener : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<intptr_t(uint32_t message, intptr_t wParam, intptr_t lParam)>;

  TWindowListener(const std::string& windowClass, const std::string& caption, Handler handler,
                  QObject* parent = nullptr);
  ~TWindowListener() override;  // stops listening and removes the socket file

  // Creates the runtime folder (0700) when missing and listens. A stale socket file is removed
  // first; false with a one-line error when the folder is not private or a window already
  // answers on the socket.
  bool Listen(std::string& error);
  bool IsListening() const;
  const std::string& SocketPath() const { return path_; }

 private:
  void Accept();
  void Serve(QLocalSocket* socket);

  std::string path_;
  Handler handler_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace zul
