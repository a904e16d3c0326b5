#pragma once

#include <QIcon>
#include <QPixmap>

namespace zul {

// The status images of the host rows, the log view and the tray, by index (engine/status_images.h
// names the ones the program shows). Each is a face of 16 × 16 logical pixels, painted by this
// program and kept in the application's pixmap cache. GUI thread only, with a QGuiApplication.
inline constexpr int kStatusImageCount = 19;

// The image at a device pixel ratio: 16 × 16 logical pixels carrying that ratio. An index
// outside 0 .. kStatusImageCount - 1 (such as "no image", -1) gives a null pixmap.
QPixmap StatusPixmap(int index, qreal devicePixelRatio);

// The image for ratios 1 and 2; a null icon for an index outside the table.
QIcon StatusIcon(int index);

}  // namespace zul
