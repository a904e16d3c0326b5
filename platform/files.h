#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zul {

// The file operations of the program. Every read and write goes on after an interrupted call
// and after a short transfer. Functions that return false leave errno set to the cause.

// A file opened for appending, which several processes may share (the log): each Append is one
// write(2) at the end of the file, so whole lines of two writers never interleave. Move-only;
// closes on destruction.
class TAppendFile {
 public:
  TAppendFile() = default;
  ~TAppendFile();
  TAppendFile(TAppendFile&& other) noexcept;
  TAppendFile& operator=(TAppendFile&& other) noexcept;
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  // Opens the file, creating it with mode when missing; an existing file keeps its content.
  static TAppendFile Open(const std::string& path, unsigned mode = 0644);

  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  bool Append(std::string_view data) const;
  // The size in bytes, or -1.
  int64_t Size() const;
  // Up to size bytes from offset; fewer only at the end of the file.
  bool ReadAt(int64_t offset, size_t size, std::string& data) const;
  // Empties the file; the next Append lands at its start.
  bool Truncate() const;

 private:
  explicit TAppendFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The folder that holds path: "." for a bare name, "/" for a name in the root folder.
std::string FolderOf(const std::string& path);

// Writes the data in one go to the process's standard error (the service's journal).
bool WriteStandardError(std::string_view data);

// Replaces the file's content: the data is written to a new file beside it, flushed to disk and
// renamed over it, so a reader sees the old content or the new one, never a part.
bool ReplaceFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// Creates the file with the data only when nothing, not even a symbolic link, has its name;
// false with EEXIST otherwise. The data is complete and on disk before the name appears, so of
// two processes that race one wins and nobody ever reads a part.
bool CreateNewFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// Removes the temporary files that ReplaceFile or CreateNewFile left beside path when their
// process ended before it was done (a crash). A temporary of a process that still runs is kept:
// it may be a write under way.
void RemoveStaleTemporaries(const std::string& path);

// Reads the whole file. A symbolic link is not followed, and a file that is not a regular one
// or is longer than maxSize is refused. mode, when given, gets the permission bits of the very
// file that was read.
bool ReadFile(const std::string& path, std::string& data, size_t maxSize, unsigned* mode = nullptr);

// The name leads to a file (a symbolic link counts by what it points to).
bool FileExists(const std::string& path);

bool RemoveFile(const std::string& path);

}  // namespace zul
