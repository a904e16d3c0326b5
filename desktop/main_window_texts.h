#pragma once

// Texts of the main window that its form does not hold, byte for byte as the window shows them;
// the blanks inside and at the end are part of them.

namespace zul::main_window_texts {

// The splitter bar.
inline constexpr const char* kAddressCaption = "更新的 IP: ";  // Label2
inline constexpr const char* kAddressHint =                    // Label3
    "內部 IP: 使用本地 IP 更新.              \r\n"
    "NAT/Router/Proxy IP: 使用來自分享或 NAT 裝置更新的 IP.              ";
inline constexpr const char* kHelpHint = "線上說明";        // SpeedButton3
inline constexpr const char* kOptionsCaption = "選項(&O)";  // Button2

// The error-report link Label6: kReportHint + the page's URL.
inline constexpr const char* kReportHint = "可開啟 ";

// The list menu PopupMenu1.
inline constexpr const char* kUpdateNow = "現在更新已檢查的主機與群組(&U)";
inline constexpr const char* kUpdateNowHint = "檢查您目前的 IP 項目來更新 DNS 伺服器(通常不需要).";
inline constexpr const char* kRefreshHostList = "重新整理主機清單(&R)";
inline constexpr const char* kRefreshHostListHint =
    "重新整理這個登錄可用的主機清單 (在啟始時將會自動地完成).";
inline constexpr const char* kManageHostList = "管理主機清單(&M)";
inline constexpr const char* kCheckAllItems = "核選所有項目(&A)";
inline constexpr const char* kUncheckAllItems = "不核選所有項目(&A)";

// The log menu PopupMenu3 and the address menu PopupMenu4.
inline constexpr const char* kClear = "清除";
inline constexpr const char* kCopyAddress = "複製 IP 位址到剪貼簿(&C)";

// Pages of the service web site.
inline constexpr const char* kReportPath = "/zul/win20b-bugs.php";
inline constexpr const char* kHelpPath = "/zul/help/";

// The caption of the version-retired message box, with its trailing blank.
inline constexpr const char* kRetirementCaption = "Tovira Zul ";

}  // namespace zul::main_window_texts
