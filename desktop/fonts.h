#pragma once

#include <QFont>

namespace zul {

// The window font of the main window, the log view and the dialogs: "新細明體" at 9 points,
// resolved to an installed family that has the Traditional Chinese glyphs. fontconfig usually
// has no alias for that family, so when it does not land on a Chinese font the choice falls to
// WenQuanYi Micro Hei and then to any family covering Traditional Chinese. The family is chosen
// once per process; GUI thread only, with a QGuiApplication.
QFont WindowFont();

// The font the design gives as MS Sans Serif or Arial: the system's sans-serif at that size.
QFont SansFont(int pointSize);

}  // namespace zul
