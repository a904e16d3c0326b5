#pragma once

// The captions of the tray menu PopupMenu2, byte for byte.

namespace zul::tray_texts {

inline constexpr const char* kShow = "顯示(&S)";
inline constexpr const char* kHide = "隱藏(&H)";
inline constexpr const char* kAbout = "關於(&A)";
inline constexpr const char* kExit = "結束(&X)";

}  // namespace zul::tray_texts
