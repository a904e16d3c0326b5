#pragma once

#include <cstdint>

namespace zul {

// One literal for the version, so that every text built from it stays a constant.
#define ZUL_VERSION_TEXT "v2.1.4"
inline constexpr const char* kVersionText = ZUL_VERSION_TEXT;
inline constexpr const char* kSettingsKey = "Software\\Hollenby\\Zul";
// Class and caption that identify the running desktop program.
inline constexpr const char* kMainWindowClass = "TZul";
inline constexpr const char* kMainWindowCaption = "Tovira Zul " ZUL_VERSION_TEXT;
inline constexpr const char* kApplicationTitle = "Zul " ZUL_VERSION_TEXT;
inline constexpr const char* kRetirementMarker = "Expired" ZUL_VERSION_TEXT;
// User agents of the program's own requests.
inline constexpr const char* kClientAgent = "Zul " ZUL_VERSION_TEXT;
inline constexpr const char* kServiceAgent = "Zul Service " ZUL_VERSION_TEXT;

// Messages to the desktop main window.
inline constexpr uint32_t WM_ZUL_SERVICE_NOTICE = 12187;
inline constexpr uint32_t WM_ZUL_CLOSE = 12189;
inline constexpr uint32_t WM_ZUL_UPDATE_NOW = 12190;
inline constexpr uint32_t WM_ZUL_ITEM_DONE = 12191;

// Defaults of the server and site settings; the defaults are not written to the store.
inline constexpr const char* kDefaultUpdateServer = "http://dynupdate.tovira.com:8245";
inline constexpr const char* kDefaultWebSite = "www.tovira.com";
inline constexpr const char* kDefaultSupportEmail = "support@tovira.com";
// Key shared with the update server for the scrambled query form.
inline constexpr const char* kDefaultScrambleKey =
    "/YLb9TxMVrU9dLF2MdWPU8oiNJDAEBOPK82dwZ1FIEVBGmX";

}  // namespace zul
