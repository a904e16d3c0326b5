/*
 * Carries out the links of the log view, builds the web addresses they open and applies a changed
 * account. ConsoleLink maps a link's name to a dialog, a web page or a new host list request.
 * ChangeAccount and the port link both store their settings before RequestHostList, which builds
 * its address from Globals.
 */
#include "desktop/zul_controller.h"

#include "desktop/controller_texts.h"
#include "desktop/url_launcher.h"
#include "engine/update_request.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/log_markup.h"

#include <algorithm>
#include <cctype>

namespace zul {
namespace {

constexpr int kOptionsFirstPage = 0;
constexpr int kOptionsSchedulePage = 2;

std::string LowerCase(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 127 become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string AltPortMessage(bool set) {
  namespace t = controller_texts;
  return (set ? t::kAltPortSet : t::kAltPortUnset) + std::string(t::kSupportLinkStart) +
         EscapeLogText(Globals->SupportEmail()) + t::kSupportLinkEnd;
}

}  // namespace

std::string TZulController::TermsPageURL() {
  return "http://" + Globals->WebSite() + controller_texts::kTermsPath;
}

// The user name goes as stored, the password escaped, the whole query scrambled.
std::string TZulController::MemberPageURL() {
  TSecret url("http://" + Globals->WebSite() + controller_texts::kMemberPagePath +
              "?username=" + Globals->Username() + "&password=");
  url.Append(EscapedPassword().Text());
  return Globals->ScrambleRequest(url.Text());
}

// Returns false and touches nothing when both values equal the stored ones.
bool TZulController::ChangeAccount(const std::string& username, const std::string& password) {
  if (username == Globals->Username() && password == Globals->Password().Text()) return false;
  ResetHostList();
  // Stops the timers and watchers before the account changes, because RequestHostList may run
  // events while it waits for a busy HostLookup.
  StopAccountWork();
  Globals->SetUsername(username);  // empties Checked when the name changes
  Globals->SetPassword(password);
  emit AccountChanged(QString::fromStdString(Globals->Username()));
  RequestHostList();
  return true;
}

// A name the table does not list does nothing.
void TZulController::ConsoleLink(const std::string& name) {
  const std::string link = LowerCase(name);
  if (link == "editpassword") {
    emit AccountDialogWanted();
  } else if (link == "options") {
    emit OptionsDialogWanted(kOptionsFirstPage);
  } else if (link == "schedulingoptions") {
    emit OptionsDialogWanted(kOptionsSchedulePage);
  } else if (link == "toc" || link == "tos") {
    OpenUrl(TermsPageURL());
  } else if (link == "email support") {
    OpenUrl("mailto:" + Globals->SupportEmail());
  } else if (link == "edithosts") {
    OpenUrl(MemberPageURL());
    // For the log view only: the log file gets no line of it.
    ConsoleAdd(controller_texts::kHostsEdited);
  } else if (link == "refreshhosts") {
    // HostLookup->Tag stays as the last request left it, whereas RefreshHostList1Click sets it to
    // 0 first.
    RequestHostList();
  } else if (link == "altport") {
    const bool set = !Globals->AltPort();
    Globals->SetAltPort(set);
    ZulGlobals->LogEvent(AltPortMessage(set));
    RetryHostLookupTimer->SetEnabled(false);
    RequestHostList();
  }
}

}  // namespace zul
