#pragma once

#include "engine/schedule_list.h"
#include "platform/secret_memory.h"

#include <string>

namespace zul {

// What the Options dialog holds when it closes with OK, read off its controls: everything the
// OK sequence writes apart from the task list, which the dialog writes itself.
struct TOptionsChoice {
  int IntervalPosition = 6;  // TrackBar1: ExternalUpdate in steps of 300000 ms
  TSecret TrayPassword;      // Edit3
  bool AltPort = false;
  bool UseProxy = false;
  std::string ProxyAddress;
  int ProxyPort = 8080;  // UpDown1
  bool ProxyAuth = false;
  std::string ProxyUsername;
  TSecret ProxyPassword;
  int LogSizeLimit = 100;  // UpDown2, kilobytes
  bool AutoStart = false;  // CheckBox3
  bool StayOnline = false;
  TScheduleList Schedule{};  // the grid's marks, 1 for set and 0 for clear
  bool UseScheduleList = false;
  bool AllowSmoothScrolling = true;
  bool AllowAutodial = false;
  bool RunAsService = false;  // CheckBox1; only an administrator's choice is applied
  int Adapter = -1;           // the index of ComboBox1 when CheckBox2 is ticked, else -1
  int ConAdapter = -1;        // the index of ComboBox2 when CheckBox10 is ticked, else -1
};

}  // namespace zul
