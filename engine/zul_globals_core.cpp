/*
 * Sets up and tears down the engine object and computes its waiting times. The constructor hooks
 * the adapter watch, update client, trim timer and settings object to this object, and the
 * destructor undoes that. UpdateRequestDone resets the shared retry delay after a request without
 * error and draws the next one after a failure.
 */
#include "engine/zul_globals.h"

#include "engine/address_detection.h"
#include "engine/engine_texts.h"
#include "engine/main_window.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/adapter_watch.h"
#include "platform/adapters.h"
#include "platform/clock.h"

namespace zul {

TZulGlobals* ZulGlobals = nullptr;
TZulMainWindow* MainWindow = nullptr;

namespace {
constexpr int kTrimIntervalMs = 43200000;  // 12 hours
constexpr int32_t kFirstRetryDelayMs = 30000;
constexpr int32_t kLongestRetryDelayMs = 1800000;
}  // namespace

TZulGlobals::TZulGlobals(Mode mode)
    : mode_(mode), adapter_watch_(std::make_unique<TAdapterWatch>()) {
  adapter_watch_->OnChange = [this] {
    if (AddressDetector) AddressDetector->AdaptersChanged();
  };
  std::vector<AdapterAddress> table;
  has_adapter_table_ = ReadAdapterTable(table);
  ResetRetryDelay();

  UpdateClient = CreateHttpClient();
  UpdateClient->Agent = kClientAgent;
  UpdateClient->NoCache = true;
  UpdateClient->OnRequestDone = [this](THttpClient* sender, THttpRequest kind, uint16_t error) {
    UpdateRequestDone(sender, kind, error);
  };

  ScheduleLoggedHour = -1;
  TrimTimer = std::make_unique<TTimer>(kTrimIntervalMs, true);
  TrimTimer->OnTimer = [this] { TrimLog(); };

  OpenLog();
  LogEvent(texts::kLoggingStarted);
  address_cache_.clear();
  if (Globals)
    Globals->OnSecretProblem = [this](const std::string& line) { LogSecretProblem(line); };
}

TZulGlobals::~TZulGlobals() {
  // The hook captures this, and Globals outlives the engine, so it is removed first; later
  // problems go to stderr.
  if (Globals) Globals->OnSecretProblem = nullptr;
  TrimTimer.reset();
  if (UpdateClient) UpdateClient->Abort();
  UpdateClient.reset();
  LogEvent(texts::kLoggingEnding);
  log_file_.Close();
  adapter_watch_.reset();
}

// --- retry delay, shared by every kind of request to the update server

void TZulGlobals::ResetRetryDelay() {
  RetryDelay = kFirstRetryDelayMs;
}

int32_t TZulGlobals::NextRetryDelay() {
  // Comparing with half the cap before doubling keeps the result within it: 30000 gives 60000,
  // while 960000 is above 900000 and gives 1800000.
  RetryDelay = RetryDelay > kLongestRetryDelayMs / 2 ? kLongestRetryDelayMs : 2 * RetryDelay;
  return RetryDelay;
}

int32_t TZulGlobals::DelayToNextHour() {
  const QDateTime now = Now();
  const int hour = now.time().hour();
  const QDateTime target = hour < 23 ? QDateTime(now.date(), QTime(hour + 1, 0))
                                     : QDateTime(now.date().addDays(1), QTime(0, 0));
  // Whole seconds, the fraction cut off; never negative, even across a clock change.
  const qint64 seconds = std::max<qint64>(0, now.msecsTo(target) / 1000);
  // The added 30 seconds outweigh the cut-off fraction, so the wait ends inside the new hour: at
  // 14:59:50.400 it is 9000 + 30000 = 39000 ms.
  return static_cast<int32_t>(seconds * 1000 + 30000);
}

}  // namespace zul
