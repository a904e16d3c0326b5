/*
 * Holds an exclusive flock on a descriptor the object keeps open, so closing that descriptor in
 * the destructor is what releases the lock.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zul {
namespace {

int OpenLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Only a read-only file system gets the second try, which cannot create the file; flock works on
  // a read-only descriptor too.
  if (fd >= 0 || errno != EROFS) return fd;
  return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

TInstanceLock::Result TInstanceLock::Take(const std::string& path) {
  if (fd_ >= 0) return Result::Taken;
  const int fd = OpenLockFile(path);
  if (fd < 0) return Result::Unavailable;
  int status = 0;
  while ((status = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (status != 0) {
    const int cause = errno;
    close(fd);
    // close() may overwrite errno, which callers read after Unavailable.
    errno = cause;
    return cause == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
  }
  fd_ = fd;
  return Result::Taken;
}

}  // namespace zul
