#pragma once

// The texts of the update transaction, byte for byte as the program logs them; the blanks
// inside and at the end are part of them. The links are handled by the main window.

namespace zul::update_texts {

// A reply line's outcome: "<img index=N> " + name + one of these.
inline constexpr const char* kCurrent = ": 是現在的網域名稱(DNS),不需要更新.";  // 0
inline constexpr const char* kUpdated = ": 網域名稱(DNS)更新成功.";             // 1
inline constexpr const char* kNoSuchHost =                                      // 2
    ": 沒有如此的主機, 按  <a name=\"refreshhosts\" hint=\"按這裡可以重新整理主機清單         "
    "\">這裡</a> 重新整理主機清單.    ";
inline constexpr const char* kBadLogin =  // 3 and 4
    ": 使用者名稱 / 密碼不正確, 請       <a name=\"editpassword\" hint=\"按這裡可以編輯您的使用者"
    "名稱和密碼選項               \">按這裡    </a> 編輯它. ";
inline constexpr const char* kTooManyUpdates = ": 今天更新太多次.            ";  // 5
inline constexpr const char* kBanned =                                           // 6
    ": 帳號已被禁止, 看    <a name=\"tos\" hint=\"按這裡可以檢視 Tovira 服務期限                "
    "\">TOS</a>.";
inline constexpr const char* kInvalidAddress =  // 7
    ": 指定的 IP 位址不正確, 請檢查       <a name=\"options\" hint=\"按這裡可以編輯 Zul 選項       "
    "\">Options</a> 確定您正在發佈有效的 IP 位址.           ";
inline constexpr const char* kHostUnusable = ": 主機不可使用. ";  // 8
inline constexpr const char* kWebRedirect =                       // 9
    ": 主機是直接的網址, 不是 DNS 項目, 按        <a name=\"refreshhosts\" "
    "hint=\"按這裡可以重新整理"
    "主機清單         \">這裡</a> 重新整理主機清單.    ";
inline constexpr const char* kNoSuchGroup =  // 10
    ": 無效的群組, 按       <a name=\"refreshhosts\" hint=\"按這裡可以重新整理主機清單         "
    "\">這裡</a> 重新整理主機清單.    ";
inline constexpr const char* kGroupUpdated = ": 群組 DNS 更新成功.          ";             // 11
inline constexpr const char* kGroupCurrent = ": 是現在的群組網域名稱(DNS), 不需要更新. ";  // 12
// A line without a code (-1): this, the retry delay in whole seconds, then kNoCodeEnd.
inline constexpr const char* kNoCode = ": 得不到伺服器, 將會重試於          ";
inline constexpr const char* kNoCodeEnd = " 秒.     ";
// Any other code; the line has no image prefix.
inline constexpr const char* kUnsupported = ": 不支援答覆, 程式需要升級!                ";

// A single update that failed: name + kSingleFailed + seconds + kSecondsEnd.
inline constexpr const char* kSingleFailed = ": 得不到伺服器, 將會重試於          ";
inline constexpr const char* kSecondsEnd = " seconds.";
// An update cycle that failed: kCycleFailed + seconds + kSecondsEnd.
inline constexpr const char* kCycleFailed =
    "<img index=2> Updating checked: Server unavailable, will retry in ";

// The start of a single update, followed by the name.
inline constexpr const char* kUpdatingGroup = "Updating group: ";
inline constexpr const char* kUpdatingHost = "正在更新主機:  ";

}  // namespace zul::update_texts
