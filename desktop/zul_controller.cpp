/*
 * Joins the update engine to the desktop: it owns the timers, HTTP clients and address detector,
 * and passes the engine's requests on as Qt signals or row changes. ZulGlobals must exist before
 * construction, which reads settings from it. The object registers with the engine at the end of
 * its constructor and withdraws at the start of its destructor, so the engine reaches it only
 * while its parts exist. The edit buttons go off at once but come back through a timer.
 */
#include "desktop/zul_controller.h"

#include "desktop/controller_texts.h"
#include "engine/driver_registration.h"
#include "engine/keep_alive.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"

namespace zul {
namespace {

constexpr int kUpdateAllMs = 1;
constexpr int kEnableEditMs = 500;
constexpr int kRetryHostLookupMs = 30000;
constexpr int kRetryUpdateMs = 60000;
// The schedule flag that every timer holds until a user's command clears it for one run.
constexpr int kScheduleApplies = 1;

// The whole argument must match, apart from case and outer spaces: " -ONCE " counts, "-once=1"
// does not.
bool IsOnceArgument(const std::string& argument) {
  return QString::fromLocal8Bit(argument).trimmed().toLower() == QLatin1String("-once");
}

}  // namespace

TZulController::TZulController(const std::string& firstArgument, QObject* parent)
    : QObject(parent), once_(IsOnceArgument(firstArgument)) {
  // The false creates the timer stopped; it does nothing until something enables it.
  UpdateAll = std::make_unique<TTimer>(kUpdateAllMs, false);
  UpdateAll->Tag = kScheduleApplies;
  UpdateAll->OnTimer = [this] { UpdateAllTimer(); };
  EnableEditTimer = std::make_unique<TTimer>(kEnableEditMs, false);
  EnableEditTimer->OnTimer = [this] { EnableEditTimerTimer(); };
  RetryHostLookupTimer = std::make_unique<TTimer>(kRetryHostLookupMs, false);
  RetryHostLookupTimer->OnTimer = [this] { RetryHostLookupTimerTimer(); };
  RetryUpdateTimer = std::make_unique<TTimer>(kRetryUpdateMs, false);
  RetryUpdateTimer->Tag = kScheduleApplies;
  RetryUpdateTimer->OnTimer = [this] { RetryUpdateTimerTimer(); };

  HostLookup = CreateHttpClient();
  HostLookup->Agent = kClientAgent;
  HostLookup->NoCache = true;
  HostLookup->Tag = kScheduleApplies;
  HostLookup->OnRequestDone = [this](THttpClient* sender, THttpRequest kind, uint16_t error) {
    HostLookupRequestDone(sender, kind, error);
  };

  detector_ = std::make_unique<TAddressDetector>(static_cast<TAddressDriver&>(*this),
                                                 TAddressDetector::DesktopTraits());
  detector_->ExternalIPWatcher->SetInterval(ZulGlobals->ExternalUpdateMs());

  StayOnlineClient = CreateHttpClient();
  StayOnlineTimer = std::make_unique<TTimer>();
  // Takes the client and the timer by reference, so both must be created first.
  SetUpKeepAlive(*StayOnlineClient, *StayOnlineTimer, TKeepAliveGate::TimerFollowsSetting);
  ApplyStayOnline();

  connect(&rows_, &THostListModel::TickChanged, this, &TZulController::ListView1Change);
  // Must stay last: from here on the engine can call this object, and those calls use the timers,
  // rows and clients made above.
  registration_ = std::make_unique<TDriverRegistration>(
      static_cast<TZulMainWindow*>(this), detector_.get(), static_cast<TUpdateDriver*>(this));
}

// The engine lets go first; the rows, and with them every item and its single-update client,
// go with the members after the clients of this object have stopped.
TZulController::~TZulController() {
  registration_.reset();
  // Set before the aborts, so that a handler running during them already finds the flag.
  terminating_ = true;
  HostLookup->Abort();
  StayOnlineClient->Abort();
}

void TZulController::Startup() {
  CheckRemoteAddress();
}

// Reads the setting at each call, so a changed setting takes effect when this is called again.
void TZulController::ApplyStayOnline() {
  StayOnlineTimer->SetEnabled(ZulGlobals->StayOnline());
}

void TZulController::Terminate() {
  terminating_ = true;
}

void TZulController::WantExit() {
  // The flag is set before the signal, so directly connected slots already run in the terminating
  // state.
  Terminate();
  emit ExitWanted();
}

std::string TZulController::ExpiredText() const {
  namespace t = controller_texts;
  return t::kExpiredStart + std::string(kVersionText) + t::kExpiredMiddle + Globals->WebSite() +
         t::kExpiredEnd;
}

// --- the edit buttons

void TZulController::SetEditButtons(bool enabled) {
  // Repeated calls with the same state stop here, so the signal marks real changes only.
  if (edit_buttons_enabled_ == enabled) return;
  edit_buttons_enabled_ = enabled;
  emit EditButtonsChanged(enabled);
}

void TZulController::EnableEditTimerTimer() {
  // The timer would go on ticking; stopping it makes each start count for one tick.
  EnableEditTimer->SetEnabled(false);
  SetEditButtons(true);
}

// --- what the engine asks of the desktop

void TZulController::ConsoleAdd(const std::string& text) {
  emit LineLogged(QString::fromStdString(text));
}

void TZulController::DisableEditButtons() {
  SetEditButtons(false);
  // Cancels a pending re-enable. Otherwise a timer started less than 500 ms ago would turn the
  // buttons back on after this call.
  EnableEditTimer->SetEnabled(false);
}

void TZulController::StartEnableEditTimer() {
  EnableEditTimer->SetEnabled(true);
}

void TZulController::SetTrayHint(const std::string& hint) {
  emit TrayHintChanged(QString::fromStdString(hint));
}

void TZulController::ApplySmoothScrolling(bool on) {
  emit SmoothScrollingChanged(on);
}

void TZulController::SetItemStatus(TUpdateItem* item, int image) {
  const int row = rows_.RowOf(item);
  // A negative row means the item is not in the list, and its status is dropped.
  if (row >= 0) SetItemStatus(row, image);
}

bool TZulController::IsItemTicked(TUpdateItem* item) const {
  return rows_.Ticked(rows_.RowOf(item));
}

void TZulController::ShowRetirementMessage() {
  emit RetirementMessageWanted(QString::fromStdString(ExpiredText()));
}

}  // namespace zul
