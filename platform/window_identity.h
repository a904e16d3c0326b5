#pragma once

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace zul::wire {
struct TRequest;
}

namespace zul {

// The identity of the running desktop program: a Unix-domain socket that its main window listens
// on while it exists, named from the window class and caption, in the private runtime folder.
// Finding the window is a successful connect; sending writes the message with its two
// parameters and waits, bounded, for the answer, so a hung peer cannot hang the sender.
//
// Whom a sender talks to: a runtime folder belongs to one user (the sender's own folder to the
// sender, a folder of /run/user/UID to UID). A window in it counts only when that user owns the
// folder (private, see RuntimeDirIsPrivate), the socket file and the listening process (the
// peer's credentials). The listener, for its part, takes messages only from its own user or
// root (ListenerAccepts).

enum class WindowSearch {
  OwnDesktop,  // the runtime folder of this process only
  AllDesktops  // also every user's runtime folder, for a root process whose folder is not set
};

// The socket file name of a window class and caption (the runtime folder is not included).
std::string WindowSocketName(const std::string& windowClass, const std::string& caption);

// One deadline for the whole exchange of a send (connect, request, answer), and how long a
// listener waits for a connection's request before it drops the connection: long enough for a
// busy window to answer, short enough that a hung or half-open peer cannot stall the other end
// for long. Settable from any thread.
inline constexpr std::chrono::milliseconds kDefaultWindowSendLimit{3000};
std::chrono::milliseconds WindowSendLimit();
void SetWindowSendLimit(std::chrono::milliseconds limit);

// The folder that holds every user's runtime folder for AllDesktops, /run/user. Set, the search
// looks there whoever runs and whatever ZUL_RUNTIME_DIR says, so tests need neither root nor the
// real /run; nullopt restores the program's own rule.
void SetUserRuntimeRoot(std::optional<std::string> folder);

// The folders a search looks in as they are now: the runtime folders, and for AllDesktops the
// folder that holds every user's, where a user's folder appears at login.
std::vector<std::string> WindowSearchFolders(WindowSearch where);

// A window of this class and caption takes connections. Never waits: a window whose listener
// takes no more connections counts as none, so the check can run on an event loop.
bool FindZulWindow(const std::string& windowClass, const std::string& caption,
                   WindowSearch where = WindowSearch::OwnDesktop);

// Sends the message to every window the search finds and waits for each answer, each exchange
// within the send limit. False when no window answered; *result gets the answer of the last one
// that did. Safe on any thread.
bool SendZulMessage(const std::string& windowClass, const std::string& caption, uint32_t message,
                    intptr_t wParam, intptr_t lParam, intptr_t* result = nullptr,
                    WindowSearch where = WindowSearch::OwnDesktop);

// The listener's peer rule: only its own user or root may send, also to a window run by root.
bool ListenerAccepts(uid_t peer, uid_t self);

// A runtime folder is usable when it is a real folder of the owner with no rights for others.
bool RuntimeDirIsPrivate(const std::string& path, uid_t owner);

// The listening end, owned by the main window. The handler runs on the thread of the event loop,
// one message at a time; its result goes back to the sender. A connection whose request is not
// complete within the send limit is dropped, so silent peers pin nothing. The handler may run
// nested event loops and may destroy the listener.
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
  bool IsListening() const { return fd_ >= 0; }
  const std::string& SocketPath() const { return path_; }

 private:
  class TConnection;
  bool Bind(std::string& error);
  void Accept();
  void Serve(TConnection* connection, wire::TRequest message);

  std::string path_;
  Handler handler_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zul
