#pragma once

#include <string>

namespace zul {

// Where the desktop program would show its window, as the environment names it.
struct TDisplayEnvironment {
  std::string qpaPlatform;     // QT_QPA_PLATFORM
  std::string display;         // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string runtimeDir;      // XDG_RUNTIME_DIR, where a relative WAYLAND_DISPLAY lives
  std::string x11SocketDir = "/tmp/.X11-unix";

  static TDisplayEnvironment FromProcess();
};

// Whether Qt has a window system to open windows on, found out without Qt, which ends the
// process when it cannot connect. A Qt platform chosen in QT_QPA_PLATFORM that needs no display
// server (offscreen, vnc, eglfs...) counts as one. A Wayland or a local X display counts when
// its socket takes a connection, so a display left behind in the environment of a terminal (an
// ended session, an ssh login) does not. An X display on another host, or given as a socket
// path, is taken as given.
bool WindowSystemAvailable(
    const TDisplayEnvironment& environment = TDisplayEnvironment::FromProcess());

// A display that a person looks at, to show a message box on: a window system as above, and
// not one where Qt draws for nobody (QT_QPA_PLATFORM "offscreen" or "minimal").
bool DisplayAvailable(const TDisplayEnvironment& environment = TDisplayEnvironment::FromProcess());

}  // namespace zul
