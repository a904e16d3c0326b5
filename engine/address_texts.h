#pragma once

#include "foundation/constants.h"

// The texts of the address detection, the schedule note and the keep-alive client, byte for
// byte as the program shows and logs them; trailing blanks are part of them.

namespace zul::address_texts {

// UseAddress: the first part, the address, then the second part.
inline constexpr const char* kAddressFound = "發現目前的 IP 位址, 使用        ";
inline constexpr const char* kAddressFoundEnd = " 更新.       ";

// Tray hint: kTrayHintPrefix + address, or kTrayHintChecking while a check runs.
inline constexpr const char* kTrayHintPrefix = "Tovira Zul " ZUL_VERSION_TEXT ": ";
inline constexpr const char* kTrayHintChecking = "Tovira Zul " ZUL_VERSION_TEXT ": 正在檢查...";

// The desktop's address label and its hint (the two lines joined by CR LF).
inline constexpr const char* kLabelInternal = "內部     ";
inline constexpr const char* kLabelExternal = "NAT/Router/Proxy ";
inline constexpr const char* kLabelChecking = "正在檢查...";
inline constexpr const char* kLabelHint =
    "內部 IP: 使用本地 IP 更新.              "
    "\r\n"
    "NAT/Router/Proxy IP: 使用來自分享或 NAT 裝置更新的 IP.              ";

// Log lines of a check.
inline constexpr const char* kCheckingDesktop = "正在檢查遠端 IP 位址.      ";
inline constexpr const char* kCheckingService = "Checking Remote IP Address.";
inline constexpr const char* kAddressChanged = "IP 已被改變, 嘗試抓取外部的位址.                ";

// A failed check: the driver's text, the delay in whole seconds, then kRetrySecondsEnd.
inline constexpr const char* kCheckFailedDesktop =
    "連線至伺服器檢查 IP 位址發生錯誤. 將會重試於                   ";
inline constexpr const char* kCheckFailedService =
    "連線至伺服器並檢查 IP 位址時發生錯誤.  將會重試於              ";
inline constexpr const char* kRetrySecondsEnd = " 秒.     ";

// The one note per hour of a request refused by the schedule.
inline constexpr const char* kScheduleRefused =
    "<img index=18> Access not allowed at this time due to scheduling, will retry at the top of "
    "the hour.  To change scheduling options, click <a name=schedulingoptions hint=\"Click here to "
    "edit your scheduling options.\">here</a>.";

// The keep-alive client's agent.
inline constexpr const char* kKeepAliveAgent = "Mozilla/3.0 (compatible)";

}  // namespace zul::address_texts
