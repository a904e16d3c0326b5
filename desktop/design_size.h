#pragma once

class QWidget;

namespace zul {

// Fixes a form at its design size (the size its .ui file gives it), grown where the installed
// fonts need more room, so that no text is ever clipped. The form must have a layout.
void FixAtDesignSize(QWidget* form);

}  // namespace zul
