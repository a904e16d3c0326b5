#pragma once

#include <QIcon>

namespace zul {

// The program's own icon: a blue globe with a green badge holding an upward arrow (an address
// sent up to the name servers), painted at 16, 22, 24, 32, 48, 64, 128 and 256 pixels; the small
// sizes draw fewer, bolder grid lines so that they do not blur. desktop/icons/tovira-zul.svg is
// the same drawing for the desktop's icon theme. GUI thread only, with a QGuiApplication.
QIcon ProgramIcon();

// The glyph of the help button: a red question mark over an open book, 16 × 16 logical pixels at
// ratios 1 and 2, with a grey version for the disabled button.
QIcon HelpButtonIcon();

}  // namespace zul
