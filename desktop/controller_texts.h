#pragma once

// Texts of the desktop controller outside the host list, byte for byte as the program shows and
// logs them; the blanks inside and at the end are part of them.

namespace zul::controller_texts {

// An update of the ticked rows starts.
inline constexpr const char* kUpdatingChecked = "更新所有被核選的主機      ";

// After the member page was opened (log view only).
inline constexpr const char* kHostsEdited =
    "一旦您已經完成編輯您的主機, 請按                 <a name=\"refreshhosts\" "
    "hint=\"按這裡可以重新整理您的主機清單, 並取回您最近的主機清單.                   \">這裡</a> "
    "重新整理上方的主機清單.   ";

// AltPort switched: kAltPortSet or kAltPortUnset + kSupportLinkStart + the support
// address + kSupportLinkEnd.
inline constexpr const char* kAltPortSet =
    "Alternate port option set.  Attempting to refresh hosts using port 80.  If this still does "
    "not work and you are connected to the internet, you may want to contact ";
inline constexpr const char* kAltPortUnset =
    "Alternate port option unset.  Attempting to refresh hosts using port 8245.  If this still "
    "does not work and you are connected to the internet, you may want to contact ";
inline constexpr const char* kSupportLinkStart =
    "<a name=\"email support\" hint=\"Click here to e-mail Tovira Support Services\">";
inline constexpr const char* kSupportLinkEnd = "</a> for more help.";

// The version-retired message: kExpiredStart + the version + kExpiredMiddle + the web site's
// host name + kExpiredEnd.
inline constexpr const char* kExpiredStart = "這個版本     (";
inline constexpr const char* kExpiredMiddle = ") Tovira Zul 已經期滿.          \r\n請連線至 ";
inline constexpr const char* kExpiredEnd =
    " 下載這個程式的一個最新的版本.                 \r\n按【確定】離開.  ";

// Paths on the service web site.
inline constexpr const char* kTermsPath = "/tos.php";
inline constexpr const char* kMemberPagePath = "/members/dns/";

}  // namespace zul::controller_texts
