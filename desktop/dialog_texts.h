#pragma once

namespace zul::texts {

// The first-start question after Cancel in the account dialog; 55 blanks follow the question.
inline constexpr const char* kFirstAccountCaption = "Tovira Zul";
inline constexpr const char* kFirstAccountCancelQuestion =
    "如要繼續,您必需填寫原先項目.  您確定要取消嗎?"
    "                                                       ";

// The about box's thank-you text, its credited person's mail address and the maker's site.
inline constexpr const char* kAboutThankYou =
    "Thank you for choosing Tovira for all your DNS nameserver needs.  I would like to thank "
    "everyone who helped us by beta testing this program to make it as stable as it is.  If you "
    "do find a bug however, please submit it from the link in the main window, so that we can "
    "promptly fix it.  Also, please feel free to contact me with comments , suggestions or most "
    "appealing, job offers (no bug reports or marriage requests please).";
inline constexpr const char* kAboutCreditMail = "mailto:jonas@hollenby.com";
inline constexpr const char* kMakerWebSite = "http://www.hollenby.com/";

}  // namespace zul::texts
