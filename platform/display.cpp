#include "platform/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace zul {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A Unix socket at the address takes a connection; abstract names start with '\0'.
bool Answers(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.data(), name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0;
  close(fd);
  return connected;
}

// Every entry of a platform list ("xcb", "wayland;xcb", "offscreen:fontengine=freetype") that
// needs a display server; true also for an empty list, which leaves the choice to Qt.
bool NeedsDisplayServer(const std::string& platforms) {
  size_t start = 0;
  do {
    const size_t end = platforms.find(';', start);
    const std::string entry = platforms.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    if (!name.empty() && name != "xcb" && name.rfind("wayland", 0) != 0) return false;
    start = end == std::string::npos ? end : end + 1;
  } while (start != std::string::npos);
  return true;
}

bool WaylandAnswers(const TDisplayEnvironment& environment) {
  const std::string& name = environment.waylandDisplay;
  if (name.empty()) return false;
  if (name.front() == '/') return Answers(name);
  return !environment.runtimeDir.empty() && Answers(environment.runtimeDir + "/" + name);
}

// DISPLAY is [host]:number[.screen]; a local display (no host, or "unix") listens on
// X<number> in the socket folder, under an abstract name as well as a file.
bool XAnswers(const TDisplayEnvironment& environment) {
  const std::string& display = environment.display;
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return true;
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const std::string socket = environment.x11SocketDir + "/X" + number;
  return Answers(std::string(1, '\0') + socket) || Answers(socket);
}

}  // namespace

TDisplayEnvironment TDisplayEnvironment::FromProcess() {
  TDisplayEnvironment environment;
  environment.qpaPlatform = Variable("QT_QPA_PLATFORM");
  environment.display = Variable("DISPLAY");
  environment.waylandDisplay = Variable("WAYLAND_DISPLAY");
  environment.runtimeDir = Variable("XDG_RUNTIME_DIR");
  return environment;
}

bool WindowSystemAvailable(const TDisplayEnvironment& environment) {
  if (!NeedsDisplayServer(environment.qpaPlatform)) return true;
  return WaylandAnswers(environment) || XAnswers(environment);
}

bool DisplayAvailable(const TDisplayEnvironment& environment) {
  // Qt takes the first platform of the list that loads, and these two always do.
  const std::string& platforms = environment.qpaPlatform;
  const std::string first = platforms.substr(0, platforms.find_first_of(";:"));
  if (first == "offscreen" || first == "minimal") return false;
  return WindowSystemAvailable(environment);
}

}  // namespace zul
