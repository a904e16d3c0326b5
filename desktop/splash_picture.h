#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

namespace zul {

// The blue of the splash screen's bottom band, which its check box takes as its own colour so
// that the box sits on the picture without a seam (RGB 0, 45, 102).
inline const QColor kSplashBandColour(0, 45, 102);

// The splash picture, 400 x 206: the program's name and version on a blue banner whose bottom
// band is left plain for the check box and the notice.
QPixmap PaintSplashPicture();

// The program's globe mark on a transparent background, for the about box's logo.
QPixmap PaintLogoMark(const QSize& size);

}  // namespace zul
