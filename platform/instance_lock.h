#pragma once

#include <string>

namespace zul {

// A lock that one holder at a time keeps for as long as it lives: flock(2) on a file of its own.
// The kernel lets go of it when the holding process ends, however it ends, so a crash leaves no
// stale lock behind. Programs that the holder starts do not inherit it.
class TInstanceLock {
 public:
  enum class Result {
    Taken,
    HeldElsewhere,  // another holder, in this process or another, has it
    Unavailable     // the file cannot be opened; errno tells why
  };

  TInstanceLock() = default;
  ~TInstanceLock();  // lets go of the lock
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Takes the lock on the file without waiting, creating the file (0600) when it is missing. A
  // symbolic link in its place is not followed. On a read-only file system an existing file
  // still serves.
  Result Take(const std::string& path);

 private:
  int fd_ = -1;
};

}  // namespace zul
