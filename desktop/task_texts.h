#pragma once

namespace zul::texts {

// The task editor: what follows the verb in the label before the command box, and the question
// asked when the user allows a task to run in the background service.
inline constexpr const char* kVerbLabelSuffix = ":";
inline constexpr const char* kRunAsServiceCaption = "Tovira Zul";
inline constexpr const char* kRunAsServiceWarning =
    "Are you sure you want to enable this option?  Doing so can have undesired effects, such as "
    "a program being run as the system, with no way to shut down the program.";

// The browse dialog's filters: programs (files the user may execute, as there is no ".exe"
// here) and every file.
inline constexpr const char* kProgramsFilter = "執行檔 (*)";
inline constexpr const char* kAllFilesFilter = "所有檔案 (*)";

// The task list's columns and the name proposed for a new task, followed by its number.
inline constexpr const char* kTaskNameColumn = "名稱";
inline constexpr const char* kTaskCommandColumn = "指令";
inline constexpr const char* kProposedTaskName = "Task_";

}  // namespace zul::texts
