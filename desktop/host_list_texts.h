#pragma once

// The host list's texts, byte for byte as the program shows and logs them; the blanks inside and
// at the end are part of them. The links in them are followed by TZulController::ConsoleLink.

namespace zul::host_list_texts {

// Captions of the two header rows.
inline constexpr const char* kGroupHeader = "群組  ";
inline constexpr const char* kHostHeader = "主機 ";

// A host-list request goes out.
inline constexpr const char* kRequesting = "取回主機, 請等候.             ";

// The server's list was accepted.
inline constexpr const char* kAccepted =
    "主機取回完成.  如要加入/移除主機, 按                 <a name=\"edithosts\" "
    "hint=\"按這裡可以連線至 Tovira 免費網站, 而且編輯您的主機.            \">這裡</a>.";

// Codes 3 and 4: wrong user name or password.
inline constexpr const char* kBadLogin =
    "使用者名稱 / 密碼不正確, 請       <a name=\"editpassword\" "
    "hint=\"按這裡可以編輯您的使用者名稱和密碼選項               \">按這裡    </a> 編輯.   ";

// Code 6: kBannedStart + the terms page + kBannedMiddle + the support address + kBannedEnd.
inline constexpr const char* kBannedStart =
    "帳號已被禁止, 看    <a name=\"toc\" hint=\"按這裡可以檢視 Tovira TOS.    \">";
inline constexpr const char* kBannedMiddle =
    "</a> for TOS.  按    <a name=\"email support\" hint=\"按這裡可技術支援 ";
inline constexpr const char* kBannedEnd =
    "    \">這裡</a> to e-mail support if you believe this ban is unwarrented";

// Code 13: the account has no hosts.
inline constexpr const char* kNoHosts =
    "沒有發現主機在伺服器上,   <a name=\"editpassword\" hint=\"按這裡可更改成一個不同的帳號        "
    "       \">更改  </a> 成一個不同的帳號 , 或按          <a name=\"edithosts\" "
    "hint=\"按這裡可連線至 Tovira 網站並可編輯你的主機.                  \">這裡</a> 可連線至 "
    "Tovira 網站並建立主機.       ";

// A failure: kRetryStart + the delay in whole seconds + kRetryEnd.
inline constexpr const char* kRetryStart = "主機取回失敗, 將會重試於             ";
inline constexpr const char* kRetryEnd =
    " 秒. 使用先前的主機時間.  如果這個問題還是一直存在, 按                           <a "
    "name=\"altport\" hint=\"按這裡可以設定 Zul 來使用交互埠.  "
    "如果您是在防火牆或代理伺服器之後﹐這可能幫助.                           \">這裡</a> "
    "嘗試另外的一個埠.      ";

}  // namespace zul::host_list_texts
