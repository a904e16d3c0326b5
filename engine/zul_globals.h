#pragma once

#include "engine/schedule_list.h"
#include "engine/update_item.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/timer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zul {

class TAdapterWatch;
class TAddressDetector;
class TUpdateDriver;

// A task's command taken apart: the program (or document) to start and its arguments.
struct TTaskStart {
  std::string Program;
  std::vector<std::string> Arguments;
};

inline constexpr uint16_t ERR_SCHEDULE_REFUSED = 666;
inline constexpr uint16_t ERR_ADAPTER_UNUSABLE = 667;

// The engine object, one per process in every mode, created after the settings object and
// destroyed before it. It owns the log file of the mode, the shared retry delay, the update
// client and the access to the adapter table, which a watch of the kernel's reports keeps
// current. Everything runs on the thread of the event loop.
class TZulGlobals {
 public:
  enum class Mode { Desktop, Service };

  // Opens (creating when missing) the log file of the mode and writes the first log line.
  explicit TZulGlobals(Mode mode);
  ~TZulGlobals();  // writes the last log line

  Mode RunMode() const { return mode_; }

  // --- state
  TUpdateList Pending;     // items of the batch in flight
  bool LastBatch = false;  // the batch in flight is the last of its cycle
  std::string CurrentAddress;
  int32_t RetryDelay = 30000;
  int32_t ScheduleLoggedHour = -1;
  std::unique_ptr<THttpClient> UpdateClient;
  std::unique_ptr<TTimer> TrimTimer;

  // The detector whose address mode UseAddress sets, and the driver of update cycles; each set
  // by the desktop controller or the service object while it exists (TDriverRegistration).
  TAddressDetector* AddressDetector = nullptr;
  TUpdateDriver* UpdateDriver = nullptr;

  // --- log and retry delay
  void LogEvent(const std::string& text);
  // A problem of the protected values' key file (TGlobals::OnSecretProblem): the log, and stderr.
  void LogSecretProblem(const std::string& line);
  void TrimLog();
  const std::string& LogFilePath() const { return log_path_; }
  void ResetRetryDelay();
  int32_t NextRetryDelay();
  int32_t DelayToNextHour();

  // --- adapter table
  bool HasAdapterTable() const { return has_adapter_table_; }
  const std::vector<std::string>& LocalAddresses(bool withDescriptions = false);
  bool IsLocalAddress(const std::string& address);
  // Entry index of LocalAddresses() without descriptions; empty for -1 or past the end.
  std::string LocalAddressAt(int32_t index);

  // --- settings kept by the engine
  std::string ExternalUpdate();
  int ExternalUpdateMs();  // ExternalUpdate as a number; a text that is not decimal reads as
                           // missing
  void SetExternalUpdate(const std::string& value);
  int32_t Adapter();
  void SetAdapter(int32_t index);
  int32_t ConAdapter();
  void SetConAdapter(int32_t index);
  int32_t LogSizeLimit();
  void SetLogSizeLimit(int32_t kilobytes);
  bool StayOnline();
  void SetStayOnline(bool on);
  bool AllowAutodial();
  void SetAllowAutodial(bool on);
  bool AllowSmoothScrolling();
  void SetAllowSmoothScrolling(bool on);
  bool UseScheduleList();
  void SetUseScheduleList(bool on);
  int32_t ZulTop();
  void SetZulTop(int32_t v);
  int32_t ZulLeft();
  void SetZulLeft(int32_t v);
  int32_t ZulWidth();
  void SetZulWidth(int32_t v);
  int32_t ZulHeight();
  void SetZulHeight(int32_t v);
  int32_t ZulSplitter(int32_t currentHeight);
  void SetZulSplitter(int32_t v);
  bool IsRetired();  // the retirement marker is present

  // --- schedule
  TScheduleList ReadScheduleList();
  void WriteScheduleList(const TScheduleList& list);
  bool ScheduleAllowsRequest(THttpClient* client, bool scheduleFlag);

  // --- requests
  void PrepareRequest(THttpClient* client, bool scheduleFlag);
  void UseAddress(const std::string& address);

  // --- update transaction
  void SendUpdates(TUpdateList list, bool scheduleFlag);
  void UpdateRequestDone(THttpClient* client, THttpRequest kind, uint16_t error);
  void RetireVersion(THttpClient* carrier);
  // A retired version takes its service with it: stopped when it runs, then removed.
  void RemoveRetiredService();

  // --- tasks
  TTaskStart SplitTaskCommand(const std::string& command);
  void RunTask(const std::string& command, const std::string& verb);
  void RunCheckedTasks();

 private:
  void OpenLog();
  void WriteLogLine(const std::string& line);

  Mode mode_;
  // Keeps the adapter table current and, on a change, runs the internal watch at once.
  std::unique_ptr<TAdapterWatch> adapter_watch_;
  TAppendFile log_file_;
  std::string log_path_;
  bool has_adapter_table_ = false;
  std::vector<std::string> address_cache_;
};

// The process-wide engine object; set by the program entry (and by test fixtures).
extern TZulGlobals* ZulGlobals;

}  // namespace zul
